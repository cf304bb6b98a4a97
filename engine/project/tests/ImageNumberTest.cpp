/*
 * Checks how image numbers are read, printed, framed with language strings and ordered, and that
 * fresh serial numbers avoid the reserved ones. Rows and columns are held zero-based in 32 bits,
 * while the text shows column plus one and writes the row as letters. Parse returns a pointer to
 * the first unread character, or null after resetting the number to unknown. Texts other than the
 * bare one depend on the current language bundle, which is global state that a helper sets and
 * clears around a test.
 */
#include "engine/bitmapio/ImageNumber.h"
#include "engine/project/SerialNumber.h"

#include "engine/foundation/ResourceModule.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>
#include <string>

using namespace Vantor;

namespace {

constexpr EImageNumberKind kNumber = EImageNumberKind::Number;
constexpr EImageNumberKind kRowColumn = EImageNumberKind::RowColumn;

// Makes a language bundle with the given strings current for the life of the object.
class CCurrentLanguage {
public:
    // Writes a minimal bundle, one "id, tab, text" line per string, and loads it. Each stream is a
    // temporary that closes at the end of its statement, so the files are complete before Load
    // reads them.
    explicit CCurrentLanguage(const std::string& strings)
    {
        const auto folder = m_temp / "zeb3_tst";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "strings.txt") << strings;
        std::ofstream(folder / "version.txt") << "3.0.0\n";
        auto module = CResourceModule::Load(folder);
        EXPECT_TRUE(module);
        SetCurrentResourceModule(module);
    }
    // Goes back to the built-in texts, not to a bundle that was current before, so these objects
    // must not be nested. The body runs before the folder member is destroyed.
    ~CCurrentLanguage() { SetCurrentResourceModule(nullptr); }

private:
    Testing::CTempFolder m_temp;
};

} // namespace

TEST(ImageNumber, PlainNumbersUpToTheProjectMaximumSurviveFormatAndParse)
{
    for (uint32_t value = 1; value <= 10000; ++value) {
        const std::string text = std::to_string(value);
        CImageNumber number;
        const char* rest = number.Parse(kNumber, text.c_str());
        ASSERT_EQ(rest, text.c_str() + text.size()) << text;
        ASSERT_EQ(number.GetKind(), kNumber);
        ASSERT_EQ(number.GetRowIndex(), 0u) << text;
        // The text is one-based and the column zero-based; a plain number leaves the row at 0.
        ASSERT_EQ(number.GetColumnIndex(), value - 1) << text;
        ASSERT_STREQ(number.GetText(), text.c_str());
    }
}

TEST(ImageNumber, RowLettersAndColumnsSurviveFormatAndParseInEitherCase)
{
    // 2000 rows cover one, two and three letters, as the changes of length come at rows 26 and
    // 702.
    for (uint32_t row = 0; row < 2000; ++row) {
        for (uint32_t column : {0u, 8u, 99u, 12345u}) {
            const CImageNumber original(row, column);
            std::string text = original.GetText();
            // Letters may be read in lower case but are printed in upper case. The cast to
            // unsigned char is needed because std::tolower is undefined for negative values.
            for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            CImageNumber parsed;
            const char* rest = parsed.Parse(kRowColumn, text.c_str());
            ASSERT_EQ(rest, text.c_str() + text.size()) << original.GetText();
            ASSERT_EQ(parsed.GetRowIndex(), row) << text;
            ASSERT_EQ(parsed.GetColumnIndex(), column) << text;
            ASSERT_STREQ(parsed.GetText(), original.GetText());
        }
    }
}

TEST(ImageNumber, FormatsEachKind)
{
    // Row letters count A to Z, then AA, with no letter for zero: row 25 is Z, 26 is AA, 701 is ZZ
    // and 702 is AAA.
    struct {
        CImageNumber number;
        const char* text;
    } cases[] = {
        {CImageNumber(), "unknown"},
        {PreviewImageNumber(), "named"},
        {CImageNumber(kNumber, 0, 6), "7"},
        {CImageNumber(kNumber, 3, 6), "7"}, // the row of a plain number is not shown
        {CImageNumber(0, 0), "A1"},
        {CImageNumber(2, 11), "C12"},
        {CImageNumber(25, 0), "Z1"},
        {CImageNumber(26, 2), "AA3"},
        {CImageNumber(27, 2), "AB3"},
        {CImageNumber(51, 0), "AZ1"},
        {CImageNumber(52, 0), "BA1"},
        {CImageNumber(701, 0), "ZZ1"},
        {CImageNumber(702, 0), "AAA1"},
        // The longest text: seven letters and ten digits fill the 18 characters exactly.
        {CImageNumber(0xFFFFFFFFu, 0xFFFFFFFEu), "MWLQKWV4294967295"},
    };
    for (const auto& c : cases) {
        std::array<char, CImageNumber::kTextSize> buffer;
        // Filled with a visible character so that a missing terminator would show up in the
        // comparison.
        buffer.fill('#');
        c.number.Format(buffer);
        EXPECT_STREQ(buffer.data(), c.text);
        EXPECT_STREQ(c.number.GetText(9), c.text); // a form other than 0 to 2 gives the text itself
    }
}

TEST(ImageNumber, ParseReadsTheNumberAndReturnsTheRest)
{
    // The column is the number read minus one, in unsigned arithmetic. "0" therefore becomes
    // 0xFFFFFFFF and prints as "0" again. In "312" the hundreds give row index 3, the letter D,
    // and the remaining 12 gives column index 11.
    struct {
        EImageNumberKind kind;
        const char* text;
        uint32_t row;
        uint32_t column;
        const char* formatted;
        const char* rest;
    } cases[] = {
        {kNumber, "7", 0, 6, "7", ""},
        {kNumber, "150", 0, 149, "150", ""},
        {kNumber, "0007", 0, 6, "7", ""},
        {kNumber, "0", 0, 0xFFFFFFFFu, "0", ""},
        {kNumber, "4294967295", 0, 0xFFFFFFFEu, "4294967295", ""},
        {kNumber, "12:5", 0, 11, "12", ":5"},
        {kNumber, "B3", 1, 2, "3", ""}, // letters are read for every kind
        // Digits for the row-and-column kind hold the row in the hundreds.
        {kRowColumn, "312", 3, 11, "D12", ""},
        {kRowColumn, "7", 0, 6, "A7", ""},
        {kRowColumn, "aa3", 26, 2, "AA3", ""},
        {kRowColumn, "Ab12x", 27, 11, "AB12", "x"},
        {kRowColumn, "MWLQKWV1", 0xFFFFFFFFu, 0, "MWLQKWV1", ""},
    };
    for (const auto& c : cases) {
        CImageNumber number;
        const char* rest = number.Parse(c.kind, c.text);
        ASSERT_NE(rest, nullptr) << c.text;
        EXPECT_STREQ(rest, c.rest) << c.text;
        // The kind is the one asked for, even where letters were read: "B3" as a plain number
        // keeps row 1 but prints "3".
        EXPECT_EQ(number.GetKind(), c.kind) << c.text;
        EXPECT_EQ(number.GetRowIndex(), c.row) << c.text;
        EXPECT_EQ(number.GetColumnIndex(), c.column) << c.text;
        EXPECT_STREQ(number.GetText(), c.formatted) << c.text;
    }
}

TEST(ImageNumber, ParseRejectsTextWithoutANumberOrBeyond32Bits)
{
    // Signs, leading blanks and letters without digits are refused. The literal with the two hex
    // escapes is split before its "1", because a hex escape would otherwise take that digit as its
    // own.
    const char* cases[] = {
        "", "B", "AB", "-1", "+1", " 7", "?", "#3", "\xC3\xA4" "1",
        "4294967296", "99999999999999999999", "A4294967296",
        "MWLQKWW1",  // one row past the largest index
        "AAAAAAAA1", // eight letters
    };
    for (EImageNumberKind kind : {kNumber, kRowColumn}) {
        for (const char* text : cases) {
            // Starts from a valid number, so the checks prove that a failed parse resets it.
            CImageNumber number(4, 5);
            EXPECT_EQ(number.Parse(kind, text), nullptr) << text;
            EXPECT_EQ(number.GetKind(), EImageNumberKind::Unknown) << text;
            EXPECT_STREQ(number.GetText(), "unknown") << text;
        }
    }
    CImageNumber number;
    EXPECT_EQ(number.Parse(kNumber, nullptr), nullptr);
}

TEST(ImageNumber, TextFormsFrameTheTextWithTheirMessages)
{
    // 10327 frames the long form and 10328 the short one, with %1 standing for the bare text. The
    // preview has no number to insert and uses 10322 and 10321 as they are.
    CCurrentLanguage language("10327\tPicture %1\n10328\t#%1\n10322\tMerged\n10321\tMerged picture\n");
    CImageNumber number(kNumber, 0, 6);
    EXPECT_STREQ(number.GetText(CImageNumber::kPlainText), "7");
    EXPECT_STREQ(number.GetText(CImageNumber::kShortText), "#7");
    EXPECT_STREQ(number.GetText(CImageNumber::kLongText), "Picture 7");
    EXPECT_STREQ(number.GetText(9), "7");

    const CImageNumber preview = PreviewImageNumber();
    // Even the plain form of the preview comes from the bundle; only a form outside 0 to 2 gives
    // the bare "named".
    EXPECT_STREQ(preview.GetText(CImageNumber::kPlainText), "Merged");
    EXPECT_STREQ(preview.GetText(CImageNumber::kShortText), "Merged");
    EXPECT_STREQ(preview.GetText(CImageNumber::kLongText), "Merged picture");
    EXPECT_STREQ(preview.GetText(9), "named");
}

TEST(ImageNumber, TextFormsAreCutTo17BytesOnACharacterBoundary)
{
    // Eight two-byte letters fill 16 bytes; the ninth would straddle the 17th.
    CCurrentLanguage language("10327\t\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9 %1\n"
                              "10328\tImage number %1\n");
    const CImageNumber number(0xFFFFFFFFu, 0xFFFFFFFEu);
    EXPECT_EQ(std::strlen(number.GetText(CImageNumber::kLongText)), 16u);
    // "Image number " takes 13 bytes, which leaves room for 4 of the 17 characters of the number.
    EXPECT_STREQ(number.GetText(CImageNumber::kShortText), "Image number MWLQ");
}

// Needs no bundle to be current. The built-in short form adds nothing to the number, while the
// long form puts "Image" before it.
TEST(ImageNumber, BuiltInTextsNameImagesAndTheResult)
{
    EXPECT_STREQ(CImageNumber(kNumber, 0, 6).GetText(CImageNumber::kShortText), "7");
    EXPECT_STREQ(CImageNumber(1, 2).GetText(CImageNumber::kLongText), "Image B3");
    EXPECT_STREQ(PreviewImageNumber().GetText(), "Result");
    EXPECT_STREQ(PreviewImageNumber().GetText(CImageNumber::kLongText), "Resulting image");
}

TEST(ImageNumber, AssignCopiesTheNumberAndRebuildsItsText)
{
    CImageNumber number;
    // The target held "unknown" before, so its text has to follow the assigned number.
    number.Assign(CImageNumber(26, 2));
    EXPECT_EQ(number, CImageNumber(26, 2));
    EXPECT_STREQ(number.GetText(), "AA3");
    number.Assign(PreviewImageNumber());
    EXPECT_EQ(number.GetKind(), EImageNumberKind::Named);
    EXPECT_STREQ(number.GetText(9), "named");
}

TEST(ImageNumber, NumbersAndRowColumnIdentifiersCompareAsOneKind)
{
    // "5" and "A5" share row 0 and column 4, so they count as the same image although their kinds
    // and texts differ.
    const CImageNumber number(kNumber, 0, 4), rowColumn(0, 4);
    EXPECT_EQ(number, rowColumn);
    EXPECT_EQ(number.Compare(rowColumn), 0);
    EXPECT_FALSE(number.IsLess(rowColumn));
    EXPECT_FALSE(rowColumn.IsLess(number));
    // Compare gives 1 when its argument is the greater one, the reverse of the sign that strcmp
    // gives.
    EXPECT_EQ(number.Compare(CImageNumber(kNumber, 0, 5)), 1);
}

TEST(ImageNumber, OrdersByKindThenRowThenColumn)
{
    // Each number is less than the ones after it.
    const CImageNumber ordered[] = {
        CImageNumber(),
        CImageNumber(kNumber, 0, 0xFFFFFFFFu), // "0": the column compares unsigned, so it is last of its row
        CImageNumber(0, 0xFFFFFFFFu),
        CImageNumber(1, 0),
        CImageNumber(kNumber, 1, 1),
        CImageNumber(0xFFFFFFFFu, 0),
        PreviewImageNumber(),
    };
    // Row 0 column 0xFFFFFFFF appears twice, as a number and as row-and-column: equal, not less.
    for (size_t i = 0; i < std::size(ordered); ++i) {
        EXPECT_FALSE(ordered[i].IsLess(ordered[i])) << i;
        // Checks each pair in both directions. Exactly one pair, 1 and 2, is equal, and there
        // neither may be less than the other.
        for (size_t j = i + 1; j < std::size(ordered); ++j) {
            const bool same = ordered[i] == ordered[j];
            EXPECT_EQ(same, i == 1 && j == 2) << i << " " << j;
            EXPECT_EQ(ordered[i].IsLess(ordered[j]), !same) << i << " " << j;
            EXPECT_FALSE(ordered[j].IsLess(ordered[i])) << i << " " << j;
        }
    }
}

TEST(SerialNumber, NextGivesFreshValuesApartFromTheReservedOnes)
{
    std::set<uint32_t> seen;
    for (int i = 0; i < 1000; ++i) {
        const CSerialNumber serial = CSerialNumber::Next();
        EXPECT_NE(serial, kNoImageSerial);
        EXPECT_NE(serial, kPreviewImageSerial);
        // The insertion reports false for a value seen before, so this catches a repeated serial.
        EXPECT_TRUE(seen.insert(serial.GetValue()).second);
    }
    EXPECT_EQ(kNoImageSerial.GetValue(), 0u);
    EXPECT_EQ(kPreviewImageSerial.GetValue(), 0x80000000u);
    // A default serial means "no image", so an unset serial needs no separate flag.
    EXPECT_EQ(CSerialNumber(), kNoImageSerial);
}
