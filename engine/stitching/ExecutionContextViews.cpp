// What the colour correction and the crop of the result read of the execution context.
#include "engine/bitmapio/ResultLayers.h"
#include "engine/project/ProjectBase.h"
#include "engine/stitching/ExecutionContext.h"

#include <algorithm>
#include <string>

namespace Vantor::Execution {

namespace {

// The rows of the run as the layers of a layered save see them.
class CRowLayerImages final : public IResultLayerImages {
public:
    explicit CRowLayerImages(CContext& context) : m_context(context) {}

    int32_t GetRowCount() const override { return int32_t(m_context.GetRows().size()); }
    int32_t GetImageCount(int32_t row) const override { return int32_t(Entries(row).size()); }
    std::string GetImageName(int32_t row, int32_t index) const override
    {
        return Entries(row)[size_t(index)]->GetImageNumber().GetText();
    }
    CPlacedBitmap GetWarpedImage(int32_t row, int32_t index) override
    {
        return Entries(row)[size_t(index)]->GetWarpedImage(m_context, nullptr);
    }

private:
    const std::vector<CSmartPtr<CImageInfo>>& Entries(int32_t row) const
    {
        // Neither number is checked here: row must be below GetRowCount(), and callers must keep
        // index below GetImageCount(row).
        return m_context.GetRows()[size_t(row)]->entries;
    }

    CContext& m_context;
};

} // namespace

bool CContext::IsTerminated() { return m_project->IsTerminated(); }

uint32_t CContext::GetProjectType() const { return m_project->GetProjectType(); }

bool CContext::IsWrapping360() const { return m_project->GetWrapping360(); }

// Refreshes the one m_cropSettings of the context and returns a reference to it, so a reference
// kept from an earlier call shows the new values.
const SCropSettings& CContext::GetSettings() const
{
    const CProject& project = *m_project;
    m_cropSettings.alignRowsHorizontally = project.GetAlignRowsHorizontally();
    m_cropSettings.wrapping360 = project.GetWrapping360();
    m_cropSettings.autoCrop = project.GetAutoCrop();
    m_cropSettings.previewSize = project.GetPreviewSize();
    // A negative size becomes 0 before the conversion; cast directly, -1 would turn into
    // 4294967295.
    m_cropSettings.previewWidthOrHeight = uint32_t(std::max(0, project.GetPreviewWidthOrHeight()));
    m_cropSettings.imageCount = project.GetImageCount();
    return m_cropSettings;
}

std::span<const SCropImage> CContext::GetRow(int32_t row) const
{
    if (row < 0 || size_t(row) >= m_rows.size()) return {};
    // Sized once per row, so that spans handed out earlier stay valid.
    if (m_cropRows.size() != m_rows.size()) m_cropRows.resize(m_rows.size());
    const auto& entries = m_rows[size_t(row)]->entries;
    std::vector<SCropImage>& images = m_cropRows[size_t(row)];
    // The images are refilled in place on each call, so an earlier span of the same row shows the
    // new values; a changed number of entries can move them and end such spans.
    if (images.size() != entries.size()) images.resize(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const CDoubleRect extent = entries[i]->GetExtent();
        images[i].centre = GetPlacementCentre(entries[i]->GetImagePosition());
        // The rectangle's top holds the smaller value and its bottom the larger, so the names
        // change places: top -30 and bottom 40 give extentBottom -30 and extentTop 40.
        images[i].extentBottom = extent.top;
        images[i].extentTop = extent.bottom;
    }
    return images;
}

int32_t CContext::GetStartRow() const
{
    // Compares the row objects themselves, not their contents; -1 means that the main row is not
    // among the rows.
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].Get() == m_mainRow) return int32_t(i);
    return -1;
}

void CContext::PublishResultLayers(const SCropPlacement& placement)
{
    // The adapter refers to the context and lives on the stack, so it must not be used after this
    // call. A start row of -1 is passed on as 0.
    CRowLayerImages images(*this);
    Vantor::PublishResultLayers(m_project->GetResult().layers, images, std::max(GetStartRow(), 0),
                                m_project->GetPanoramaSubtype(), m_project, m_placedResult, m_resultBitmap.Get(),
                                placement);
}

} // namespace Vantor::Execution
