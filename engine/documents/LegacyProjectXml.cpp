// The project document made from an older binary project: its elements and synthesised flags.
#include "engine/bitmapio/ImageNumber.h"
#include "engine/documents/LegacyFiles.h"
#include "engine/documents/LegacyRecords.h"
#include "engine/documents/ProjectFile.h"
#include "engine/documents/ProjectXmlPrefixes.h"
#include "engine/foundation/xml/XmlElementWriters.h"
#include "engine/foundation/xml/XmlText.h"
#include "engine/project/FlagID.h"

#include <charconv>
#include <cstdint>
#include <ostream>
#include <system_error>

namespace Vantor {

namespace {

using namespace ProjectXmlPrefixes;

// The reader stops on any other root name, and the declaration has to be the first thing in the
// stream, so WriteLegacyProjectXml puts this out before anything else.
constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>\n";
constexpr std::string_view kLineEnd = "\n";
constexpr std::string_view kRootIndent = "\t";
constexpr std::string_view kChildIndent = "\t\t";

// These are the values of CLegacyProject::kind that the writers below tell apart.
// ConvertLegacyProjectType also maps 5, which has no name here; images of such a project are
// written without flags.
constexpr int32_t kMosaic = 0;
constexpr int32_t kPanorama = 1;
constexpr int32_t kLensWizardTwo = 2;
constexpr int32_t kLensWizardThree = 3;
constexpr int32_t kBatchCropping = 4;

// Which of an image's four corner points lies at each corner of its grid cell, by the parity of
// the row and column.
constexpr uint32_t kCorners[4][4] = {{0, 1, 2, 3}, {1, 0, 3, 2}, {2, 3, 0, 1}, {3, 2, 1, 0}};

void Put(std::ostream& stream, std::string_view text)
{
    stream.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// std::to_chars takes no notice of the locale or of the stream's flags, so the decimal sign is a
// point whatever the caller has set. Six significant digits are kept: 1234.5678 becomes 1234.57.
// The point matters because the comma separates x from y in a location.
void PutReal(std::ostream& stream, double value)
{
    // The longest results at this precision look like -1.23457e-308, 13 characters, so the buffer
    // leaves ample room.
    char digits[32];
    const auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 6);
    if (result.ec == std::errc()) stream.write(digits, result.ptr - digits);
}

// These short forms fix the line end and default to the indent of a direct child of the root.
// Elements nested one level deeper must pass kChildIndent or a prefix of their own.
void Bool(std::ostream& s, std::string_view name, bool value, std::string_view prefix = kRootIndent)
{
    WriteXmlBoolElement(s, name, value, prefix, kLineEnd);
}
void Int(std::ostream& s, std::string_view name, int32_t value, std::string_view prefix = kRootIndent)
{
    WriteXmlIntElement(s, name, value, prefix, kLineEnd);
}
void Real(std::ostream& s, std::string_view name, double value, std::string_view prefix = kRootIndent)
{
    WriteXmlDoubleElement(s, name, value, prefix, kLineEnd);
}
void Text(std::ostream& s, std::string_view name, const std::string& value, std::string_view prefix = kRootIndent)
{
    WriteXmlElement(s, name, value.c_str(), prefix, kLineEnd);
}

// 2 × the half coefficient, kept within 32 bits (the lens reader limits it further).
int32_t DoubledK2(int32_t half) { return half > INT32_MAX / 2 ? INT32_MAX : half < INT32_MIN / 2 ? INT32_MIN : 2 * half; }

// The final image's path: the full path, else the output folder and file name.
void WriteFinalPath(std::ostream& stream, const CLegacyProject& project)
{
    // The reader hands fileSuffix to the project itself, while fullPathOfFinalImage becomes the
    // file name of the final image, so the element name decides where the text ends up.
    const std::string_view name = project.kind == kBatchCropping ? "fileSuffix" : "fullPathOfFinalImage";
    if (!project.finalPath.empty()) {
        Text(stream, name, project.finalPath);
        return;
    }
    // Without this return, a project with no output at all would get an empty path element.
    if (project.outputFolder.empty() && project.outputFileName.empty()) return;
    Put(stream, "\t<");
    Put(stream, name);
    Put(stream, ">");
    // The value comes in two parts, so the element is put together by hand. Folder "out" and name
    // "a.jpg" give "out/a.jpg"; a name alone gets no slash, and a folder alone ends in one.
    if (!project.outputFolder.empty()) {
        WriteXmlText(stream, project.outputFolder);
        Put(stream, "/");
    }
    if (!project.outputFileName.empty()) WriteXmlText(stream, project.outputFileName);
    Put(stream, "</");
    Put(stream, name);
    Put(stream, ">\n");
}

void WriteSearchOptionsAndLens(std::ostream& stream, const CLegacyProject& project)
{
    Put(stream, "\t<autoStitchingOptions>\n");
    Int(stream, "resolution", project.resolution, kChildIndent);
    // The older record has one minimum and one maximum overlap for both directions, so each is
    // written twice, once as horizontal and once as vertical.
    Int(stream, "minimumHorizontalOverlap", project.minimumOverlap, kMinimumHorizontalPrefix);
    Int(stream, "maximumHorizontalOverlap", project.maximumOverlap, kMaximumHorizontalPrefix);
    Int(stream, "minimumVerticalOverlap", project.minimumOverlap, kMinimumVerticalPrefix);
    Int(stream, "maximumVerticalOverlap", project.maximumOverlap, kMaximumVerticalPrefix);
    // The record carries two perpendicular overlaps, by default 15 and 7. A panorama takes the
    // second, and the other kinds that get here take the first.
    Int(stream, "horizontalPerpendicularOverlap",
        project.kind == kPanorama ? project.secondPerpendicularOverlap : project.firstPerpendicularOverlap,
        kHorizontalPerpendicularPrefix);
    Real(stream, "rotationalSearch", project.rotationalSearch, kRotationalSearchPrefix);
    Put(stream, "\t</autoStitchingOptions>\n");

    Put(stream, "\t<vantorLens>\n");
    Text(stream, "name", project.lensName, kChildIndent);
    Real(stream, "tilt", project.tilt, kChildIndent);
    Int(stream, "K2", DoubledK2(project.halfK2), kChildIndent);
    // The type has to stand before mfov, because the reader takes the upper limit for mfov from
    // the lens type it has set so far.
    Int(stream, "type", project.fisheye ? 1 : 0, kLensTypePrefix);
    // The record holds no angle, so the field of view is worked out from the focal length, the
    // film type and the fisheye setting.
    Real(stream, "mfov", ConvertLegacyFieldOfView(project.focalLength, project.filmType, project.fisheye), kChildIndent);
    Real(stream, "horizontalMisalignment", project.horizontalMisalignment, kChildIndent);
    Real(stream, "verticalMisalignment", project.verticalMisalignment, kChildIndent);
    Put(stream, "\t</vantorLens>\n");
}

// Writes flag elements for one image from its stored points. It keeps references only, so the
// stream and the image must outlive it. Images are tied together by their flag IDs: when two
// images write the same key and flag number, the reader adds both locations to one flag.
class CFlagWriter {
public:
    CFlagWriter(std::ostream& stream, const CLegacyImage& image) : m_stream(stream), m_image(image) {}

    void Flag(const CImageNumber& key, uint32_t flagNumber, uint32_t point)
    {
        // The index is checked: a point number of 24 or more makes at() throw std::out_of_range.
        const SLegacyPoint& at = m_image.points.at(point);
        Put(m_stream, "\t\t<flag><flagID>");
        WriteXmlText(m_stream, CFlagID(key, flagNumber).GetText());
        Put(m_stream, "</flagID><location>");
        PutReal(m_stream, at.x);
        Put(m_stream, ",");
        PutReal(m_stream, at.y);
        Put(m_stream, "</location></flag>\n");
    }
    // Five flags at the points p, q, p, q, p.
    void Junction(uint32_t number, uint32_t p, uint32_t q)
    {
        // The number names the join between two neighbours, not an image. Image 2 writes its far
        // side as number 2, and image 3 writes its near side as 3 - 1 = 2, so the five flags of
        // both meet.
        const CImageNumber key(EImageNumberKind::Number, 0, number);
        for (uint32_t i = 0; i < 5; ++i) Flag(key, i, i % 2 == 0 ? p : q);
    }

private:
    std::ostream& m_stream;
    const CLegacyImage& m_image;
};

CImageNumber NumberKey(uint32_t number) { return CImageNumber(EImageNumberKind::Number, 0, number); }

} // namespace

// For kinds 1 to 3 the vertical setting picks one of two types: kind 2 gives 1 when it is non-zero
// and 2 when it is zero. The other kinds ignore it. An unknown kind, such as the record's default
// 6, gives 0.
uint32_t ConvertLegacyProjectType(int32_t kind, int32_t vertical)
{
    switch (kind) {
    case 0: return 5;
    case 1: return vertical ? 6 : 7;
    case 2: return vertical ? 1 : 2;
    case 3: return vertical ? 3 : 4;
    case 4: return 9;
    case 5: return 7;
    default: return 0;
    }
}

// Setting 1 gives 1 for every kind. Setting 2 depends on the kind: 2 for a mosaic, 3 for a
// panorama and 0 otherwise. Any other setting gives 0.
int32_t ConvertLegacyNumberOfFlags(int32_t setting, int32_t kind)
{
    if (setting == 1) return 1;
    if (setting == 2) return kind == 0 ? 2 : kind == 1 ? 3 : 0;
    return 0;
}

void WriteLegacyImageXml(std::ostream& stream, const CLegacyProject& project, const CLegacyImage& image)
{
    const uint32_t n = image.number;
    // In a mosaic, number 203 is row 2 and column 3, which gives r = 2 and c = 2, since columns
    // count from 0 here.
    const uint32_t r = n / 100;
    const uint32_t c = n % 100 - 1; // unsigned: a column 0 wraps, as the comparisons expect
    // The last image marks the far edge of the grid: number 304 gives rowLast 3 and columnLast 3.
    const uint32_t last = project.images[static_cast<size_t>(project.imageCount) - 1]->number;
    const uint32_t rowLast = last / 100;
    const uint32_t columnLast = last % 100 - 1;

    const CImageNumber identifier = project.kind == kMosaic ? CImageNumber(EImageNumberKind::RowColumn, r, c)
                                                            : NumberKey(n - 1);
    Put(stream, "\t<image>\n");
    Text(stream, "imageNumber", identifier.GetText(), kChildIndent);
    Text(stream, "filename", image.fileName, kChildIndent);
    Int(stream, "originalWidth", image.width, kChildIndent);
    Int(stream, "originalHeight", image.height, kChildIndent);

    CFlagWriter flags(stream, image);
    switch (project.kind) {
    case kMosaic: {
        // Neighbouring images use mirrored rows of the table, so a shared grid corner has the same
        // point number in all of them. In a 2 by 2 mosaic the middle corner (1, 1) is point 3 of
        // all four images.
        const uint32_t* corner = kCorners[2 * (r % 2) + c % 2];
        const auto key = [](uint32_t row, uint32_t column) {
            return CImageNumber(EImageNumberKind::RowColumn, row, column);
        };
        // A corner is written only when another image touches it, so the four outer corners of the
        // grid get no flag. Image (0, 0) of a 2 by 2 mosaic writes (0, 1), (1, 0) and (1, 1) but
        // not (0, 0).
        if (c != 0 || r != 0) flags.Flag(key(r, c), 0, corner[0]);
        if (c < columnLast || r != 0) flags.Flag(key(r, c + 1), 0, corner[1]);
        if (c != 0 || r < rowLast) flags.Flag(key(r + 1, c), 0, corner[2]);
        if (c < columnLast || r < rowLast) flags.Flag(key(r + 1, c + 1), 0, corner[3]);
        break;
    }
    case kPanorama: {
        // Only the parity along the strip matters. With vertical 0, image 1 writes join 1 at
        // points 1 and 3, and image 2 finds the same points through table row 1. Otherwise table
        // rows 0 and 2 are used, and the join lies at points 2 and 3.
        const uint32_t b = c % 2;
        if (project.vertical == 0) {
            if (c > 0) flags.Junction(n - 1, kCorners[b][0], kCorners[b][2]);
            if (c < columnLast) flags.Junction(n, kCorners[b][1], kCorners[b][3]);
        } else {
            if (c > 0) flags.Junction(n - 1, kCorners[2 * b][0], kCorners[2 * b][1]);
            if (c < columnLast) flags.Junction(n, kCorners[2 * b][2], kCorners[2 * b][3]);
        }
        break;
    }
    case kLensWizardTwo: {
        const uint32_t p = image.pointCount;
        // The last point is written twice: 4 points give flags 0 to 4 at points 0, 1, 2, 3, 3.
        // With no points, p - 1 wraps to the largest value and one flag at point 0 remains.
        for (uint32_t i = 0; i <= p; ++i) flags.Flag(NumberKey(1), i, i <= p - 1 ? i : p - 1);
        break;
    }
    case kLensWizardThree: {
        // Points from 4 up tie images 1 and 2 under key 1, and points from 0 up tie images 2 and 3
        // under key 2. As above, the last point is repeated: 8 points give half = 4 and j = 0, 1,
        // 2, 3, 3.
        const uint32_t half = image.pointCount / 2u;
        for (uint32_t i = 0; i <= half; ++i) {
            const uint32_t j = i <= half - 1 ? i : half - 1;
            if (c == 0) {
                flags.Flag(NumberKey(n), i, 4 + j);
            } else if (c == 1) {
                flags.Flag(NumberKey(n - 1), i, 4 + j);
                flags.Flag(NumberKey(n), i, j);
            } else if (c == 2) {
                flags.Flag(NumberKey(n - 1), i, j);
            }
        }
        break;
    }
    case kBatchCropping:
        // The key is the image's own number, so these flags are not shared with differently
        // numbered images.
        for (uint32_t i = 0; i < 4; ++i) flags.Flag(NumberKey(n - 1), i, i);
        break;
    default: break;
    }
    Put(stream, "\t</image>\n");
}

void WriteLegacyProjectXml(std::ostream& stream, const CLegacyProject& project, CError& report)
{
    const int32_t kind = project.kind;
    const bool lensWizard = kind == kLensWizardTwo || kind == kLensWizardThree;
    Put(stream, kDeclaration);
    Put(stream, "<vantorProject>\n");
    // projectType must come first, because the reader creates the project from it and refuses
    // other elements before that.
    WriteXmlIntElementAlways(stream, "projectType", static_cast<int32_t>(ConvertLegacyProjectType(kind, project.vertical)),
                             kProjectTypePrefix, kLineEnd);
    Bool(stream, "timer", project.timer);
    if (project.timer) Text(stream, "startTime", FormatProjectTime(project.startTime));
    if (!lensWizard) {
        Bool(stream, "antiAliasing", project.antiAliasing);
        Bool(stream, "adjustColors", project.adjustColors);
        Bool(stream, "alignImages", project.alignImages);
    }
    // The mode itself is not written to the document; a value other than 3 leaves only this
    // warning.
    if (kind == kPanorama && project.panoramaMode != 3) report.AddWarning(kMessageLegacyPanoramaMode);
    Int(stream, "sourceImageRotation", project.rotation, kRotationPrefix);
    if (!lensWizard) {
        Int(stream, "numberOfFlagsToUse", ConvertLegacyNumberOfFlags(project.flagSetting, kind), kFlagsToUsePrefix);
        WriteXmlDoubleElementAlways(stream, "imageBlending", project.blending, kBlendingPrefix, kLineEnd);
    }
    // Directly under the root, these two are the size of the final image, not of a source image.
    Int(stream, "originalWidth", project.finalWidth, kFinalWidthPrefix);
    Int(stream, "originalHeight", project.finalHeight);
    WriteFinalPath(stream, project);
    // Batch cropping is written as locked whatever the record's own lockFlags says.
    if (kind == kBatchCropping) Bool(stream, "lockFlags", true, kLockFlagsPrefix);
    if (!lensWizard) WriteSearchOptionsAndLens(stream, project);
    for (const auto& image : project.images)
        if (image) WriteLegacyImageXml(stream, project, *image);
    Put(stream, "</vantorProject>\n");
    stream.flush();
}

} // namespace Vantor
