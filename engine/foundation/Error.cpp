#include "engine/foundation/Error.h"

#include "engine/foundation/Exception.h"

#include <cstring>
#include <new>
#include <string>

namespace Vantor {

namespace {

// "<error text> The system's reason: <reason>."
constexpr int32_t kMessageErrorWithReason = 10951;

} // namespace

void CError::CList::Add(int32_t id, std::string text, bool hasText, bool reason)
{
    m_joined.clear();
    if (id != 0 && !reason && !empty() && back().reason) {
        if (!hasText) LoadMessage(text, id);
        std::string joined;
        FormatMessageText(joined, kMessageErrorWithReason, text, back().text);
        back() = SEntry{id, std::move(joined), true, false};
        return;
    }
    push_back(SEntry{id, std::move(text), hasText, reason});
}

void CError::CList::Copy(const SEntry& entry)
{
    push_back(entry);
    m_joined.clear();
}

const char* CError::CList::Text(uint32_t index) const
{
    auto load = [](const SEntry& e) -> const std::string& {
        if (!e.hasText) {
            LoadMessage(e.text, e.id);
            e.hasText = true;
        }
        return e.text;
    };
    if (empty()) return "";
    if (index == kAll) {
        if (m_joined.empty()) {
            for (size_t i = 0; i < size(); ++i) {
                if (i) m_joined += '\n';
                m_joined += load((*this)[i]);
            }
        }
        return m_joined.c_str();
    }
    return index < size() ? load((*this)[index]).c_str() : "";
}

void CError::Clear()
{
    m_errors.Reset();
    m_warnings.Reset();
}

void CError::Append(const CError& other)
{
    for (const SEntry& e : other.m_errors) m_errors.Copy(e);
    for (const SEntry& e : other.m_warnings) m_warnings.Copy(e);
}

void CError::AppendAsWarnings(const CError& other)
{
    for (const CList* list : {&other.m_errors, &other.m_warnings})
        for (size_t i = 0; i < list->size(); ++i) AddWarningText((*list)[i].id, list->Text(uint32_t(i)));
}

namespace {

// Image-library and run-time library codes and their messages; -81..-89 are handled apart.
struct SCodeMessage {
    int32_t code;
    int32_t id;
};
constexpr SCodeMessage kLibraryCodes[] = {
    {12, 10085}, {-1, 10085}, {-3, 10085}, {-2, 10086}, {-4, 10087}, {-5, 10088}, {-6, 10089},
    {-7, 10090}, {-8, 10091}, {-9, 10092}, {-10, 10093}, {-11, 10094}, {-12, 10095}, {-13, 10082},
    {-14, 10096}, {-15, 10097}, {-17, 10099}, {-18, 10100}, {-19, 10102}, {-21, 10101}, {-22, 10103},
    {-23, 10104}, {-24, 10180}, {-25, 10181}, {-26, 10105}, {-27, 10106}, {-28, 10107}, {-29, 10108},
    {-79, 10070}, {-80, 10080}, {50, 10098}, {-804, 10378},
};

} // namespace

void CError::AddLibraryError(int32_t code)
{
    if (code == -90 || code == -100) return;
    if (code <= -81 && code >= -89) {
        AddError(10071 + (-81 - code));
        return;
    }
    for (const SCodeMessage& m : kLibraryCodes) {
        if (m.code == code) {
            AddError(m.id);
            return;
        }
    }
    char buf[256];
    const char* text = strerror_r(code, buf, sizeof buf); // GNU form: returns the text
    AddErrorReason(text ? text : "");
}

std::string GetSystemErrorText(int32_t code)
{
    if (const char* text = strerrordesc_np(code)) return text;
    return "unknown system error " + std::to_string(code);
}

void AddSystemError(CError& report, int32_t code)
{
    report.AddErrorReason(GetSystemErrorText(code));
}

void AddUnexpectedError(CError& report, const char* context)
{
    if (context) report.AddErrorFormatted(10173, context);
    else report.AddError(10109);
}

void AddUnexpectedErrorIfNone(CError& report, const char* context)
{
    if (!report.HasErrors()) AddUnexpectedError(report, context);
}

bool AddCurrentException(CError& report)
{
    constexpr int32_t kMessageOutOfMemory = 10041;
    constexpr int32_t kMessageInternalError = 10574; // "%1" the library's text
    constexpr size_t kTextLimit = 511;
    try {
        throw;
    } catch (const CException& e) {
        report.AddError(e.GetMessageId());
    } catch (const std::bad_alloc&) {
        report.AddError(kMessageOutOfMemory);
    } catch (const std::exception& e) {
        std::string text(e.what() ? e.what() : "");
        if (text.size() > kTextLimit) {
            size_t end = kTextLimit;
            while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
            text.resize(end);
        }
        report.AddErrorFormatted(kMessageInternalError, text);
    } catch (...) {
        return false;
    }
    return true;
}

} // namespace Vantor
