/*
 * Wraps the SANE library: lists devices, opens one as a CScanner and exchanges its options as
 * text. The library is initialized on the first listing or open and can be shut down once no
 * scanner is open; a mutex guards that shared state. After Open, a caller sets options, calls
 * Start, asks GetFrame for the layout and calls Read until the status is no longer good. SANE
 * status codes are passed on unchanged.
 */
#include "platform/scanner/Scanner.h"

#include <sane/sane.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <mutex>

namespace Platform {

namespace {

// Guards the two variables below and the library calls that list, open, start up or shut down.
// Calls on an open scanner do not take it.
std::mutex g_libraryLock;
bool g_initialised = false;
int g_openDevices = 0;

// Under g_libraryLock.
int32_t InitialiseLibrary()
{
    if (g_initialised) return kScanGood;
    SANE_Int version = 0;
    const SANE_Status status = sane_init(&version, nullptr);
    if (status != SANE_STATUS_GOOD) return status;
    g_initialised = true;
    return kScanGood;
}

std::string Text(const char* text)
{
    return text ? text : "";
}

std::string NumberText(SANE_Word word, SANE_Value_Type type)
{
    if (type == SANE_TYPE_FIXED) {
        char buffer[32];
        const double value = SANE_UNFIX(word);
        // to_chars ignores the locale, so the decimal separator is a point. Six significant digits
        // hide the rounding of the 16-bit fraction: 215.9 is held as about 215.899994 and shown as
        // "215.9".
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
        return std::string(buffer, result.ptr);
    }
    return std::to_string(word);
}

bool ParseNumber(const std::string& text, double& value)
{
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    // The whole text has to be a number, so "12mm" and " 12" are refused. from_chars accepts "inf"
    // and "nan", hence the finite test.
    return result.ec == std::errc() && result.ptr == end && std::isfinite(value);
}

} // namespace

std::string ScanStatusText(int32_t status)
{
    return Text(sane_strstatus(SANE_Status(status)));
}

int32_t ListScanners(std::vector<SScannerDevice>& devices)
{
    devices.clear();
    std::lock_guard lock(g_libraryLock);
    if (const int32_t status = InitialiseLibrary(); status != kScanGood) return status;
    const SANE_Device** list = nullptr;
    // SANE_FALSE asks for network devices as well as local ones. The list belongs to the library,
    // so its texts are copied while the lock is held.
    const SANE_Status status = sane_get_devices(&list, SANE_FALSE);
    if (status != SANE_STATUS_GOOD) return status;
    for (; list && *list; ++list)
        devices.push_back({Text((*list)->name), Text((*list)->vendor), Text((*list)->model), Text((*list)->type)});
    return kScanGood;
}

void ShutdownScanners()
{
    std::lock_guard lock(g_libraryLock);
    // Leaving the library would invalidate open handles, so the call does nothing while a scanner
    // exists. A later listing or open initializes it again.
    if (g_initialised && g_openDevices == 0) {
        sane_exit();
        g_initialised = false;
    }
}

int32_t CScanner::Open(const std::string& name, std::unique_ptr<CScanner>& scanner)
{
    // Must come before the lock: destroying a previous scanner takes the same mutex, which is not
    // recursive, so doing it later would deadlock.
    scanner.reset();
    std::lock_guard lock(g_libraryLock);
    if (const int32_t status = InitialiseLibrary(); status != kScanGood) return status;
    SANE_Handle handle = nullptr;
    const SANE_Status status = sane_open(name.c_str(), &handle);
    if (status != SANE_STATUS_GOOD) return status;
    // Closed again should the object not be made; counted only once it owns the handle.
    std::unique_ptr<void, void (*)(SANE_Handle)> guard(handle, sane_close);
    std::unique_ptr<CScanner> opened(new CScanner(name, handle));
    guard.release();
    ++g_openDevices;
    scanner = std::move(opened);
    return kScanGood;
}

CScanner::CScanner(std::string name, void* handle) : m_name(std::move(name)), m_handle(handle) {}

CScanner::~CScanner()
{
    // A running scan is ended before the handle is closed. The count drops last, so
    // ShutdownScanners cannot leave the library while the close is still in progress.
    sane_cancel(m_handle);
    sane_close(m_handle);
    std::lock_guard lock(g_libraryLock);
    --g_openDevices;
}

namespace {

// The descriptor and number of the named option, or null.
const SANE_Option_Descriptor* FindOption(SANE_Handle handle, const std::string& name, SANE_Int& index)
{
    // Option 0 holds the number of options, so the search starts at 1; a null descriptor marks the
    // end. Some descriptors have no name and are skipped.
    for (SANE_Int i = 1;; ++i) {
        const SANE_Option_Descriptor* descriptor = sane_get_option_descriptor(handle, i);
        if (!descriptor) return nullptr;
        if (descriptor->name && name == descriptor->name) {
            index = i;
            return descriptor;
        }
    }
}

// Buttons and groups carry no value and are left out, which makes GetOption and SetOption refuse
// them.
bool IsValueType(SANE_Value_Type type)
{
    return type == SANE_TYPE_BOOL || type == SANE_TYPE_INT || type == SANE_TYPE_FIXED || type == SANE_TYPE_STRING;
}

} // namespace

bool CScanner::GetOption(const std::string& name, SScannerOption& option) const
{
    SANE_Int index = 0;
    const SANE_Option_Descriptor* d = FindOption(m_handle, name, index);
    if (!d || !IsValueType(d->type)) return false;
    option = SScannerOption();
    option.name = name;
    option.title = Text(d->title);
    option.number = d->type == SANE_TYPE_INT || d->type == SANE_TYPE_FIXED;
    option.active = SANE_OPTION_IS_ACTIVE(d->cap) && SANE_OPTION_IS_SETTABLE(d->cap);
    // An inactive option still counts as found, but is returned without value, choices or range.
    if (!SANE_OPTION_IS_ACTIVE(d->cap) || d->size <= 0) return true;

    // One value is read, whatever the option's length (a vector option shows its first value).
    std::vector<SANE_Word> buffer(size_t(d->size) / sizeof(SANE_Word) + 2, 0);
    // A failed read leaves the value empty and the method still returns true, so the choices or
    // range remain usable.
    if (sane_control_option(m_handle, index, SANE_ACTION_GET_VALUE, buffer.data(), nullptr) == SANE_STATUS_GOOD) {
        if (d->type == SANE_TYPE_STRING) {
            const char* text = reinterpret_cast<const char*>(buffer.data());
            option.value.assign(text, strnlen(text, size_t(d->size)));
        } else if (d->type == SANE_TYPE_BOOL) {
            option.value = buffer[0] ? "true" : "false";
        } else {
            option.value = NumberText(buffer[0], d->type);
        }
    }
    if (d->constraint_type == SANE_CONSTRAINT_STRING_LIST && d->constraint.string_list) {
        // A string list ends with a null pointer, while a word list holds its count in element 0
        // and its values from 1 on.
        for (const SANE_String_Const* s = d->constraint.string_list; *s; ++s) option.choices.emplace_back(*s);
    } else if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST && d->constraint.word_list && option.number) {
        const SANE_Word* list = d->constraint.word_list;
        for (SANE_Word i = 1; i <= list[0]; ++i) option.choices.push_back(NumberText(list[i], d->type));
    } else if (d->constraint_type == SANE_CONSTRAINT_RANGE && d->constraint.range && option.number) {
        const SANE_Range& r = *d->constraint.range;
        option.range = true;
        const bool fixed = d->type == SANE_TYPE_FIXED;
        // Fixed-point limits are converted to real numbers, so callers see the same scale as in
        // the value text.
        option.minimum = fixed ? SANE_UNFIX(r.min) : r.min;
        option.maximum = fixed ? SANE_UNFIX(r.max) : r.max;
        option.step = fixed ? SANE_UNFIX(r.quant) : r.quant;
    }
    return true;
}

int32_t CScanner::SetOption(const std::string& name, const std::string& value)
{
    SANE_Int index = 0;
    const SANE_Option_Descriptor* d = FindOption(m_handle, name, index);
    if (!d || !IsValueType(d->type) || !SANE_OPTION_IS_ACTIVE(d->cap) || !SANE_OPTION_IS_SETTABLE(d->cap) ||
        d->size <= 0)
        return kScanInvalid;
    std::vector<SANE_Word> buffer(size_t(d->size) / sizeof(SANE_Word) + 2, 0);
    if (d->type == SANE_TYPE_STRING) {
        // One byte must remain for the NUL: an option of size 5 takes at most four bytes of text.
        // The zeroed buffer supplies the terminator.
        if (value.size() >= size_t(d->size)) return kScanInvalid;
        std::copy(value.begin(), value.end(), reinterpret_cast<char*>(buffer.data()));
    } else if (d->type == SANE_TYPE_BOOL) {
        if (value == "true" || value == "1") buffer[0] = SANE_TRUE;
        else if (value == "false" || value == "0") buffer[0] = SANE_FALSE;
        else return kScanInvalid;
    } else {
        double number = 0;
        // SANE_FIX multiplies by 65536, and 32000 * 65536 = 2097152000 still fits a 32-bit word.
        // The limit applies to integer options too.
        if (!ParseNumber(value, number) || std::fabs(number) > 32000.0) return kScanInvalid;
        // Integer options accept fractions and round them, halves away from zero: "2.5" sets 3.
        buffer[0] = d->type == SANE_TYPE_FIXED ? SANE_FIX(number) : SANE_Word(std::lround(number));
    }
    SANE_Int info = 0;
    // The library may adjust the value and reports that in info, which is not passed on; GetOption
    // shows what was really set.
    return sane_control_option(m_handle, index, SANE_ACTION_SET_VALUE, buffer.data(), &info);
}

int32_t CScanner::Start()
{
    return sane_start(m_handle);
}

int32_t CScanner::GetFrame(SScanFrame& frame) const
{
    SANE_Parameters p{};
    const SANE_Status status = sane_get_parameters(m_handle, &p);
    // On failure the caller's frame keeps its previous content.
    if (status != SANE_STATUS_GOOD) return status;
    frame.format = int32_t(p.format);
    frame.lastFrame = p.last_frame != SANE_FALSE;
    frame.bytesPerLine = p.bytes_per_line;
    frame.pixelsPerLine = p.pixels_per_line;
    frame.lines = p.lines;
    frame.depth = p.depth;
    return kScanGood;
}

int32_t CScanner::Read(std::span<uint8_t> buffer, size_t& length)
{
    length = 0;
    SANE_Int got = 0;
    // SANE_Int is 32 bits wide, so a larger buffer is offered only in part, at most 1 GiB per
    // call.
    const SANE_Int size = SANE_Int(std::min<size_t>(buffer.size(), 1u << 30));
    const SANE_Status status = sane_read(m_handle, buffer.data(), size, &got);
    // The length stays 0 for any other status, including the end of a frame. The clamp keeps a
    // reported count within the buffer.
    if (status == SANE_STATUS_GOOD) length = size_t(std::clamp<SANE_Int>(got, 0, size));
    return status;
}

// Ends the scan but keeps the handle, so the scanner can be started again.
void CScanner::Cancel()
{
    sane_cancel(m_handle);
}

} // namespace Platform
