/*
 * Tests the conversion of one ICC tag element into zero-terminated text in a buffer of the caller.
 * The helpers build elements byte by byte with big-endian numbers, and they take counts and
 * lengths apart from the data, so that a case can claim more than it holds. Format then runs the
 * conversion and checks the terminator.
 */
#include "engine/bitmapio/IccTagText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Vantor;

namespace {

using Bytes = std::vector<uint8_t>;

void Put32(Bytes& b, uint32_t v)
{
    for (int shift : {24, 16, 8, 0}) b.push_back(uint8_t(v >> shift));
}

void PutText(Bytes& b, const std::string& text)
{
    b.insert(b.end(), text.begin(), text.end());
}

// Every element starts with eight bytes: the four-character type and four zero bytes.
Bytes Element(const char* type)
{
    Bytes b;
    PutText(b, std::string(type, 4));
    Put32(b, 0);
    return b;
}

// The count is written as given: a count of 1000 with two values must format as "[7,8]", limited
// by the bytes present.
Bytes Curve(uint32_t count, std::initializer_list<uint16_t> values)
{
    Bytes b = Element("curv");
    Put32(b, count);
    for (uint16_t v : values) {
        b.push_back(uint8_t(v >> 8));
        b.push_back(uint8_t(v));
    }
    return b;
}

Bytes Description(uint32_t count, const std::string& ascii)
{
    Bytes b = Element("desc");
    Put32(b, count);
    PutText(b, ascii);
    return b;
}

Bytes Text(const std::string& text)
{
    Bytes b = Element("text");
    PutText(b, text);
    return b;
}

// One record (en-US) of UTF-16BE text.
Bytes Localized(std::u16string text, uint32_t length)
{
    Bytes b = Element("mluc");
    Put32(b, 1);
    Put32(b, 12);
    b.insert(b.end(), {'e', 'n', 'U', 'S'});
    Put32(b, length);
    // Offset of the text from the start of the element: 8 bytes of header, 4 of record count, 4 of
    // record size and 12 of the record itself make 28.
    Put32(b, 28);
    for (char16_t c : text) {
        b.push_back(uint8_t(c >> 8));
        b.push_back(uint8_t(c));
    }
    return b;
}

std::string Format(const Bytes& element, size_t bufferSize = 1000)
{
    // Filled with 'X' so that a terminator the formatter failed to write is noticed.
    std::vector<char> buffer(bufferSize, 'X');
    const size_t length = FormatICCTagText(element, buffer);
    // An empty buffer has no room even for the terminator, so buffer[length] must not be read.
    if (bufferSize == 0) {
        EXPECT_EQ(length, 0u);
        return {};
    }
    EXPECT_EQ(buffer[length], '\0');
    return std::string(buffer.data(), length);
}

} // namespace

TEST(IccTagText, FormatsEachElementTypeAndStaysInsideTheElement)
{
    const Bytes xyz = {'X', 'Y', 'Z', ' ', 0, 0, 0, 0, 'a'};
    const struct {
        const char* what;
        Bytes element;
        std::string expected;
    } cases[] = {
        {"curve", Curve(3, {0, 1024, 65535}), "[0,1024,65535]"},
        {"empty curve", Curve(0, {}), "[]"},
        {"curve count beyond the end", Curve(1000, {7, 8}), "[7,8]"},
        {"curve without its count", Element("curv"), "[]"},
        {"description with its zero", Description(18, std::string("sRGB IEC61966-2.1\0", 18)), "sRGB IEC61966-2.1"},
        {"description cut by its length", Description(4, "sRGB IEC"), "sRGB"},
        {"description length beyond the end", Description(5000, "Display"), "Display"},
        {"description without its length", Element("desc"), ""},
        {"text", Text(std::string("Copyright\0rest", 14)), "Copyright"},
        {"text without a zero", Text("Open"), "Open"},
        {"localized", Localized(u"sRGB built-in", 26), "sRGB built-in"},
        {"localized beyond the end", Localized(u"Disp", 400), "Disp"},
        {"localized non-ASCII", Localized(u"\u00c9cran \U0001F600", 20), "\xc3\x89" "cran \xf0\x9f\x98\x80"},
        {"other type as its bytes", xyz, std::string("XYZ \0\0\0\0a", 9)},
        {"shorter than a type", Bytes{'a', 'b'}, "ab"},
        {"empty element", Bytes{}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Format(c.element), c.expected) << c.what;
}

TEST(IccTagText, CutsTheTextToTheBufferLessOne)
{
    // Six bytes hold five characters and the terminator, which cuts the number 1024 after "10".
    EXPECT_EQ(Format(Curve(3, {0, 1024, 65535}), 6), "[0,10");
    EXPECT_EQ(Format(Description(8, "Display"), 1), "");
    EXPECT_EQ(Format(Description(8, "Display"), 0), "");
}
