// The project document: its elements, their order, write rules and comment prefixes.
#include "engine/documents/DefaultNumberFormat.h"
#include "engine/documents/ProjectFile.h"
#include "engine/documents/ProjectXmlPrefixes.h"
#include "engine/foundation/xml/XmlElementWriters.h"
#include "engine/foundation/xml/XmlText.h"
#include "engine/project/AutoStitchOptions.h"
#include "engine/project/Image.h"
#include "engine/project/ProjectBase.h"
#include "engine/project/ProjectType.h"
#include "engine/project/lens/Lens.h"

#include <charconv>
#include <ctime>
#include <ios>
#include <ostream>
#include <system_error>

namespace Vantor {

namespace {

using namespace ProjectXmlPrefixes;

// The encoding named here is a promise about the bytes of the texts that follow. Changing either
// without the other makes a reader decode characters outside ASCII wrongly.
constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>\n";
constexpr std::string_view kRoot = "vantorProject";
constexpr std::string_view kLineEnd = "\n";
constexpr std::string_view kRootIndent = "\t";
constexpr std::string_view kChildIndent = "\t\t";

// The literal carries its own indents and line ends, so it goes out through Put as it stands.
// WriteProjectXml places it between the options and the images.
constexpr std::string_view kUserCustomTags =
    "\t<!-- Place all your custom tags inside the \"userCustomTags\" tag, Quilvant will ignore them -->\n"
    "\t<userCustomTags>\n"
    "\t</userCustomTags>\n";

using Documents::CDefaultNumberFormat;
using Documents::Put;

// "%g" in the "C" locale.
void PutReal(std::ostream& stream, double value)
{
    // Six significant digits need at most 13 characters, as in -1.23457e-308, so the conversion
    // fits. For example, 1234567 becomes 1.23457e+06.
    char digits[32];
    const auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 6);
    // std::to_chars adds no terminator, so the length comes from the returned pointer. The
    // unformatted write also ignores any width or precision set on the stream.
    if (result.ec == std::errc()) stream.write(digits, result.ptr - digits);
}

// The name is written without escaping and must already be a valid XML name. Each call needs a
// CloseElement with the same indent and name, since nothing tracks the open elements.
void OpenElement(std::ostream& stream, std::string_view indent, std::string_view name)
{
    Put(stream, indent);
    Put(stream, "<");
    Put(stream, name);
    Put(stream, ">\n");
}

void CloseElement(std::ostream& stream, std::string_view indent, std::string_view name)
{
    Put(stream, indent);
    Put(stream, "</");
    Put(stream, name);
    Put(stream, ">\n");
}

// The write rules: Bool true, Int/Unsigned/Real non-zero, Text non-empty.
class CElementWriter {
public:
    // Holds only a reference, so the stream must outlive the writer. With no other state, several
    // writers can take turns on one stream, as the nested Write functions here do.
    explicit CElementWriter(std::ostream& stream) : m_stream(stream) {}

    // The prefix is put before the element and replaces the default indent, so a prefix constant
    // passed here has to bring its own indentation.
    void Bool(std::string_view name, bool value, std::string_view prefix = kRootIndent)
    {
        WriteXmlBoolElement(m_stream, name, value, prefix, kLineEnd);
    }
    void Int(std::string_view name, int32_t value, std::string_view prefix = kRootIndent)
    {
        WriteXmlIntElement(m_stream, name, value, prefix, kLineEnd);
    }
    // Writes zero as well, so that a stored 0 can be told from an element that was left out.
    void IntAlways(std::string_view name, int32_t value, std::string_view prefix = kRootIndent)
    {
        WriteXmlIntElementAlways(m_stream, name, value, prefix, kLineEnd);
    }
    // The 32-bit value as an unsigned decimal.
    void Unsigned(std::string_view name, uint32_t value, std::string_view prefix = kRootIndent)
    {
        WriteXmlUnsignedElement(m_stream, name, value, prefix, kLineEnd);
    }
    void Real(std::string_view name, double value, std::string_view prefix = kRootIndent)
    {
        WriteXmlDoubleElement(m_stream, name, value, prefix, kLineEnd);
    }
    void RealAlways(std::string_view name, double value, std::string_view prefix = kRootIndent)
    {
        WriteXmlDoubleElementAlways(m_stream, name, value, prefix, kLineEnd);
    }
    // Passing c_str() means that a text with an embedded null character ends there in the file.
    void Text(std::string_view name, const std::string& text, std::string_view prefix = kRootIndent)
    {
        WriteXmlElement(m_stream, name, text.c_str(), prefix, kLineEnd);
    }

private:
    std::ostream& m_stream;
};

// The four overlap limits follow the non-zero rule, so a limit of 0 leaves no element. The
// perpendicular overlaps and the rotational search are written even at 0.
void WriteAutoStitchingOptions(std::ostream& stream, const CAutoStitchOptions& options)
{
    CElementWriter out(stream);
    OpenElement(stream, kRootIndent, "autoStitchingOptions");
    out.Int("resolution", options.GetResolution(), kChildIndent);
    out.Int("minimumHorizontalOverlap", options.GetHorizontalOverlapFrom(), kMinimumHorizontalPrefix);
    out.Int("maximumHorizontalOverlap", options.GetHorizontalOverlapTo(), kMaximumHorizontalPrefix);
    out.Int("minimumVerticalOverlap", options.GetVerticalOverlapFrom(), kMinimumVerticalPrefix);
    out.Int("maximumVerticalOverlap", options.GetVerticalOverlapTo(), kMaximumVerticalPrefix);
    out.IntAlways("horizontalPerpendicularOverlap", options.GetHorizontalPerpendicularOverlap(),
                  kHorizontalPerpendicularPrefix);
    out.IntAlways("verticalPerpendicularOverlap", options.GetVerticalPerpendicularOverlap(),
                  kVerticalPerpendicularPrefix);
    out.RealAlways("rotationalSearch", options.GetRotation(), kRotationalSearchPrefix);
    CloseElement(stream, kRootIndent, "autoStitchingOptions");
}

// A null pointer means the project has no such options, and then the whole block is absent rather
// than empty.
void WriteOptionalAutoStitchingOptions(std::ostream& stream, const CProject& project)
{
    if (const CAutoStitchOptions* options = project.GetAutoStitchingOptions())
        WriteAutoStitchingOptions(stream, *options);
}

// Selects between two shapes of the same vantorLens element. Panorama adds the type, tilt, roll
// and field of view, and the image circle for a circular fisheye; Mosaic keeps to the names,
// distortion and misalignment.
enum class ELensForm { Panorama, Mosaic };

void WriteLens(std::ostream& stream, const CLens& lens, ELensForm form)
{
    CElementWriter out(stream);
    const CLensDistortion& distortion = lens.GetDistortion();
    const CLensMisalignment& misalignment = lens.GetMisalignment();
    OpenElement(stream, kRootIndent, "vantorLens");
    out.Text("name", lens.GetName(), kChildIndent);
    out.Text("description", lens.GetDescription(), kChildIndent);
    if (form == ELensForm::Panorama) {
        out.Int("type", static_cast<int32_t>(lens.GetType()), kLensTypePrefix);
        out.Real("tilt", lens.GetTilt().Get(), kChildIndent);
        out.Real("roll", lens.GetRoll().Get(), kChildIndent);
    }
    out.Int("K1", distortion.GetK1(), kChildIndent);
    out.Int("K2", distortion.GetK2(), kChildIndent);
    out.Int("K3", distortion.GetK3(), kChildIndent);
    // Tested apart from the block above because mfov has its place between K3 and the
    // misalignments. Merging the two tests would change the element order.
    if (form == ELensForm::Panorama) out.Real("mfov", lens.GetFieldOfView(), kChildIndent);
    out.Int("horizontalMisalignment", misalignment.GetHorizontal(), kChildIndent);
    out.Int("verticalMisalignment", misalignment.GetVertical(), kChildIndent);
    // The circle values are written only for a circular fisheye. For another lens type they are
    // dropped from the file even if the lens holds some.
    if (form == ELensForm::Panorama && lens.GetType() == ELensType::CircularFisheye) {
        out.Real("circleXCenter", lens.GetCircleCentre().x, kChildIndent);
        out.Real("circleYCenter", lens.GetCircleCentre().y, kChildIndent);
        out.Real("circleRadius", lens.GetCircleRadius(), kChildIndent);
    }
    CloseElement(stream, kRootIndent, "vantorLens");
}

// The run of elements that mosaics and panoramas share. The lens wizard and batch cropping write
// sourceImageRotation themselves because they have no flag count or blending here.
void WriteRotationFlagsAndBlending(CElementWriter& out, const CProject& project)
{
    out.Int("sourceImageRotation", project.GetSourceImageRotation(), kRotationPrefix);
    out.Unsigned("numberOfFlagsToUse", project.GetNumberOfFlagsToUse(), kFlagsToUsePrefix);
    out.RealAlways("imageBlending", project.GetImageBlending(), kBlendingPrefix);
}

void WritePreviewSize(CElementWriter& out, const CProject& project)
{
    out.Int("PreviewSize", project.GetPreviewSize(), kPreviewSizePrefix);
    // The cast keeps the 32 bits, so a negative value would appear as a large decimal: -1 as
    // 4294967295. Zero leaves the element out.
    out.Unsigned("PreviewWidthOrHeight", static_cast<uint32_t>(project.GetPreviewWidthOrHeight()));
}

void WriteLensWizardOptions(std::ostream& stream, const CProject& project)
{
    CElementWriter out(stream);
    out.Int("sourceImageRotation", project.GetSourceImageRotation(), kRotationPrefix);
    WritePreviewSize(out, project);
    WriteFinalImageXml(stream, project);
}

// The order of the calls is the order of the elements in the file. It differs from the panorama's:
// here the preview size comes before the final image, there it comes later.
void WriteMosaicOptions(std::ostream& stream, const CProject& project)
{
    CElementWriter out(stream);
    out.Bool("antiAliasing", project.GetAntiAliasing());
    out.Bool("adjustColors", project.GetAdjustColors());
    out.Bool("alignImages", project.GetAlignImages());
    out.Bool("alignRowsHorizontally", project.GetAlignRowsHorizontally());
    out.Bool("autoCrop", project.GetAutoCrop());
    WriteRotationFlagsAndBlending(out, project);
    WritePreviewSize(out, project);
    WriteFinalImageXml(stream, project);
    out.Bool("UseCorrectionLens", project.GetUseCorrectionLens(), kChildIndent);
    WriteOptionalAutoStitchingOptions(stream, project);
    // A lens that is set but switched off is not saved. As Bool writes only true, a file without
    // UseCorrectionLens also has no vantorLens.
    if (project.GetUseCorrectionLens())
        if (const CLens* lens = project.GetLens()) WriteLens(stream, *lens, ELensForm::Mosaic);
}

void WritePanoramaOptions(std::ostream& stream, const CProject& project)
{
    CElementWriter out(stream);
    out.Bool("antiAliasing", project.GetAntiAliasing());
    out.Bool("adjustColors", project.GetAdjustColors());
    out.Bool("alignRowsHorizontally", project.GetAlignRowsHorizontally());
    out.Bool("wrapping360", project.GetWrapping360());
    out.Bool("workInternallyIn16Bits", project.GetWorkInternallyIn16Bits());
    out.Bool("sharpenResultingImage", project.GetSharpenResultingImage());
    out.Bool("autoCrop", project.GetAutoCrop());
    // Written as unsigned like the preview width or height, so row 0 produces no element.
    out.Unsigned("mainRow", static_cast<uint32_t>(project.GetMainRow()));
    WriteRotationFlagsAndBlending(out, project);
    WriteFinalImageXml(stream, project);
    out.Bool("tiltRollOverwriteStockLens", project.GetTiltRollOverwriteStockLens(), kTiltRollOverwritePrefix);
    out.Bool("overwriteFirstImagePosition", project.GetOverwriteFirstImagePosition(), kOverwriteFirstPositionPrefix);
    out.Real("ProjectRoll", project.GetProjectRoll());
    out.Real("ProjectTilt", project.GetProjectTilt());
    WritePreviewSize(out, project);
    WriteOptionalAutoStitchingOptions(stream, project);
    // Unlike in a mosaic, no switch is consulted: a panorama saves its lens whenever it has one.
    if (const CLens* lens = project.GetLens()) WriteLens(stream, *lens, ELensForm::Panorama);
}

// Batch cropping stores neither preview size, final image, stitching options nor lens.
void WriteBatchCroppingOptions(std::ostream& stream, const CProject& project)
{
    CElementWriter out(stream);
    out.Bool("antiAliasing", project.GetAntiAliasing());
    out.Int("sourceImageRotation", project.GetSourceImageRotation(), kRotationPrefix);
    out.Text("fileSuffix", project.GetFileSuffix());
    out.Bool("lockFlags", project.GetLockFlags(), kLockFlagsPrefix);
}

// Both pointers of the entry must be set; WriteImageXml checks them before the call. The whole
// flag goes on one line, with x and y separated by a comma.
void WriteFlagLine(std::ostream& stream, const CFlagLocationRef& entry, double height)
{
    Put(stream, "\t\t<flag><flagID>");
    // The key is variable text, so it goes through WriteXmlText, while the fixed markup around it
    // is put out directly.
    WriteXmlText(stream, entry.flag->GetKey().GetText());
    Put(stream, "</flagID><location>");
    PutReal(stream, entry.location->GetX());
    Put(stream, ",");
    // Turns the distance from the top into one from the bottom: with a height of 3000, a y of 1000
    // is written as 2000.
    PutReal(stream, height - entry.location->GetY());
    Put(stream, "</location></flag>\n");
}

} // namespace

// Gives local time without a zone, so the same instant reads differently on machines in different
// zones. On failure the result is empty, and the Text rule then omits startTime.
std::string FormatProjectTime(int64_t time)
{
    const std::time_t seconds = static_cast<std::time_t>(time);
    std::tm local{};
    // The comparison catches a time_t too narrow for the 64-bit value. localtime_r fails on a year
    // it cannot represent, and it fills the caller's struct instead of a shared buffer.
    if (static_cast<int64_t>(seconds) != time || !::localtime_r(&seconds, &local)) return {};
    char text[256];
    const size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return std::string(text, length);
}

void WriteFinalImageXml(std::ostream& stream, const CProject& project)
{
    // Without an existing preview image there is nothing to describe, and none of the three
    // elements is written.
    const CImage* finalImage = project.GetExistingPreviewImage();
    if (!finalImage) return;
    CElementWriter out(stream);
    const CIntPoint size = finalImage->GetOriginalSize();
    out.Int("originalWidth", size.x, kFinalWidthPrefix);
    out.Int("originalHeight", size.y);
    out.Text("fullPathOfFinalImage", finalImage->GetFilePath());
}

void WriteImageXml(const CImage& image, std::ostream& stream)
{
    CElementWriter out(stream);
    OpenElement(stream, kRootIndent, "image");
    out.Text("imageNumber", image.GetImageNumber().GetText(), kChildIndent);
    out.Text("filename", image.GetFilePath(), kChildIndent);
    // The file stores the size before rotation, while the flags below are measured against the
    // rotated height. For an original of 4000 by 3000 whose rotated size is 3000 by 4000, y 1000
    // is written as 3000.
    const CIntPoint size = image.GetOriginalSize();
    out.Int("originalWidth", size.x, kChildIndent);
    out.Int("originalHeight", size.y, kChildIndent);
    // Flags count y from the image's bottom edge in the file.
    const double height = image.GetRotatedSize().y;
    FlagLocationList locations;
    image.GetFlagLocations(locations);
    for (const CFlagLocationRef& entry : locations)
        if (entry.location && entry.flag) WriteFlagLine(stream, entry, height);
    CloseElement(stream, kRootIndent, "image");
}

// Writes the whole document and checks for failure once at the end. The name serves only the error
// message. On false, part of the document may already have reached the stream.
bool WriteProjectXml(std::ostream& stream, const CProject& project, std::string_view name, CError& error)
{
    // Declared first so that it lives until the function returns and spans every write below.
    const CDefaultNumberFormat format(stream);
    CElementWriter out(stream);
    const uint32_t type = project.GetProjectType();

    Put(stream, kDeclaration);
    OpenElement(stream, "", kRoot);
    // The type is written even when it is 0, because the choice of option elements below depends
    // on it.
    out.IntAlways("projectType", static_cast<int32_t>(type), kProjectTypePrefix);
    out.Bool("timer", project.GetTimer());
    out.Text("startTime", FormatProjectTime(project.GetStartTime()));

    // Only the options depend on the family. A type without one still gets the common elements,
    // the custom tags and its images.
    switch (GetProjectFamily(type)) {
    case kFamilyLensWizard: WriteLensWizardOptions(stream, project); break;
    case kFamilyMosaic: WriteMosaicOptions(stream, project); break;
    case kFamilyPanorama: WritePanoramaOptions(stream, project); break;
    case kFamilyBatchCropping: WriteBatchCroppingOptions(stream, project); break;
    default: break; // a type outside 1 to 9 has no options
    }

    Put(stream, kUserCustomTags);
    // Empty image slots are skipped without leaving a trace in the file.
    for (int32_t i = 0; i < project.GetImageCount(); ++i)
        if (const CImage* image = project.GetImage(i)) WriteImageXml(*image, stream);
    CloseElement(stream, "", kRoot);

    // Flushing comes before the test because buffered output may fail only when it is handed on,
    // for instance on a full disk. Stream errors persist, so this one test also covers the earlier
    // writes.
    stream.flush();
    if (!stream) {
        error.AddErrorFormatted(kMessageProjectNotWritten, std::string(name));
        return false;
    }
    return true;
}

} // namespace Vantor
