/*
 * Chooses the output projection of a stitching project and refuses to run one whose images do not
 * fill a grid, row by row from (0,0).
 */
#include "engine/stitching/StitchingProject.h"

namespace Vantor {

CProjectStitching::CProjectStitching(uint32_t projectType, CApplication* application)
    : CProject(projectType, application)
{
}

CProjectStitching::~CProjectStitching() = default;

int32_t CProjectStitching::GetOutputProjection() const
{
    return GetPanoramaSubtype() == kSubtypeOneColumn ? kOutputVerticalEquirectangular : kOutputEquirectangular;
}

void CProjectStitching::CheckBeforeExecution(CError& report)
{
    const size_t errorsBefore = report.GetErrorCount();
    CProject::CheckBeforeExecution(report);
    // The grid is checked only when the base class added no error of its own.
    if (report.GetErrorCount() != errorsBefore) return;

    const int32_t count = GetImageCount();
    if (count == 0) return;
    // Image numbers compare with kinds 1 and 2 as one.
    if (!(GetImage(0)->GetImageNumber() == CImageNumber(0, 0))) {
        report.AddError(kMessageImagesNotInGridOrder);
        return;
    }
    uint32_t row = 0;
    for (int32_t i = 0; i + 1 < count; ++i) {
        const CImageNumber current = GetImage(i)->GetImageNumber();
        const CImageNumber next = GetImage(i + 1)->GetImageNumber();
        // Either the next column follows or a new row starts at column 0: (0,0), (0,1), (1,0)
        // passes.
        if (next == CImageNumber(current.GetRowIndex(), current.GetColumnIndex() + 1)) continue;
        ++row;
        if (next == CImageNumber(row, 0)) continue;
        report.AddError(kMessageImagesNotInGridOrder);
        return;
    }
    const CImageNumber last = GetLastImageNumber();
    // Those three images fail here, as the last number (1,0) asks for 2 * 1 = 2. The 64-bit
    // product cannot wrap for ordinary grids.
    if (uint64_t(count) != (uint64_t(last.GetRowIndex()) + 1) * (uint64_t(last.GetColumnIndex()) + 1))
        report.AddError(kMessageImageGridNotFilled);
}

} // namespace Vantor
