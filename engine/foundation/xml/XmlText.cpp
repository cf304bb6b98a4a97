/*
 * Escapes text for XML content, one decoded character at a time. DecodeCharacter accepts UTF-8 and
 * single stray bytes, AppendXmlText picks raw output or a numeric reference for each character,
 * and CXmlTextEncoder opens and closes CDATA sections around the raw runs. The encoder carries
 * state between characters, so Finish must follow the last one to close an open section.
 */
#include "engine/foundation/xml/XmlText.h"

#include <charconv>
#include <cstdint>
#include <ostream>

namespace Vantor {

namespace {

constexpr std::string_view kCDataStart = "<![CDATA[";
constexpr std::string_view kCDataEnd = "]]>";
constexpr char32_t kReplacement = 0xFFFD;

// Decodes one character at the start of a non-empty text and returns the bytes it took. A byte that
// does not start a valid UTF-8 sequence (overlong forms and surrogates included) stands for itself.
size_t DecodeCharacter(std::string_view text, char32_t& c)
{
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t b0 = byte(0);
    // Set first so that every early return yields the byte itself: a lone 0xE9 becomes U+00E9.
    c = b0;
    if (b0 < 0x80) return 1;

    size_t length = 0;
    uint8_t low = 0x80, high = 0xBF; // the allowed range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) length = 2;
    else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        if (b0 == 0xE0) low = 0xA0;
        if (b0 == 0xED) high = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        if (b0 == 0xF0) low = 0x90;
        if (b0 == 0xF4) high = 0x8F;
    }
    // Length 0 means a byte that cannot lead a sequence. The size test also keeps the reads below
    // inside the text.
    if (length == 0 || text.size() < length) return 1;
    if (byte(1) < low || byte(1) > high) return 1;
    for (size_t i = 2; i < length; ++i)
        if ((byte(i) & 0xC0) != 0x80) return 1;

    // The shift leaves the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
    // four. C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
    char32_t value = b0 & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) value = (value << 6) | (byte(i) & 0x3F);
    c = value;
    return length;
}

bool IsForbidden(char32_t c)
{
    return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0xFFFE || c == 0xFFFF;
}

class CXmlTextEncoder {
public:
    CXmlTextEncoder(std::string& out, bool cdata) : m_out(out), m_cdata(cdata) {}

    void Raw(char c)
    {
        // Opened only when a raw character arrives, so a text made up of references gets no empty
        // section.
        if (m_cdata && !m_inCData) {
            m_out += kCDataStart;
            m_inCData = true;
            m_brackets = 0;
        }
        // A literal "]]>" would end the section early, so it is split between two: "<]]>" becomes
        // "<![CDATA[<]]]]><![CDATA[>]]>". Outside CDATA the same run gives "]]&gt;".
        if (c == '>' && m_brackets >= 2) {
            m_brackets = 0;
            if (!m_inCData) {
                m_out += "&gt;";
                return;
            }
            m_out += kCDataEnd;
            m_out += kCDataStart;
        }
        m_out += c;
        m_brackets = c == ']' ? m_brackets + 1 : 0;
    }

    void Reference(char32_t c)
    {
        // References are not recognised inside CDATA, so the section is closed first; the next raw
        // character reopens one.
        if (m_inCData) {
            m_out += kCDataEnd;
            m_inCData = false;
        }
        char digits[12];
        const auto result = std::to_chars(digits, digits + sizeof digits, static_cast<uint32_t>(c));
        m_out += "&#";
        m_out.append(digits, result.ptr);
        m_out += ';';
        m_brackets = 0;
    }

    void Finish()
    {
        if (m_inCData) m_out += kCDataEnd;
        m_inCData = false;
    }

private:
    std::string& m_out;
    const bool m_cdata;
    bool m_inCData = false;
    int m_brackets = 0; // "]" written last in a row, within the current run of raw text
};

} // namespace

bool NeedsCData(std::string_view text)
{
    // Raw has no escape of its own for "&" and "<", so they depend on the section this asks for.
    return text.find_first_of("\t\r\n&<") != std::string_view::npos;
}

void AppendXmlText(std::string& out, std::string_view text, EXmlCharset charset)
{
    const char32_t highest = charset == EXmlCharset::Latin1 ? 0xFF : 0x7F;
    out.reserve(out.size() + text.size());
    CXmlTextEncoder encoder(out, NeedsCData(text));
    while (!text.empty()) {
        char32_t c;
        text.remove_prefix(DecodeCharacter(text, c));
        // The forbidden test comes first, since control characters lie below the limit and would
        // otherwise go out raw. A carriage return is written as a reference because XML parsers
        // turn a raw one into a line feed.
        if (IsForbidden(c)) encoder.Reference(kReplacement);
        else if (c == '\r' || c > highest) encoder.Reference(c);
        else encoder.Raw(static_cast<char>(c));
    }
    encoder.Finish();
}

std::string MakeXmlText(std::string_view text)
{
    std::string out;
    AppendXmlText(out, text, EXmlCharset::Ascii);
    return out;
}

void WriteXmlText(std::ostream& stream, std::string_view text)
{
    std::string out;
    AppendXmlText(out, text, EXmlCharset::Latin1);
    stream.write(out.data(), static_cast<std::streamsize>(out.size()));
}

} // namespace Vantor
