// The colour corrections of an image information: pairs measured once and kept in both images'
// maps, paths of neighbours toward a reference image, and chains of pair corrections along them.
#include "engine/project/Image.h"
#include "engine/project/ProjectBase.h"
#include "engine/render/colour/ColorCorrectionMeasurement.h"
#include "engine/render/crop/CropContext.h"
#include "engine/stitching/ExecutionContext.h"
#include "engine/stitching/ExecutionImageInfo.h"

#include <cstdlib>

namespace Vantor::Execution {

namespace {

CImageNumber GridNumber(uint32_t row, uint32_t column)
{
    return CImageNumber(EImageNumberKind::RowColumn, row, column);
}

// The row whose first entry lies in the grid row; null when none does.
const CImageRow* FindGridRow(const CContext& context, uint32_t gridRow)
{
    // Only the first entry is looked at, so all entries of a row are taken to lie in one grid row;
    // empty rows are skipped before front() is called.
    for (const auto& row : context.GetRows())
        if (!row->entries.empty() && row->entries.front()->GetImageNumber().GetRowIndex() == gridRow) return row.Get();
    return nullptr;
}

} // namespace

CSmartPtr<CColorCorrection> CImageInfo::GetPairColorCorrection(CImageInfo& neighbour, CContext& context,
                                                               bool& success)
{
    // Nothing had is no success: a chain must not run on through an image it cannot measure.
    success = false;
    if (!neighbour.GetBitmap(context) || context.GetProject().IsTerminated()) return nullptr;
    success = true;
    // A clone has the number of its source, so the pair of the two ends here with an identity and
    // is not measured.
    if (GetImageNumber() == neighbour.GetImageNumber()) return CreateColorCorrection(context.GetWorkingPixelKind());

    CorrectionMap& mine = GetCorrectionMap();
    // Corrections chained by ComputeColorCorrection are kept in this map as well, so a hit may be
    // one of them; it counts as a success like a measured pair.
    if (const auto found = mine.find(neighbour.GetImageNumber()); found != mine.end()) return found->second;

    CSmartPtr<CColorCorrection> a, b;
    // One measurement yields both directions, each kept under the other image's number. After a
    // failure neither is kept, so the pair is measured again when next asked for.
    if (Vantor::ComputeColorCorrection(context, *this, neighbour, a, b) && a && b) {
        neighbour.GetCorrectionMap()[GetImageNumber()] = b;
        mine[neighbour.GetImageNumber()] = a;
    } else {
        success = false;
    }
    return a;
}

std::vector<CImageInfo*> CImageInfo::GetPathToImage(CContext& context, const CImageNumber& reference)
{
    std::vector<CImageInfo*> path;
    const CImageNumber own = GetImageNumber();
    const int64_t row = own.GetRowIndex(), column = own.GetColumnIndex();
    const int64_t toRow = reference.GetRowIndex(), toColumn = reference.GetColumnIndex();
    const bool wrapping = context.GetProject().GetWrapping360();

    if (column != toColumn) {
        if (const CImageRow* gridRow = FindGridRow(context, uint32_t(row))) {
            const auto& entries = gridRow->entries;
            // The closing clone of a wrapping row is not part of a path.
            const int64_t n = int64_t(entries.size()) - (wrapping && entries.size() > 1 ? 1 : 0);
            const auto append = [&](int64_t c) {
                // Columns serve as indexes into the row's entries, so entry c must be column c; a
                // column the row does not have is left out.
                if (c >= 0 && c < n) path.push_back(entries[size_t(c)].Get());
            };
            const auto walk = [&](int64_t from, int64_t to) {
                const int64_t step = to < from ? -1 : 1;
                for (int64_t c = from;; c += step) {
                    append(c);
                    if (c == to) break;
                }
            };
            // With n = 8, going from column 1 to 7 is 6 steps directly, more than 4, so the path
            // is 1, 0, 7. Exactly half the row goes directly.
            if (wrapping && double(std::llabs(column - toColumn)) > double(n) * 0.5) {
                // The other way round, across the seam.
                if (toColumn < column) {
                    walk(column, n - 1);
                    walk(0, toColumn);
                } else {
                    walk(column, 0);
                    walk(n - 1, toColumn);
                }
            } else {
                walk(column, toColumn);
            }
        }
    }
    if (row != toRow) {
        const int64_t step = toRow < row ? -1 : 1;
        // Starts at this image's row again, so after a walk along the row the corner stands in the
        // path twice: (0,0) to (1,1) gives (0,0), (0,1), (0,1), (1,1). The doubled pair has equal
        // numbers and counts as an identity.
        for (int64_t r = row;; r += step) {
            if (CImageInfo* info = context.FindImageInfo(GridNumber(uint32_t(r), uint32_t(toColumn)), false))
                path.push_back(info);
            if (r == toRow) break;
        }
    }
    return path;
}

CSmartPtr<CColorCorrection> CImageInfo::ComputeColorCorrection(CContext& context, const CImageNumber& reference)
{
    CProject& project = context.GetProject();
    CImageInfo* target = context.FindImageInfo(reference, false);
    if (!target || !target->GetBitmap(context) || project.IsTerminated()) return nullptr;

    bool success = false;
    CSmartPtr<CColorCorrection> accumulated = GetPairColorCorrection(*target, context, success);
    if (accumulated && success) return accumulated;
    if (project.IsTerminated() || !accumulated) return nullptr;

    const std::vector<CImageInfo*> path = GetPathToImage(context, reference);
    // A path of two holds just the pair that has failed, so only a longer one offers a way round;
    // otherwise the failed attempt's correction is stored and returned.
    if (path.size() >= 3) {
        size_t i = 0;
        for (;;) {
            size_t j = i + 1;
            // Goes on while pairs with entry i succeed and stops at the first that does not: with
            // 1 and 2 reached from 0 but not 3, the link is 0 to 2 and the next starts at 2.
            for (; j < path.size(); ++j) {
                bool reached = false;
                path[i]->GetPairColorCorrection(*path[j], context, reached);
                if (!reached) break;
            }
            --j; // the furthest entry reached
            if (project.IsTerminated()) return nullptr;
            // Not even the next entry was reached: whatever was combined so far is replaced by an
            // identity.
            if (j == i) {
                // The working kind, as every correction the applier takes.
                accumulated = CreateColorCorrection(context.GetWorkingPixelKind());
                break;
            }
            bool reached = false;
            // This pair succeeded in the loop above, so it is not measured again. The first link
            // is combined with what the failed direct attempt returned.
            accumulated = CombineColorCorrections(accumulated.Get(),
                                                  path[i]->GetPairColorCorrection(*path[j], context, reached).Get());
            if (!accumulated) return nullptr;
            if (j + 1 >= path.size()) break;
            i = j;
        }
    }
    // Kept in this image's map only, with no reverse in the reference's; later requests get it
    // from GetPairColorCorrection without walking the path.
    GetCorrectionMap()[reference] = accumulated;
    return accumulated;
}

bool CImageInfo::HasBitmap(IColorCorrectionContext& context)
{
    auto* execution = dynamic_cast<CContext*>(&context);
    return execution && GetBitmap(*execution);
}

CPlacedBitmap CImageInfo::GetColorCorrectedImage(IColorCorrectionContext& context, IProgressNotifier* progress)
{
    auto* execution = dynamic_cast<CContext*>(&context);
    return execution ? GetColorCorrectedImage(*execution, progress) : CPlacedBitmap();
}

CDoublePoint CImageInfo::GetPositionCentre() const
{
    // Makes the same choice as GetImagePosition, which is not const and cannot be called here.
    return GetPlacementCentre(m_cloneSource ? m_ownPosition : m_image->GetPosition());
}

CSmartPtr<CColorCorrection> CImageInfo::ComputeColorCorrection(IColorCorrectionContext& context,
                                                                const CImageNumber& reference)
{
    auto* execution = dynamic_cast<CContext*>(&context);
    return execution ? ComputeColorCorrection(*execution, reference) : nullptr;
}

} // namespace Vantor::Execution
