/*
 * Pins the XML text of the auxiliary image information byte for byte, so a change in element
 * names, indentation, number format or line ends shows up as a failed comparison. WriteToString
 * produces the stream form, which two tests compare with literal documents. The file and buffer
 * forms are then compared with that same stream form, so the literals stand for all three. The
 * last two tests make the target unwritable and expect error 10590.
 */
#include "engine/documents/AuxiliaryImageInformationFile.h"

#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

using namespace Vantor;

namespace {

const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>\n";

// The checks here do not stop the caller: after a failed write the text written so far still comes
// back, and the caller's own comparison then shows where it ends.
std::string WriteToString(const CAuxiliaryImageInformation& information)
{
    std::ostringstream stream;
    CError errors;
    EXPECT_TRUE(WriteAuxiliaryImageInformationXml(stream, information, errors));
    EXPECT_FALSE(errors.HasErrors()) << errors.GetErrorText();
    return stream.str();
}

// Binary mode keeps the line ends as they are on disk; a file that cannot be opened gives an empty
// string, which then fails the comparison.
std::string ReadBytes(const std::filesystem::path& file)
{
    std::ifstream stream(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

} // namespace

TEST(AuxiliaryImageInformationWriter, RectangleIsWrittenInTheFourValueForm)
{
    const CAuxiliaryImageInformation information(CQuadrilateral::FromRect(-180, -90, 180, 90), 1);
    EXPECT_EQ(WriteToString(information), kDeclaration +
                                              "<auxiliaryImageInformation>\n"
                                              "\t<equirectangularPosition>\n"
                                              "\t\t<left>-180</left>\n"
                                              "\t\t<bottom>-90</bottom>\n"
                                              "\t\t<right>180</right>\n"
                                              "\t\t<top>90</top>\n"
                                              "\t</equirectangularPosition>\n"
                                              "</auxiliaryImageInformation>\n");
}

// The lower corners differ in height (-20.5 and -20) and the right ones in x (123.4567 and 350),
// so left, bottom, right and top could not describe this extent.
TEST(AuxiliaryImageInformationWriter, OtherQuadrilateralIsWrittenCornerByCornerUnderTheVerticalName)
{
    // Any kind but 1 is written as vertical; the values keep six significant digits.
    const CQuadrilateral extent = {{-10, -20.5}, {123.4567, -20}, {-10, 1e-7}, {350, 45}};
    const CAuxiliaryImageInformation information(extent, 4);
    EXPECT_EQ(WriteToString(information), kDeclaration +
                                              "<auxiliaryImageInformation>\n"
                                              "\t<verticalEquirectangularPosition>\n"
                                              "\t\t<bottomLeftX>-10</bottomLeftX>\n"
                                              "\t\t<bottomLeftY>-20.5</bottomLeftY>\n"
                                              "\t\t<bottomRightX>123.457</bottomRightX>\n"
                                              "\t\t<bottomRightY>-20</bottomRightY>\n"
                                              "\t\t<topLeftX>-10</topLeftX>\n"
                                              "\t\t<topLeftY>1e-07</topLeftY>\n"
                                              "\t\t<topRightX>350</topRightX>\n"
                                              "\t\t<topRightY>45</topRightY>\n"
                                              "\t</verticalEquirectangularPosition>\n"
                                              "</auxiliaryImageInformation>\n");
    EXPECT_NE(WriteToString(CAuxiliaryImageInformation(extent, 0)).find("<verticalEquirectangularPosition>"),
              std::string::npos);
}

TEST(AuxiliaryImageInformationWriter, NumberFormatDoesNotDependOnTheStreamAndIsRestored)
{
    std::ostringstream stream;
    // A writer that took over these settings would print -12.35 and +360.00 instead of the
    // six-digit forms expected below.
    stream.setf(std::ios::fixed | std::ios::showpos, std::ios::floatfield | std::ios::showpos);
    stream.precision(2);
    CError errors;
    ASSERT_TRUE(WriteAuxiliaryImageInformationXml(
        stream, CAuxiliaryImageInformation(CQuadrilateral::FromRect(0, -12.345678, 360, 12.345678), 1), errors));
    EXPECT_NE(stream.str().find("<bottom>-12.3457</bottom>"), std::string::npos) << stream.str();
    EXPECT_NE(stream.str().find("<right>360</right>"), std::string::npos) << stream.str();
    // The caller may go on writing to the stream, so its precision and flags have to be as they
    // were.
    EXPECT_EQ(stream.precision(), 2);
    EXPECT_TRUE(stream.flags() & std::ios::fixed);
    EXPECT_TRUE(stream.flags() & std::ios::showpos);
}

TEST(AuxiliaryImageInformationWriter, FileAndBufferHoldTheSameBytesWithoutTerminator)
{
    Testing::CTempFolder folder;
    const CAuxiliaryImageInformation information(CQuadrilateral::FromRect(0, -30, 360, 60), 1);
    const auto file = folder / "pano.jpg.xii";
    {
        // The inner block closes this stream, so the old content is on disk before the writer
        // opens the same path.
        std::ofstream old(file, std::ios::binary);
        old << std::string(1000, 'x'); // longer than the document: must be replaced, not overwritten
    }
    CError errors;
    ASSERT_TRUE(WriteAuxiliaryImageInformationFile(file, information, errors));
    std::vector<uint8_t> buffer;
    ASSERT_TRUE(WriteAuxiliaryImageInformationToBuffer(buffer, information, errors));
    EXPECT_FALSE(errors.HasErrors());

    const std::string expected = WriteToString(information);
    EXPECT_EQ(ReadBytes(file), expected);
    // Built from the whole buffer, so a terminating zero byte would make the two lengths differ.
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), expected);
}

TEST(AuxiliaryImageInformationWriter, FileThatCannotBeCreatedReports10590)
{
    Testing::CTempFolder folder;
    CError errors;
    // The parent folder does not exist, so opening fails; the last check shows that the writer
    // does not create folders on its own.
    EXPECT_FALSE(WriteAuxiliaryImageInformationFile(
        folder / "missing" / "pano.jpg.xii",
        CAuxiliaryImageInformation(CQuadrilateral::FromRect(0, -30, 360, 60), 1), errors));
    EXPECT_EQ(errors.GetErrorId(), 10590);
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
}

TEST(AuxiliaryImageInformationWriter, FailedStreamReports10590)
{
    std::ostringstream stream;
    // With badbit set before the call every insertion fails, yet the count below allows one error
    // for the whole document, not one for each failed write.
    stream.setstate(std::ios::badbit);
    CError errors;
    EXPECT_FALSE(WriteAuxiliaryImageInformationXml(
        stream, CAuxiliaryImageInformation(CQuadrilateral::FromRect(0, -30, 360, 60), 1), errors));
    EXPECT_EQ(errors.GetErrorId(), 10590);
    EXPECT_EQ(errors.GetErrorCount(), 1u);
}
