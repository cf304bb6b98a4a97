/*
 * Builds a project from the SAX events of a project document. Start tags are matched by depth and
 * parent, and values are applied at the end tags. The end of projectType creates the project, so
 * it has to come before every other element under the root. Each image element gathers its number,
 * file name, size and flag locations in members, and its end tag checks the size, inserts the
 * image and turns the flag positions over. A wrong root or a type that yields no project stops the
 * parse with an exception, while unknown elements only add warnings.
 */
#include "engine/documents/ProjectDocumentHandler.h"

#include "engine/bitmapio/BitmapFileInformation.h"
#include "engine/bitmapio/BitmapIO.h"
#include "engine/documents/ProjectFileReader.h"
#include "engine/foundation/ClassicLocale.h"
#include "engine/foundation/Messages.h"
#include "engine/project/Application.h"
#include "engine/project/AutoStitchOptions.h"
#include "engine/project/Flag.h"
#include "engine/project/FlagSet.h"
#include "engine/project/Image.h"
#include "engine/project/ProjectBase.h"
#include "engine/project/lens/Lens.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <stdlib.h>
#include <utility>

namespace Vantor {

namespace {

constexpr int32_t kImageSizeReplaced = 10038;
constexpr int32_t kUnknownElement = 10155;
constexpr int32_t kRestAfterNumber = 10156;
// Errors 10169 and 10170 do not stop the parse: the offending element is ignored and reading goes
// on.
constexpr int32_t kElementBeforeType = 10169;
constexpr int32_t kSecondType = 10170;
constexpr int32_t kWrongRootElement = 10171;
constexpr int32_t kImageNotFound = 10315;
// An image file that is there but gives no picture: "%1" the file, "%2" why.
constexpr int32_t kImageNotReadable = 10955;

// These constants also stand in the tables below, so a recognised element can be compared with
// them by pointer. A new element that is tested with == must use one shared constant in the same
// way.
constexpr const char* kRoot = "vantorProject";
constexpr const char* kUserCustomTags = "userCustomTags";
constexpr const char* kProjectType = "projectType";
constexpr const char* kOptions = "autoStitchingOptions";
constexpr const char* kLens = "vantorLens";
constexpr const char* kImage = "image";
constexpr const char* kFlag = "flag";

constexpr const char* kProjectElements[] = {
    kProjectType, "timer", "startTime", "antiAliasing", "adjustColors", "alignImages", "alignRowsHorizontally",
    "wrapping360", "workInternallyIn16Bits", "sharpenResultingImage", "autoCrop", "mainRow", "sourceImageRotation",
    "numberOfFlagsToUse", "imageBlending", "PreviewSize", "PreviewWidthOrHeight", "originalWidth", "originalHeight",
    "fullPathOfFinalImage", "fileSuffix", "lockFlags", "tiltRollOverwriteStockLens", "overwriteFirstImagePosition",
    "ProjectRoll", "ProjectTilt", "UseCorrectionLens", kOptions, kLens, kImage, kUserCustomTags,
};
constexpr const char* kOptionElements[] = {
    "resolution", "minimumHorizontalOverlap", "maximumHorizontalOverlap", "minimumVerticalOverlap",
    "maximumVerticalOverlap", "horizontalPerpendicularOverlap", "verticalPerpendicularOverlap", "rotationalSearch",
};
constexpr const char* kLensElements[] = {
    "name", "description", "tilt", "roll", "K1", "K2", "K3", "mfov", "type", "verticalMisalignment",
    "horizontalMisalignment", "distortionK1", "distortionK2", "distortionK3", "circleXCenter", "circleYCenter",
    "circleRadius",
};
// originalWidth and originalHeight also occur directly under the root, where they mean the final
// image. The depth and parent tell the two apart.
constexpr const char* kImageElements[] = {"imageNumber", "filename", "originalWidth", "originalHeight", kFlag};
constexpr const char* kFlagElements[] = {"flagID", "location"};

// Returns the table's own pointer, which outlives the parser's string and can be compared with the
// constants above, or null for an unknown name.
template <size_t N>
const char* Find(const char* const (&names)[N], const std::string& name)
{
    for (const char* candidate : names)
        if (name == candidate) return candidate;
    return nullptr;
}

bool Is(const char* element, const char* name) { return std::strcmp(element, name) == 0; }

// Image numbers and flag IDs must be read with the same kind, or the flags of a project with
// several rows would get wrong keys. The answer depends on the project, so it can be asked only
// once projectType has been applied.
EImageNumberKind NumberKind(const CProject& project)
{
    return project.GetPanoramaSubtype() == kSubtypeSeveralRows ? EImageNumberKind::RowColumn
                                                               : EImageNumberKind::Number;
}

// A path written on Windows ("C:\photos\a.jpg") in this system's form ("/photos/a.jpg"): the drive
// letter dropped, backslashes made slashes. Other paths are kept.
std::string MapWindowsPath(std::string path)
{
    // Only a single ASCII letter before the colon counts as a drive. "D:a\b.jpg" becomes the
    // relative path "a/b.jpg".
    const bool drive = path.size() >= 2 && path[1] == ':' &&
                       ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    if (!drive && path.find('\\') == std::string::npos) return path;
    if (drive) path.erase(0, 2);
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

[[noreturn]] void Stop(const std::string& text)
{
    throw SAX::basic_SAXParseException<char>(text, std::string(), std::string(), -1, -1);
}

} // namespace

ProjectDocumentHandler::ProjectDocumentHandler(CApplication& application, std::string path, CError& errors)
    : CXMLDocumentHandler(errors), m_application(application), m_path(std::move(path))
{
}

ProjectDocumentHandler::~ProjectDocumentHandler() = default;

CSmartPtr<IProject> ProjectDocumentHandler::GetResult() const { return m_result; }

// An empty element means true, so a bare tag switches a setting on. Otherwise the number is read
// with the limits 0 and 1. An element that is absent leaves the value CreateProject set.
bool ProjectDocumentHandler::GetBoolValue()
{
    if (*GetText() == '\0') return true;
    return GetIntValue(0, 1) != 0;
}

// The parent decides which table applies, so "tilt" is known inside vantorLens but not inside
// image. Below an unknown or refused element the parent is null, so its children are unknown too.
const char* ProjectDocumentHandler::RecogniseElement(const std::string& name, int32_t depth)
{
    switch (depth) {
    case 1: return Find(kProjectElements, name);
    case 2:
        if (m_parents[1] == kOptions) return Find(kOptionElements, name);
        if (m_parents[1] == kLens) return Find(kLensElements, name);
        if (m_parents[1] == kImage) return Find(kImageElements, name);
        return nullptr;
    case 3: return m_parents[2] == kFlag ? Find(kFlagElements, name) : nullptr;
    default: return nullptr;
    }
}

void ProjectDocumentHandler::startElement(const std::string& name, SAX::basic_AttributeList<char>* attributes)
{
    // Inside userCustomTags only the nesting is counted, and the base class sees none of these
    // elements.
    if (m_skipDepth > 0) {
        ++m_skipDepth;
        return;
    }
    CXMLDocumentHandler::startElement(name, attributes);
    const int32_t depth = GetDepth();
    if (depth == 0) {
        if (name != kRoot) {
            std::string text;
            LoadMessage(text, kWrongRootElement);
            Stop(text);
        }
        BeginElement(kRoot);
        return;
    }

    const char* element = RecogniseElement(name, depth);
    if (depth == 1 && element) {
        // The project exists only after the end tag of projectType, so anything else that comes
        // earlier is refused. Setting the element to null keeps it from being applied and makes
        // its children unknown.
        if (!m_project && element != kProjectType) {
            GetErrors().AddError(kElementBeforeType);
            element = nullptr;
        } else if (m_project && element == kProjectType) {
            // A second type would replace a project that is already partly filled, so it is
            // refused and the first one stays.
            GetErrors().AddError(kSecondType);
            element = nullptr;
        } else if (element == kUserCustomTags) {
            // The base has counted userCustomTags itself, so the count starts at 1 and its end tag
            // still goes to the base.
            m_skipDepth = 1;
        } else if (element == kImage) {
            // A new image starts with an empty list of locations, because EndImage turns over
            // whatever the list holds using this image's height.
            m_image = MakeCounted<CImage>(m_project);
            m_imageLocations.clear();
        }
    } else if (!element) {
        // A refused element has already got its error above and does not come here, so no element
        // is reported twice.
        GetErrors().AddWarningFormatted(kUnknownElement, name, m_path);
    }
    // Known elements reach no deeper than 3, so four entries are enough; deeper ones have been
    // reported as unknown.
    if (depth < 4) m_parents[depth] = element;
    BeginElement(element);
}

void ProjectDocumentHandler::endElement(const std::string& name)
{
    // Above 1 the end tag belongs to an element inside userCustomTags, which the base never
    // opened.
    if (m_skipDepth > 1) {
        --m_skipDepth;
        return;
    }
    m_skipDepth = 0;
    const int32_t depth = GetDepth();
    // Apply comes before the clean-up, while the element's text and its parents are still at hand.
    // The root, at depth 0, has no value to apply.
    if (const char* element = GetElementName(); element && depth >= 1) Apply(element, depth);
    if (depth >= 0 && depth < 4) m_parents[depth] = nullptr;
    CXMLDocumentHandler::endElement(name);
}

void ProjectDocumentHandler::Apply(const char* element, int32_t depth)
{
    if (depth == 1) {
        if (element == kProjectType) CreateProject();
        else if (m_project) ApplyProjectElement(element);
        return;
    }
    // Without a project there is nothing to set. This is the case inside an options, lens or image
    // element that came before projectType.
    if (!m_project) return;
    if (depth == 2 && m_parents[1] == kOptions) {
        CAutoStitchOptions* options = m_project->GetAutoStitchingOptions();
        // A project type without search options simply ignores these values.
        if (!options) return;
        // rotationalSearch is the one option read as a real number, so it is dealt with before the
        // shared integer read below.
        if (Is(element, "rotationalSearch")) {
            options->SetRotation(GetDoubleValue(-DBL_MAX, DBL_MAX));
            return;
        }
        const int32_t value = GetIntValue(INT_MIN, INT_MAX);
        if (Is(element, "resolution")) options->SetResolution(value);
        else if (Is(element, "minimumHorizontalOverlap")) options->SetHorizontalOverlapFrom(value);
        else if (Is(element, "maximumHorizontalOverlap")) options->SetHorizontalOverlapTo(value);
        else if (Is(element, "minimumVerticalOverlap")) options->SetVerticalOverlapFrom(value);
        else if (Is(element, "maximumVerticalOverlap")) options->SetVerticalOverlapTo(value);
        else if (Is(element, "horizontalPerpendicularOverlap")) options->SetHorizontalPerpendicularOverlap(value);
        else if (Is(element, "verticalPerpendicularOverlap")) options->SetVerticalPerpendicularOverlap(value);
    } else if (depth == 2 && m_parents[1] == kLens) {
        ApplyLensElement(element);
    } else if (m_image && (depth == 2 || depth == 3)) {
        ApplyImageElement(element);
    }
}

void ProjectDocumentHandler::CreateProject()
{
    const int32_t type = GetIntValue(INT_MIN, INT_MAX);
    // A report of its own catches the reasons for a failed creation. They go into the text of the
    // exception rather than straight into the caller's list.
    CError report;
    CSmartPtr<IProject> project = m_application.CreateProject(static_cast<uint32_t>(type), false, report);
    // The cast gives null both when no project came back and when it is of a class not derived
    // from CProject. Either way the parse cannot go on, as the other elements need m_project.
    auto* base = dynamic_cast<CProject*>(project.Get());
    if (!base) {
        std::string text = report.HasErrors() ? report.GetErrorText() : std::string("projectType");
        Stop(text);
    }
    m_result = project;
    m_project = base;
    base->SetProjectPath(m_path);
    // A document may leave out settings that are off, so these are cleared first, whatever a new
    // project starts with. A missing element then reads as false.
    base->SetTimer(false);
    base->SetAntiAliasing(false);
    base->SetAdjustColors(false);
    base->SetAlignImages(false);
    base->SetAlignRowsHorizontally(false);
    base->SetSharpenResultingImage(false);
    base->SetWrapping360(false);
    base->SetAutoCrop(false);
    base->SetLockFlags(false);
    base->SetTiltRollOverwriteStockLens(false);
    base->SetOverwriteFirstImagePosition(false);
}

// Applies a value directly under the root. Elements that are only containers match nothing here,
// except image, whose end tag starts EndImage.
void ProjectDocumentHandler::ApplyProjectElement(const char* element)
{
    CProject& p = *m_project;
    if (Is(element, "timer")) p.SetTimer(GetBoolValue());
    else if (Is(element, "startTime")) p.SetStartTime(ParseProjectTime(GetText()));
    else if (Is(element, "antiAliasing")) p.SetAntiAliasing(GetBoolValue());
    else if (Is(element, "adjustColors")) p.SetAdjustColors(GetBoolValue());
    else if (Is(element, "alignImages")) p.SetAlignImages(GetBoolValue());
    else if (Is(element, "alignRowsHorizontally")) p.SetAlignRowsHorizontally(GetBoolValue());
    else if (Is(element, "workInternallyIn16Bits")) p.SetWorkInternallyIn16Bits(GetBoolValue());
    else if (Is(element, "sharpenResultingImage")) p.SetSharpenResultingImage(GetBoolValue());
    else if (Is(element, "autoCrop")) p.SetAutoCrop(GetBoolValue());
    else if (Is(element, "lockFlags")) p.SetLockFlags(GetBoolValue());
    else if (Is(element, "tiltRollOverwriteStockLens")) p.SetTiltRollOverwriteStockLens(GetBoolValue());
    else if (Is(element, "overwriteFirstImagePosition")) p.SetOverwriteFirstImagePosition(GetBoolValue());
    else if (Is(element, "UseCorrectionLens")) p.SetUseCorrectionLens(GetBoolValue());
    else if (Is(element, "wrapping360")) p.SetWrapping360(GetBoolValue());
    else if (Is(element, "mainRow")) p.SetMainRow(GetIntValue(INT_MIN, INT_MAX));
    else if (Is(element, "sourceImageRotation")) p.SetSourceImageRotation(GetIntValue(INT_MIN, INT_MAX));
    else if (Is(element, "numberOfFlagsToUse")) p.SetNumberOfFlagsToUse(static_cast<uint32_t>(GetIntValue(INT_MIN, INT_MAX)));
    else if (Is(element, "imageBlending")) p.SetImageBlending(GetDoubleValue(-DBL_MAX, DBL_MAX));
    else if (Is(element, "PreviewSize")) {
        const int32_t code = GetIntValue(INT_MIN, INT_MAX);
        // Codes outside 0 to 5 fall back to 0, so 7 is stored as 0 and not as 5.
        p.SetPreviewSize(code >= 0 && code <= 5 ? code : 0);
    } else if (Is(element, "PreviewWidthOrHeight")) p.SetPreviewWidthOrHeight(GetIntValue(INT_MIN, INT_MAX));
    else if (Is(element, "originalWidth") || Is(element, "originalHeight")) {
        // Size and path of the final image may come in any order, so whichever comes first creates
        // the image.
        CImage& image = EnsureFinalImage();
        const int32_t value = GetIntValue(INT_MIN, INT_MAX);
        // Width and height arrive as separate elements, so each one keeps the other as it stands.
        const CIntPoint size = image.GetOriginalSize();
        if (Is(element, "originalWidth")) image.SetOriginalSize(value, size.y);
        else image.SetOriginalSize(size.x, value);
    } else if (Is(element, "fullPathOfFinalImage")) ResolveImageFileName(EnsureFinalImage(), false);
    else if (Is(element, "fileSuffix")) p.SetFileSuffix(GetText());
    else if (Is(element, "ProjectRoll")) p.SetProjectRoll(GetDoubleValue(-15, 15));
    else if (Is(element, "ProjectTilt")) p.SetProjectTilt(GetDoubleValue(-75, 75));
    else if (element == kImage) EndImage();
}

void ProjectDocumentHandler::ApplyLensElement(const char* element)
{
    CLens* lens = m_project->GetLens();
    // Project types without a lens skip the whole lens element without a message.
    if (!lens) return;
    CLensDistortion& distortion = lens->GetDistortion();
    CLensMisalignment& misalignment = lens->GetMisalignment();
    // Unlike in a stock lens file, the name in the document is always taken here.
    if (Is(element, "name")) lens->SetName(GetText());
    else if (Is(element, "description")) lens->SetDescription(GetText());
    else if (Is(element, "tilt")) lens->SetTilt(GetDoubleValue(-75, 75));
    else if (Is(element, "roll")) lens->SetRoll(GetDoubleValue(-15, 15));
    else if (Is(element, "K1")) distortion.SetK1(GetIntValue(-50, 50));
    else if (Is(element, "K2")) distortion.SetK2(GetIntValue(-50, 50));
    else if (Is(element, "K3")) distortion.SetK3(GetIntValue(-50, 50));
    else if (Is(element, "distortionK1")) distortion.SetK1(2 * GetIntValue(-25, 25));
    else if (Is(element, "distortionK2")) distortion.SetK2(2 * GetIntValue(-25, 25));
    else if (Is(element, "distortionK3")) distortion.SetK3(2 * GetIntValue(-25, 25));
    else if (Is(element, "mfov")) lens->SetFieldOfView(GetDoubleValue(1, lens->GetMaxFieldOfView()));
    else if (Is(element, "type")) lens->SetType(static_cast<ELensType>(GetIntValue(INT_MIN, INT_MAX)));
    else if (Is(element, "horizontalMisalignment")) misalignment.SetHorizontal(GetIntValue(-10, 10));
    else if (Is(element, "verticalMisalignment")) misalignment.SetVertical(GetIntValue(-10, 10));
    else if (Is(element, "circleXCenter")) lens->SetCircleXCenter(GetDoubleValue(0, 1));
    else if (Is(element, "circleYCenter")) lens->SetCircleYCenter(GetDoubleValue(0, 1));
    else if (Is(element, "circleRadius")) lens->SetClampedCircleRadius(GetDoubleValue(0, 0.5));
}

// Handles the children of image and of flag alike, since their names do not overlap. Everything
// goes into m_image or into members that wait for the end tag of the flag or the image.
void ProjectDocumentHandler::ApplyImageElement(const char* element)
{
    CImage& image = *m_image;
    if (Is(element, "imageNumber")) {
        CImageNumber number;
        // The text is read as row and column or as a single number, depending on the project type.
        number.Parse(NumberKind(*m_project), GetText());
        image.SetImageNumber(number);
    } else if (Is(element, "filename")) {
        ResolveImageFileName(image, true);
    } else if (Is(element, "originalWidth") || Is(element, "originalHeight")) {
        const int32_t value = GetIntValue(INT_MIN, INT_MAX);
        const CIntPoint size = image.GetOriginalSize();
        if (Is(element, "originalWidth")) image.SetOriginalSize(value, size.y);
        else image.SetOriginalSize(size.x, value);
    } else if (Is(element, "flagID")) {
        // The key is only kept here. The flag is looked up at the end tag of flag, so flagID and
        // location may come in either order.
        m_flagKey.Parse(NumberKind(*m_project), GetText());
    } else if (Is(element, "location")) {
        ReadLocation();
    } else if (element == kFlag) {
        CFlagSet& flags = m_project->GetFlags();
        // Images that name the same ID share one flag: the first creates it and the later ones add
        // their locations to it.
        CFlag* flag = flags.FindFlag(m_flagKey);
        if (!flag) flag = flags.GetOrAddFlag(m_flagKey);
        // The y stored here still counts from the bottom. The final height is not known before the
        // end of the image, so the location is remembered for EndImage to turn over.
        if (flag) m_imageLocations.emplace_back(flag->AddLocation(image.GetSerialNumber(), {m_x, m_y}));
    }
}

void ProjectDocumentHandler::ReadLocation()
{
    // "x,y" as "%lf,%lf" would scan it, but in the "C" locale and without NaN or infinities.
    const char* text = GetText();
    // The two passes of the loop fill x and then y. "12.5,30" sets 12.5 and 30, while "12.5" alone
    // sets x and leaves y as it was.
    double* const parts[] = {&m_x, &m_y};
    for (double* part : parts) {
        if (part == &m_y) {
            // The comma must follow the first number directly; anything else, even a space, ends
            // the reading.
            if (*text != ',') break;
            ++text;
        }
        char* end = nullptr;
        // A fixed locale keeps the point as the decimal sign. With a locale that uses a comma,
        // "12,30" could be read as one number.
        const double value = strtod_l(text, &end, ClassicLocale());
        // No progress means there was no number here, and the coordinate keeps its value.
        if (end == text) break;
        // strtod also accepts "inf" and "nan" and turns 1e999 into infinity. Such a value is
        // reported and not stored, but reading goes on with the next part.
        if (std::isfinite(value)) *part = value;
        else GetErrors().AddWarningFormatted(kRestAfterNumber, text, GetElementName());
        text = end;
    }
}

// Returns the project's preview image, which stands for the final image, and creates it on first
// use. A document that says nothing about the final image therefore does not create one here.
CImage& ProjectDocumentHandler::EnsureFinalImage()
{
    if (CImage* image = m_project->GetExistingPreviewImage()) return *image;
    return *m_project->CreatePreviewImage();
}

// Tries the path as given and then the same file name beside the project. For a project
// "/p/trip.xml", the name "C:\photos\a.jpg" is looked for as "/photos/a.jpg" and then as
// "/p/a.jpg". If neither gives a picture, the image keeps the first path. The final image is
// resolved without warnings, since it need not have been made yet.
void ProjectDocumentHandler::ResolveImageFileName(CImage& image, bool warn)
{
    // The original spelling is kept for the message, so the user sees the name as it stands in the
    // document.
    const std::string text = GetText();
    const std::string mapped = MapWindowsPath(text);
    image.SetFileName(mapped);
    // A width of 0 means that the file gave no picture.
    if (image.GetFileInformation().width != 0) return;
    const size_t folderEnd = m_path.find_last_of('/');
    // The slash stays on the folder. A project path without one gives an empty folder, and the
    // file name is then tried relative to the current directory.
    const std::string folder = folderEnd == std::string::npos ? std::string() : m_path.substr(0, folderEnd + 1);
    const size_t nameStart = mapped.find_last_of('/');
    const std::string candidate = folder + (nameStart == std::string::npos ? mapped : mapped.substr(nameStart + 1));
    CBitmapFileInformation information;
    if (BitmapIO::TryGetFileInformation(candidate, information) && information.width != 0) {
        // Finding a file beside the project (a relative name, a moved folder) is no change the
        // user made: the project opens unmodified.
        image.SetFileName(candidate);
    } else if (warn) {
        // "Not found" only for a file that is in neither place; one that is there says why it
        // gives no picture.
        std::error_code error;
        // The error code overload of exists reports trouble, such as a folder that may not be
        // searched, as "not there" instead of throwing.
        const std::string present = std::filesystem::exists(mapped, error)      ? mapped
                                    : std::filesystem::exists(candidate, error) ? candidate
                                                                                : std::string();
        if (present.empty()) GetErrors().AddWarningFormatted(kImageNotFound, text);
        else GetErrors().AddWarningFormatted(kImageNotReadable, present, BitmapIO::GetFileInformationFailure(present));
    }
}

void ProjectDocumentHandler::EndImage()
{
    // Moving the image out empties m_image, so nothing after this end tag can be applied to it.
    // The local pointer keeps it alive to the end, even if the grid does not take it.
    CSmartPtr<CImage> image = std::move(m_image);
    const CBitmapFileInformation information = image->GetFileInformation();
    // A file that gives no picture was reported by its name; its image keeps the stored size, so
    // its flags stay in place until the user points it at its file again.
    if (information.width != 0 && !information.HasResolution(image->GetOriginalSize())) {
        // The real size of the file wins over the stored one. It must be set before the height is
        // read below, or the flags would be turned over with the old height.
        image->SetOriginalSize(information.width, information.height);
        GetErrors().AddWarningFormatted(kImageSizeReplaced,
                                        std::string(image->GetImageNumber().GetText(CImageNumber::kShortText)));
        // The project now differs from its file, so it is marked as changed.
        m_project->SetModifiedWhileLoading(true);
    }
    // An image the grid cannot take is dropped with a warning; its flag locations go with the flag
    // check.
    if (!m_project->InsertImage(image.Get()))
        GetErrors().AddWarningFormatted(kMessageImageGridFull, std::string(image->GetImageNumber().GetText()));

    // The file counts y from the bottom.
    const double height = image->GetRotatedSize().y;
    for (const CSmartPtr<CFlagLocation>& location : m_imageLocations)
        location->SetPosition({location->GetX(), height - location->GetY()}, location->GetState());
    // The list gives up its references here; the flags keep their own locations.
    m_imageLocations.clear();
}

} // namespace Vantor
