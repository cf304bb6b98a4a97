#include "engine/documents/AuxiliaryImageInformationFile.h"

#include "engine/foundation/Messages.h"

#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

using namespace Vantor;

namespace {

const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>\n";

std::string AuxiliaryDocument(const std::string& body)
{
    return kDeclaration + "<auxiliaryImageInformation>\n" + body + "</auxiliaryImageInformation>\n";
}

std::string Position(const std::string& values)
{
    return "\t<equirectangularPosition>\n" + values + "\t</equirectangularPosition>\n";
}

CSmartPtr<CAuxiliaryImageInformation> Parse(const std::string& text, CError& errors)
{
    return ParseAuxiliaryImageInformation(text.data(), text.size(), "pano.jpg", errors);
}

std::vector<int32_t> WarningIds(const CError& errors)
{
    std::vector<int32_t> ids;
    for (size_t i = 0; i < errors.GetWarningCount(); ++i) ids.push_back(errors.GetWarningIdAt(i));
    return ids;
}

const std::string kRectangle = "<left>-180</left><bottom>-90</bottom><right>180</right><top>90</top>";

} // namespace

TEST(AuxiliaryImageInformationReader, RectangleRoundTripsThroughAFile)
{
    Testing::CTempFolder folder;
    const auto file = folder / "pano.tif.xii";
    const CAuxiliaryImageInformation written(CQuadrilateral::FromRect(-180, -90, 180, 90), 1);
    CError errors;
    ASSERT_TRUE(WriteAuxiliaryImageInformationFile(file, written, errors));

    const auto read = ReadAuxiliaryImageInformationFile(file, errors);
    ASSERT_TRUE(read);
    EXPECT_FALSE(errors.HasErrors()) << errors.GetErrorText();
    EXPECT_FALSE(errors.HasWarnings()) << errors.GetWarningText();
    EXPECT_EQ(read->GetQuadrilateral(), written.GetQuadrilateral());
    EXPECT_EQ(read->GetQuadrilateral().topLeft.y, -90); // the file's bottom is the quadrilateral's top
    EXPECT_EQ(read->GetProjectionKind(), 1);
    EXPECT_TRUE(read->IsFull360());
}

TEST(AuxiliaryImageInformationReader, EightCornerFormRoundTripsToSixDigits)
{
    const CQuadrilateral extent = {{-10.25, -20.123456}, {170.5, -19}, {-9, 40.987654}, {171.333333, 41}};
    const CAuxiliaryImageInformation written(extent, 4);
    CError errors;
    std::vector<uint8_t> buffer;
    ASSERT_TRUE(WriteAuxiliaryImageInformationToBuffer(buffer, written, errors));

    const auto read = ParseAuxiliaryImageInformation(buffer.data(), buffer.size(), "note", errors);
    ASSERT_TRUE(read);
    EXPECT_FALSE(errors.HasErrors()) << errors.GetErrorText();
    EXPECT_EQ(read->GetProjectionKind(), 4);
    // Six significant digits: within half a unit of the sixth digit.
    const auto near = [](double read, double expected) {
        return std::abs(read - expected) <= 5e-6 * std::abs(expected);
    };
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_PRED2(near, read->GetQuadrilateral().Corner(i).x, extent.Corner(i).x) << i;
        EXPECT_PRED2(near, read->GetQuadrilateral().Corner(i).y, extent.Corner(i).y) << i;
    }
    EXPECT_DOUBLE_EQ(read->GetQuadrilateral().topLeft.y, -20.1235);
}

TEST(AuxiliaryImageInformationReader, MissingLeftEdgeOfAFullCircleIsCompleted)
{
    CError errors;
    const auto read = Parse(AuxiliaryDocument(Position("<right>360</right><bottom>-45</bottom><top>45</top>")), errors);
    ASSERT_TRUE(read) << errors.GetErrorText();
    EXPECT_EQ(read->GetQuadrilateral(), CQuadrilateral::FromRect(0, -45, 360, 45));
    EXPECT_TRUE(read->IsFull360());

    // Corner by corner: only the left x whose right x is exactly 360 is completed.
    const auto half = Parse(AuxiliaryDocument(Position("<bottomRightX>360</bottomRightX><bottomLeftY>-1</bottomLeftY>"
                                              "<bottomRightY>-1</bottomRightY><topRightX>359</topRightX>"
                                              "<topLeftY>1</topLeftY><topRightY>1</topRightY>")),
                            errors);
    EXPECT_FALSE(half);
    EXPECT_EQ(errors.GetErrorId(), 10592);
}

TEST(AuxiliaryImageInformationReader, UnusableValuesReport10592)
{
    const struct {
        const char* what;
        std::string values;
    } cases[] = {
        {"top equal to bottom", "<left>0</left><bottom>10</bottom><right>90</right><top>10</top>"},
        {"left greater than right", "<left>100</left><bottom>-10</bottom><right>90</right><top>10</top>"},
        {"a value missing", "<left>0</left><bottom>-10</bottom><right>90</right>"},
        {"one corner out of order",
         "<left>0</left><bottom>-10</bottom><right>90</right><top>10</top><topRightY>-20</topRightY>"},
        {"no values", ""},
    };
    for (const auto& c : cases) {
        CError errors;
        EXPECT_FALSE(Parse(AuxiliaryDocument(Position(c.values)), errors)) << c.what;
        EXPECT_EQ(errors.GetErrorId(), 10592) << c.what;
        EXPECT_EQ(errors.GetErrorCount(), 1u) << c.what;
        EXPECT_NE(std::string(errors.GetErrorText()).find("pano.jpg"), std::string::npos) << c.what;
    }
}

TEST(AuxiliaryImageInformationReader, EmptyValueCountsAsZeroAndTextAfterANumberWarns)
{
    CError errors;
    const auto read =
        Parse(AuxiliaryDocument(Position("<left></left><bottom>-10 deg</bottom><right>90</right><top>10</top>")), errors);
    ASSERT_TRUE(read) << errors.GetErrorText();
    EXPECT_EQ(read->GetQuadrilateral(), CQuadrilateral::FromRect(0, -10, 90, 10));
    EXPECT_EQ(WarningIds(errors), std::vector<int32_t>{10156});
}

TEST(AuxiliaryImageInformationReader, UnknownElementsWarnAndTheOtherValuesAreRead)
{
    CError errors;
    const auto read = Parse(AuxiliaryDocument("\t<other>1</other>\n" + Position("<foo>5</foo>" + kRectangle +
                                                                       "<top>80<deeper>1</deeper></top>")),
                            errors);
    ASSERT_TRUE(read) << errors.GetErrorText();
    EXPECT_FALSE(errors.HasErrors());
    EXPECT_EQ(WarningIds(errors), (std::vector<int32_t>{10589, 10589, 10589}));
    const std::string warnings = errors.GetWarningText();
    for (const char* name : {"other", "foo", "deeper", "pano.jpg"})
        EXPECT_NE(warnings.find(name), std::string::npos) << name;
    // A later value element overwrites an earlier one.
    EXPECT_EQ(read->GetQuadrilateral(), CQuadrilateral::FromRect(-180, -90, 180, 80));
}

TEST(AuxiliaryImageInformationReader, UserCustomTagsOfAnyDepthAreSkippedSilently)
{
    std::string custom = "\t<userCustomTags>";
    for (int i = 0; i < 20; ++i) custom += "<userCustomTags><left>" + std::to_string(i);
    for (int i = 0; i < 20; ++i) custom += "</left></userCustomTags>";
    custom += "<equirectangularPosition/><right>1</right></userCustomTags>\n";

    CError errors;
    const auto read = Parse(AuxiliaryDocument(custom + Position(kRectangle) + custom), errors);
    ASSERT_TRUE(read) << errors.GetErrorText();
    EXPECT_FALSE(errors.HasErrors()) << errors.GetErrorText();
    EXPECT_FALSE(errors.HasWarnings()) << errors.GetWarningText();
    EXPECT_EQ(read->GetQuadrilateral(), CQuadrilateral::FromRect(-180, -90, 180, 90));
    EXPECT_EQ(read->GetProjectionKind(), 1);
}

TEST(AuxiliaryImageInformationReader, SecondPositionReports10588AndKeepsTheFirstKind)
{
    CError errors;
    const std::string second =
        "\t<verticalEquirectangularPosition><top>45</top></verticalEquirectangularPosition>\n";
    const auto read = Parse(AuxiliaryDocument(Position(kRectangle) + second), errors);
    ASSERT_TRUE(read);
    EXPECT_EQ(errors.GetErrorId(), 10588);
    EXPECT_NE(std::string(errors.GetErrorText()).find("verticalEquirectangularPosition"), std::string::npos);
    EXPECT_EQ(read->GetProjectionKind(), 1);
    EXPECT_EQ(read->GetQuadrilateral().bottomLeft.y, 45); // its values are still read
}

TEST(AuxiliaryImageInformationReader, WrongRootStopsWith10162HoldingTheRootMessage)
{
    CError errors;
    const std::string text = kDeclaration + "<vantorLens>" + Position(kRectangle) + "</vantorLens>\n";
    EXPECT_FALSE(Parse(text, errors));
    ASSERT_EQ(errors.GetErrorCount(), 1u);
    EXPECT_EQ(errors.GetErrorId(), 10162);
    std::string rootMessage;
    ASSERT_TRUE(LoadMessage(rootMessage, 10171));
    EXPECT_NE(std::string(errors.GetErrorText()).find(rootMessage), std::string::npos) << errors.GetErrorText();
}

TEST(AuxiliaryImageInformationReader, MalformedDocumentReportsTheXmlErrorAndGivesNothing)
{
    CError errors;
    EXPECT_FALSE(Parse(kDeclaration + "<auxiliaryImageInformation><equirectangularPosition><left>1</top>", errors));
    EXPECT_EQ(errors.GetErrorIdAt(0), 10162);
    EXPECT_EQ(errors.GetErrorIdAt(1), 10592);

    // A foreign maker note: binary bytes.
    const unsigned char binary[] = {'N', 'i', 'k', 'o', 'n', 0, 2, 0x10, 0, 0, 0xFF};
    CError binaryErrors;
    EXPECT_FALSE(ParseAuxiliaryImageInformation(binary, sizeof binary, "pano.jpg", binaryErrors));
    EXPECT_TRUE(binaryErrors.HasErrors());
}

TEST(AuxiliaryImageInformationReader, NoBytesGiveNothingWithoutMessage)
{
    CError errors;
    EXPECT_FALSE(ParseAuxiliaryImageInformation(nullptr, 0, "pano.jpg", errors));
    EXPECT_FALSE(ParseAuxiliaryImageInformation("x", 0, "pano.jpg", errors));
    EXPECT_FALSE(errors.HasErrors());
    EXPECT_FALSE(errors.HasWarnings());
}

TEST(AuxiliaryImageInformationReader, MissingFileReports10591WithItsName)
{
    Testing::CTempFolder folder;
    CError errors;
    EXPECT_FALSE(ReadAuxiliaryImageInformationFile(folder / "none.jpg.xii", errors));
    EXPECT_EQ(errors.GetErrorId(), 10591);
    EXPECT_NE(std::string(errors.GetErrorText()).find("none.jpg.xii"), std::string::npos);
}
