// The checks of CProject before a run, and the base check of flag locations.
#include "engine/project/ProjectBase.h"

#include "engine/bitmapio/BitmapIO.h"
#include "engine/project/ProjectType.h"

namespace Vantor {

namespace {

constexpr int32_t kMessageNoImages = 10027;
constexpr int32_t kMessageCannotWrap = 10061;
constexpr int32_t kMessageNoBitsPerPixel = 10096;
// The text of 10096: "%1" the image, "%2" its file, "%3" why the file could not be read.
constexpr int32_t kMessageImageUnreadable = 10953;
constexpr int32_t kMessageImagesDiffer = 10028;
// Warning: "%1" the flag, "%2" the image.
constexpr int32_t kMessageFlagMovedInside = 10221;

// Images along the wrapped direction, or 0 for a type that cannot wrap.
uint32_t WrappedImageCount(CProject& project)
{
    switch (project.GetProjectType()) {
    case PT_PANORAMA_STITCHING_1_COL: return project.GetRowCount();
    case PT_PANORAMA_STITCHING_1_ROW:
    case PT_PANORAMA_STITCHING_N_ROWS: return project.GetColumnCount();
    default: return 0;
    }
}

// x < 0 goes to size / 8, then x > size to 7 size / 8 (integer divisions); the border stays.
double MovedInside(double x, int32_t size)
{
    if (x < 0) x = size / 8;
    if (x > size) x = 7 * int64_t{size} / 8;
    return x;
}

// 10096, naming the image, its file and why the file gives no picture.
void AddUnreadableImage(CError& report, CImage& image)
{
    const std::string path = image.GetFilePath();
    report.AddErrorText(kMessageNoBitsPerPixel, CMessageText(kMessageImageUnreadable, image.GetImageNumber().GetText(),
                                                             path, BitmapIO::GetFileInformationFailure(path))
                                                    .GetString());
}

} // namespace

void CProject::Validate(CError& report)
{
    const size_t errors = report.GetErrorCount();
    CheckBeforeExecution(report);
    if (report.GetErrorCount() == errors) CheckFlagsNoReport(kCheckFlagsDefault);
}

void CProject::CheckBeforeExecution(CError& report)
{
    if (m_images.empty()) report.AddError(kMessageNoImages);
    if (GetWrapping360()) {
        if (WrappedImageCount(*this) < 3) report.AddError(kMessageCannotWrap);
        return;
    }
    if (m_images.size() < 2) return;
    const CBitmapFileInformation first = m_images.front()->GetFileInformation();
    if (first.bitsPerPixel == 0) {
        AddUnreadableImage(report, *m_images.front());
        return;
    }
    for (size_t i = 1; i < m_images.size(); ++i) {
        const CBitmapFileInformation information = m_images[i]->GetFileInformation();
        if (information.bitsPerPixel == 0) {
            AddUnreadableImage(report, *m_images[i]);
            return;
        }
        if (information.bitsPerPixel != first.bitsPerPixel || information.grey != first.grey) {
            report.AddError(kMessageImagesDiffer);
            return;
        }
    }
}

bool CProject::CheckImageFlagLocations(int32_t, CError& report, CImage& image)
{
    const CIntPoint size = image.GetRotatedSize();
    // Without a known size every location would collapse onto one point.
    if (size.x <= 0 || size.y <= 0) return true;
    FlagLocationList locations;
    image.GetFlagLocations(locations);
    for (const CFlagLocationRef& ref : locations) {
        CFlagLocation& location = *ref.location;
        const CDoublePoint moved{MovedInside(location.GetX(), size.x), MovedInside(location.GetY(), size.y)};
        if (moved.x == location.GetX() && moved.y == location.GetY()) continue;
        location.SetPosition(moved, 0);
        report.AddWarningFormatted(kMessageFlagMovedInside, ref.flag->GetKey().GetText(),
                                   image.GetImageNumber().GetText());
    }
    return true;
}

} // namespace Vantor
