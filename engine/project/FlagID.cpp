#include "engine/project/FlagID.h"

#include <cstdio>
#include <cstring>

namespace Vantor {

namespace {

// Reads decimal digits into value; nullptr when there are none or the value needs more than 32
// bits.
const char* ParseDecimal(const char* text, uint32_t& value)
{
    uint64_t result = 0;
    const char* p = text;
    for (; *p >= '0' && *p <= '9'; ++p) {
        result = result * 10 + uint64_t(*p - '0');
        if (result > UINT32_MAX) return nullptr;
    }
    if (p == text) return nullptr;
    value = uint32_t(result);
    return p;
}

} // namespace

CFlagID::CFlagID()
{
    UpdateText();
}

CFlagID::CFlagID(const CImageNumber& number, uint32_t flagNumber)
{
    Set(number, flagNumber);
}

void CFlagID::Set(const CImageNumber& number, uint32_t flagNumber)
{
    m_number.Assign(number);
    m_flagNumber = flagNumber;
    m_serial = kNoImageSerial;
    UpdateText();
}

void CFlagID::SetImageNumber(const CImageNumber& number)
{
    m_number.Assign(number);
    UpdateText();
}

void CFlagID::SetFlagNumber(uint32_t flagNumber)
{
    m_flagNumber = flagNumber;
    UpdateText();
}

void CFlagID::UpdateText()
{
    // Bounded: a long number text with a ten-digit flag number is cut, never overrun. The cut can
    // only fall among the trailing digits, so no character is split.
    std::snprintf(m_text.data(), m_text.size(), "%s%c%u", m_number.GetText(CImageNumber::kPlainText), ':',
                  unsigned(m_flagNumber));
}

const char* CFlagID::Parse(EImageNumberKind kind, const char* text)
{
    const char* end = nullptr;
    if (text && std::strchr(text, ':')) {
        const char* p = m_number.Parse(kind, text);
        if (p && *p == ':') ++p;
        if (p) end = ParseDecimal(p, m_flagNumber);
    } else if (text) {
        uint32_t value = 0;
        end = ParseDecimal(text, value);
        if (end) {
            m_flagNumber = value % 100;
            // An index of -1 (values below 100) wraps, as older files held it.
            const int64_t index = int64_t(value / 100) - 1;
            if (kind == EImageNumberKind::RowColumn)
                m_number = CImageNumber(EImageNumberKind::RowColumn, uint32_t(index / 100), uint32_t(index % 100));
            else
                m_number = CImageNumber(EImageNumberKind::Number, 0, uint32_t(index));
        }
    }
    if (!end) {
        m_number = CImageNumber();
        m_flagNumber = 0;
    }
    UpdateText();
    return end;
}

bool CFlagID::operator==(const CFlagID& other) const
{
    return m_number == other.m_number && m_flagNumber == other.m_flagNumber;
}

bool CFlagID::IsLess(const CFlagID& other) const
{
    if (m_number.IsLess(other.m_number)) return true;
    if (other.m_number.IsLess(m_number)) return false;
    return m_flagNumber < other.m_flagNumber;
}

} // namespace Vantor
