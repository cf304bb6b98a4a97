/*
 * Parses, formats and compares image identifiers held as a kind and two zero-based indices. The
 * constructors, Assign, SetNamed and a successful Parse end by rebuilding the plain text through
 * UpdateText, so that text matches the indices. The short and long texts are instead rebuilt by
 * GetText at each request for them. For a named number the two index fields hold message numbers,
 * which the comparisons then treat like any other indices.
 */
#include "engine/bitmapio/ImageNumber.h"

#include "engine/foundation/Messages.h"

#include <cstdio>
#include <limits>
#include <string_view>

namespace Vantor {

namespace {

constexpr uint64_t kMaxValue = std::numeric_limits<uint32_t>::max();
constexpr size_t kMaxRowLetters = 7; // 26^7 letter strings cover every 32-bit row index

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// 1 for "A" or "a" up to 26 for "Z" or "z"; 0 for anything else.
uint32_t LetterValue(char c)
{
    if (c >= 'A' && c <= 'Z') return static_cast<uint32_t>(c - 'A') + 1;
    if (c >= 'a' && c <= 'z') return static_cast<uint32_t>(c - 'a') + 1;
    return 0;
}

// Reads the digits at p into value; false when there are none or the value needs more than 32 bits.
bool ReadDecimal(const char*& p, uint32_t& value)
{
    if (!IsDigit(*p)) return false;
    // 64 bits leave room for one more digit on top of the largest accepted value, so the check
    // after each step comes before any overflow.
    uint64_t v = 0;
    for (; IsDigit(*p); ++p) {
        v = v * 10 + static_cast<uint64_t>(*p - '0');
        if (v > kMaxValue) return false;
    }
    value = static_cast<uint32_t>(v);
    return true;
}

// Reads row letters at p into the zero-based row index; false when there are none or too many.
bool ReadRowLetters(const char*& p, uint32_t& row)
{
    uint64_t v = 0;
    const char* start = p;
    for (uint32_t letter; (letter = LetterValue(*p)) != 0; ++p) {
        // Letters count from 1, so "AB" gives 1 * 26 + 2 = 28 and row index 27.
        v = v * 26 + letter;
        // The running value is one more than the row index, hence the limit of one above the
        // largest 32-bit value.
        if (v > kMaxValue + 1) return false;
    }
    if (p == start) return false;
    row = static_cast<uint32_t>(v - 1);
    return true;
}

// Inverse of ReadRowLetters. Taking 1 off before each division makes the digits run from A to Z
// without a zero: row 27 starts as 28, gives 27 % 26 = 1 for 'B', then 1 becomes 0 for 'A', and
// reversing yields "AB". The 64-bit counter keeps the + 1 from wrapping for the largest row.
void WriteRowLetters(uint32_t row, std::span<char, kMaxRowLetters + 1> out)
{
    char reversed[kMaxRowLetters];
    size_t count = 0;
    for (uint64_t n = uint64_t(row) + 1; n > 0 && count < kMaxRowLetters; n /= 26) {
        --n;
        reversed[count++] = static_cast<char>('A' + n % 26);
    }
    for (size_t i = 0; i < count; ++i) out[i] = reversed[count - 1 - i];
    out[count] = '\0';
}

// Copies text into out, cut to at most kTextSize - 1 bytes without splitting a UTF-8 character.
void CopyCut(std::string_view text, std::span<char, CImageNumber::kTextSize> out)
{
    size_t length = text.size();
    if (length > out.size() - 1) {
        // The loop below looks at the first byte that would be dropped. While that is a
        // continuation byte the cut lies inside a character, so it moves back to the character's
        // lead byte, which is dropped too.
        length = out.size() - 1;
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
    }
    text.copy(out.data(), length);
    out[length] = '\0';
}

// Equality and ordering both go through this mapping and so agree with each other: number 7 and
// "A7" both have row 0 and column 6, are equal, and neither is less.
int32_t OrderKind(EImageNumberKind kind)
{
    return kind == EImageNumberKind::RowColumn ? static_cast<int32_t>(EImageNumberKind::Number)
                                               : static_cast<int32_t>(kind);
}

} // namespace

CImageNumber::CImageNumber()
{
    UpdateText();
}

CImageNumber::CImageNumber(uint32_t row, uint32_t column) : CImageNumber(EImageNumberKind::RowColumn, row, column) {}

CImageNumber::CImageNumber(EImageNumberKind kind, uint32_t row, uint32_t column)
    : m_kind(kind), m_row(row), m_column(column)
{
    UpdateText();
}

void CImageNumber::Assign(const CImageNumber& other)
{
    m_kind = other.m_kind;
    m_row = other.m_row;
    m_column = other.m_column;
    // Short and long texts left from before do no harm, because GetText writes them anew before
    // returning them.
    UpdateText();
}

void CImageNumber::SetNamed(int32_t firstMessage, int32_t secondMessage)
{
    m_kind = EImageNumberKind::Named;
    m_row = static_cast<uint32_t>(firstMessage);
    m_column = static_cast<uint32_t>(secondMessage);
    UpdateText();
}

const char* CImageNumber::Parse(EImageNumberKind kind, const char* text)
{
    m_kind = kind;
    m_row = 0;
    m_column = 0;
    const char* p = text;
    bool read = false;
    uint32_t value = 0;
    if (p && IsDigit(*p)) {
        read = ReadDecimal(p, value);
        if (read && kind == EImageNumberKind::Number) {
            m_column = value - 1;
        } else if (read) {
            // For a kind other than Number, "305" gives row 3 and column 4, which the
            // row-and-column form shows as "D5".
            m_row = value / 100;
            m_column = value % 100 - 1;
        }
    } else if (p) {
        uint32_t row = 0;
        // On failure the indices set below may be meaningless; the reset after this branch
        // discards them.
        read = ReadRowLetters(p, row) && ReadDecimal(p, value);
        m_row = row;
        m_column = value - 1;
    }
    // A null text also ends here. Assigning a fresh object clears the kind set at the top and all
    // three texts as well.
    if (!read) {
        *this = CImageNumber();
        return nullptr;
    }
    UpdateText();
    return p;
}

void CImageNumber::Format(std::span<char, kTextSize> buffer) const
{
    switch (m_kind) {
    case EImageNumberKind::Number:
        std::snprintf(buffer.data(), buffer.size(), "%u", static_cast<unsigned>(m_column + 1));
        return;
    case EImageNumberKind::RowColumn: {
        char letters[kMaxRowLetters + 1];
        WriteRowLetters(m_row, letters);
        // The longest result just fits: seven letters, ten digits and the terminating zero make
        // the 18 characters of kTextSize.
        std::snprintf(buffer.data(), buffer.size(), "%s%u", letters, static_cast<unsigned>(m_column + 1));
        return;
    }
    case EImageNumberKind::Named:
        CopyCut("named", buffer);
        return;
    default:
        CopyCut("unknown", buffer);
        return;
    }
}

const char* CImageNumber::GetText(int32_t form) const
{
    if (form == kPlainText && m_kind == EImageNumberKind::Named) form = kShortText;
    if (form != kShortText && form != kLongText) return m_text.data();

    const bool named = m_kind == EImageNumberKind::Named;
    int32_t message = form == kShortText ? kShortTextMessage : kLongTextMessage;
    // A named number brings its own messages, stored by SetNamed in the row and column fields.
    if (named) message = static_cast<int32_t>(form == kShortText ? m_row : m_column);
    Text& out = form == kShortText ? m_shortText : m_longText;
    CopyCut(CMessageText(message, m_text.data()).GetString(), out);
    // The pointer leads into this object, and the next request for the same form overwrites its
    // text.
    return out.data();
}

bool CImageNumber::operator==(const CImageNumber& other) const
{
    return OrderKind(m_kind) == OrderKind(other.m_kind) && m_row == other.m_row && m_column == other.m_column;
}

bool CImageNumber::IsLess(const CImageNumber& other) const
{
    const int32_t kind = OrderKind(m_kind), otherKind = OrderKind(other.m_kind);
    if (kind != otherKind) return kind < otherKind;
    if (m_row != other.m_row) return m_row < other.m_row;
    return m_column < other.m_column;
}

void CImageNumber::UpdateText()
{
    Format(m_text);
}

CImageNumber PreviewImageNumber()
{
    CImageNumber number;
    number.SetNamed(kPreviewImageShortMessage, kPreviewImageLongMessage);
    return number;
}

} // namespace Vantor
