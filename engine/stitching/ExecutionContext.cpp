#include "engine/stitching/ExecutionContext.h"

#include "engine/foundation/Error.h"
#include "engine/foundation/ParallelFor.h"
#include "engine/project/Application.h"
#include "engine/project/ApplicationConfiguration.h"
#include "engine/project/Image.h"
#include "engine/project/ProjectBase.h"
#include "engine/project/ProjectType.h"
#include "engine/project/lens/Lens.h"
#include "engine/project/warps/Warp.h"
#include "engine/stitching/ExecutionImageInfo.h"

#include <algorithm>
#include <cmath>

namespace Vantor::Execution {

namespace {

// Of the largest image diagonal, the radius of the colour correction.
constexpr double kCorrectionRadiusFactor = 0.9;

// The project's effective lens when it applies one (none for a mosaic without distortion), else a
// lens with the defaults for the width of the first image, which the equirectangular warps then use.
CSmartPtr<CLens> RunLens(CProject& project)
{
    if (project.GetUseCorrectionLens()) return CSmartPtr<CLens>(project.GetEffectiveLens());
    auto lens = MakeCounted<CLens>();
    if (project.GetImageCount() > 0 && project.GetImage(0))
        lens->SetImageWidth(uint32_t(std::max(0, project.GetImage(0)->GetRotatedSize().x)));
    return lens;
}

// Kinds 1 and 2 of image numbers count as one.
bool SameNumber(const CImageNumber& a, const CImageNumber& b)
{
    const auto kind = [](EImageNumberKind k) { return k == EImageNumberKind(1) ? EImageNumberKind(2) : k; };
    return a.GetRowIndex() == b.GetRowIndex() && a.GetColumnIndex() == b.GetColumnIndex() &&
           kind(a.GetKind()) == kind(b.GetKind());
}

} // namespace

CContext::CContext(CProject& project, CError& errors, CProgressNotifier* progress, bool preview)
    : m_errors(&errors), m_lens(RunLens(project)), m_effectiveRoll(project.GetEffectiveRoll()),
      m_effectiveTilt(project.GetEffectiveTilt()), m_progress(progress), m_project(&project),
      m_application(&project.GetApplication()), m_tileMemory(m_application->GetTileMemoryManager()),
      m_warp(CreateWarp(project, errors, m_lens.Get())), m_preview(preview)
{
}

CContext::~CContext() = default;

void CContext::LoadBitmaps()
{
    std::vector<CImage*> images;
    for (const auto& row : m_rows)
        for (const auto& entry : row->entries)
            if (!entry->IsClone() && std::find(images.begin(), images.end(), &entry->GetImage()) == images.end())
                images.push_back(&entry->GetImage());
    ParallelFor(images.size(), [&](size_t item, size_t) {
        if (m_project->IsTerminated()) return;
        CError ignored; // reported again by the run's own load
        // Kept in the scratch files until the run reaches the image.
        if (const CSmartPtr<CMultiResolutionBitmap> bitmap = images[item]->GetBitmap(nullptr, ignored))
            bitmap->GetTileStore().WriteOutTiles();
    });
}

void CContext::PrepareThumbnailSources()
{
    std::vector<CImageInfo*> entries;
    for (const auto& row : m_rows)
        for (const auto& entry : row->entries)
            // Once each: a clone shares its source's image, and a mosaic's closing entry is its first.
            if (!entry->IsClone() && std::find(entries.begin(), entries.end(), entry.Get()) == entries.end())
                entries.push_back(entry.Get());
    ParallelFor(entries.size(), [&](size_t item, size_t) { entries[item]->PrepareThumbnailSourceBitmap(*this); });
}

void CContext::Initialize()
{
    CProject& project = *m_project;
    const int32_t count = project.GetImageCount();
    const PixelKind depth = project.GetWorkingPixelKind();
    const uint32_t columns = project.GetColumnCount();
    bool allGrey = true;
    bool haveRow = false;
    uint32_t currentRow = 0;
    CImageRow* mainRow = nullptr;
    CImageInfo* firstOfRow = nullptr;
    int32_t largestDiagonal = 0;
    m_rows.clear();
    m_cropRows.clear();
    for (int32_t i = 0; i < count; ++i) {
        CSmartPtr<CImage> image(project.GetImage(i));
        if (!image) continue;
        if (!image->GetFileInformation().grey) allGrey = false;
        const uint32_t rowIndex = image->GetImageNumber().GetRowIndex();
        if (!haveRow || rowIndex != currentRow) {
            haveRow = true;
            currentRow = rowIndex;
            m_rows.push_back(MakeCounted<CImageRow>());
            if (!mainRow && int64_t(rowIndex) == int64_t(project.GetMainRow())) mainRow = m_rows.back().Get();
        }
        CImageRow& row = *m_rows.back();
        row.entries.push_back(CreateImageInfo(*image, m_effectiveRoll, m_effectiveTilt, *m_warp));
        if (row.entries.size() == 1) {
            firstOfRow = row.entries.front().Get();
        } else if (row.entries.size() == columns && project.GetWrapping360() && firstOfRow) {
            row.entries.push_back(CloneImageInfo(*firstOfRow));
        }
        const CIntPoint size = image->GetRotatedSize();
        const int32_t diagonal = int32_t(std::sqrt(double(size.x) * size.x + double(size.y) * size.y) + 0.5);
        largestDiagonal = std::max(largestDiagonal, diagonal);
    }
    m_compositePixelKind = depth;
    m_workingPixelKind = allGrey ? depth : PixelKind(int32_t(depth) + 1);
    m_mainRow = mainRow ? mainRow : (m_rows.empty() ? nullptr : m_rows.front().Get());
    const uint32_t family = GetProjectFamily(project.GetProjectType());
    if (family == kFamilyLensWizard || family == kFamilyPanorama) LinkFirstImageTilt();
    m_correctionRadius = int32_t(kCorrectionRadiusFactor * largestDiagonal);
}

void CContext::LinkFirstImageTilt()
{
    if (m_mainRow && !m_mainRow->entries.empty())
        m_mainRow->entries.front()->GetImagePosition().SetTiltLinkedToLatitude(true);
}

void CContext::SetTiltLatitudeLink(bool linked)
{
    m_tiltLatitudeLink = linked;
    for (const auto& row : m_rows)
        for (const auto& entry : row->entries) entry->GetImagePosition().SetTiltLinkedToLatitude(linked);
    LinkFirstImageTilt();
}

void CContext::SetTiltsFromLatitudes()
{
    for (const auto& row : m_rows) {
        for (const auto& entry : row->entries) {
            CImagePosition& position = entry->GetImagePosition();
            const double latitude = position.GetCentre().y;
            if (position.GetTilt() == latitude) continue;
            if (position.IsTiltLinkedToLatitude())
                position.SetCentreLinked(position.GetCentre()); // tilt and latitude together (code 8)
            else
                position.SetTilt(latitude); // code 5
        }
    }
}

void CContext::StorePositions()
{
    for (const auto& row : m_rows)
        for (const auto& entry : row->entries) entry->GetStoredPosition().AssignPlacement(entry->GetImagePosition());
}

CImageInfo* CContext::FindImageInfo(const CImageNumber& number, bool skipFirst) const
{
    for (const auto& row : m_rows)
        for (size_t i = skipFirst ? 1 : 0; i < row->entries.size(); ++i)
            if (SameNumber(row->entries[i]->GetImageNumber(), number)) return row->entries[i].Get();
    return nullptr;
}

CImageInfo* CContext::FindNeighbourImageInfo(const CImageNumber& number, int32_t direction) const
{
    const CImageNumber neighbour = m_project->GetNeighbourImageNumber(number, direction);
    if (neighbour.GetKind() == EImageNumberKind::Unknown) return nullptr;
    return FindImageInfo(neighbour, false);
}

CImageInfo* CContext::FindImageInfoBySerial(const CSerialNumber& serial, bool skipFirst) const
{
    for (const auto& row : m_rows)
        for (size_t i = skipFirst ? 1 : 0; i < row->entries.size(); ++i)
            if (row->entries[i]->GetImageSerial() == serial) return row->entries[i].Get();
    return nullptr;
}

CDoubleRect CContext::ComputeRowsBounds(bool cap) const
{
    double sumW = 0, sumH = 0, maxW = 0, maxH = 0, s = 0, mx = 0, my = 0;
    for (const auto& row : m_rows) {
        for (size_t i = 0; i < row->entries.size(); ++i) {
            const CDoubleRect e = row->entries[i]->GetExtent();
            const double w = e.right - e.left, h = e.bottom - e.top;
            if (i == 0) {
                sumH += h;
                maxH = std::max(maxH, h);
            }
            if (row.Get() == m_mainRow) {
                sumW += w;
                if (i == 0) {
                    s = sumH;
                    mx = e.left;
                    my = e.top;
                    if (m_project->GetWrapping360()) sumW += w;
                }
            }
            maxW = std::max(maxW, w);
        }
    }
    double width = sumW + maxW / 5, height = sumH + maxH / 5;
    if (cap) {
        width = std::min(width, 1.5 * maxW + 360);
        height = std::min(height, 0.5 * maxH + 180);
    }
    CDoubleRect result;
    result.left = mx - maxW / 10;
    result.right = mx + width - maxW / 10;
    result.top = my + s - height + maxH / 10;
    result.bottom = result.top + height;
    return result;
}

double CContext::GetLevelScale(int32_t level) const
{
    return level == 0 || level == 1 ? m_reducedScale : m_resultScale;
}

} // namespace Vantor::Execution
