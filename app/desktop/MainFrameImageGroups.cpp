// CMainFrame: image window groups (up to two by two neighbouring images of the project's grid),
// arranging and tiling the image windows, and the commands on all image windows (zoom, marker
// drop mode).
#include "app/desktop/MainFrame.h"

#include "app/desktop/ImageWindowLayout.h"
#include "app/widgets/BitmapViewer.h"
#include "engine/project/Application.h"
#include "engine/project/ProjectBase.h"
#include "engine/project/ProjectType.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>
#include <map>
#include <string>

using Vantor::CImageNumber;

namespace {

// The system's thin border around the MDI client.
constexpr int kBorderWidth = 1;
constexpr int kBorderHeight = 1;

// Exchanges row and column and keeps the kind: row 0, column 2 becomes row 2, column 0.
// ShowImageGroup needs this for one-column projects.
CImageNumber Swapped(const CImageNumber& number)
{
    return CImageNumber(number.GetKind(), number.GetColumnIndex(), number.GetRowIndex());
}

// Built anew on each use from the project's present counts, so images added or removed between two
// commands are taken into account.
SImageGroupGrid GroupGridOf(Vantor::CProject& project)
{
    return MakeImageGroupGrid(project.GetRowCount(), project.GetColumnCount(), project.GetPanoramaSubtype(),
                              project.GetWrapping360());
}

} // namespace

void CMainFrame::OnZoomToFitAllViewers()
{
    ForEachImageViewer([](CBitmapViewer& viewer) { viewer.ZoomToFit(); });
}

void CMainFrame::OnZoomOutAllViewers()
{
    ForEachImageViewer([](CBitmapViewer& viewer) { viewer.ZoomOut(); });
}

void CMainFrame::OnZoomInAllViewers()
{
    ForEachImageViewer([](CBitmapViewer& viewer) { viewer.ZoomIn(); });
}

void CMainFrame::OnArrangeImageWindows()
{
    // Minimised windows are not collected and keep their state; the flag chooses between the two
    // tilings.
    TileImageWindows(CollectImageWindows(), false);
}

void CMainFrame::OnTileWindows()
{
    TileImageWindows(CollectImageWindows(), true);
}

void CMainFrame::OnArrangeByLayout()
{
    TileByProjectLayout(CollectImageWindows());
}

void CMainFrame::OnToggleMarkerDropMode()
{
    m_application->SetMarkerDropMode(!m_application->GetMarkerDropMode());
}

void CMainFrame::OnFirstImageGroup()
{
    if (IsGone()) return;
    // Unlike the other group commands this one ignores m_imageNumberFresh, since its target does
    // not depend on the current number.
    m_currentImageNumber = CImageNumber(Vantor::EImageNumberKind::RowColumn, 0, 0);
    ShowImageGroup();
}

void CMainFrame::OnNextImageGroup()
{
    StepImageGroup(StepToNextGroup);
}

void CMainFrame::OnPreviousImageGroup()
{
    StepImageGroup(StepToPreviousGroup);
}

// Moves the current number by one group and shows the result. When m_imageNumberFresh is set, the
// number names a group still to be shown, so it is shown without a step; ShowImageGroup then
// clears the flag and the next command moves on. The step function changes row and column in
// place, and ShowImageGroup brings them into range.
void CMainFrame::StepImageGroup(void (*step)(uint32_t& row, uint32_t& column, const SImageGroupGrid& grid))
{
    if (IsGone()) return;
    if (!m_imageNumberFresh) {
        Vantor::CProject* project = GetActiveProjectBase();
        if (!project) return;
        uint32_t row = m_currentImageNumber.GetRowIndex();
        uint32_t column = m_currentImageNumber.GetColumnIndex();
        step(row, column, GroupGridOf(*project));
        m_currentImageNumber = CImageNumber(m_currentImageNumber.GetKind(), row, column);
    }
    ShowImageGroup();
}

// Shows the group that starts at m_currentImageNumber in a fixed order: collect the images, make
// room, put away the windows outside the group, open those of the group, tile. Opening or closing
// windows can end the frame, hence the repeated IsGone tests.
void CMainFrame::ShowImageGroup()
{
    // Holds the project for the whole method; the plain pointer below is used across the creation
    // of windows.
    const Vantor::CSmartPtr<Vantor::IProject> keep = GetActiveProject();
    Vantor::CProject* project = GetActiveProjectBase();
    if (!project) return;
    const SImageGroupGrid grid = GroupGridOf(*project);
    const bool oneColumn = project->GetPanoramaSubtype() == Vantor::kSubtypeOneColumn;
    // Before the first group was chosen the number is of no kind: the first group is meant.
    Vantor::EImageNumberKind kind = m_currentImageNumber.GetKind();
    if (kind == Vantor::EImageNumberKind::Unknown) kind = Vantor::EImageNumberKind::RowColumn;
    uint32_t row = m_currentImageNumber.GetRowIndex();
    uint32_t column = m_currentImageNumber.GetColumnIndex();
    ClampGroupStart(row, column, grid);
    // The corrected number is stored, so the next step starts from the group really shown.
    m_currentImageNumber = CImageNumber(kind, row, column);

    std::vector<int32_t> group;
    // For a one-column project the group start is kept along the column index, while the images
    // lie along the rows; the exchange turns one into the other.
    CImageNumber start = oneColumn ? Swapped(m_currentImageNumber) : m_currentImageNumber;
    for (uint32_t r = 0; r < grid.groupRows; ++r) {
        CImageNumber p = start;
        for (uint32_t c = 0; c < grid.groupColumns; ++c) {
            // Places without an image are skipped, not kept open. If a group of two by two lacks
            // its upper right image, the other three take positions 0, 1 and 2, so the lower left
            // image moves into the upper right cell.
            if (const int32_t index = project->GetImageIndex(p); index != -1) group.push_back(index);
            p = project->GetNeighbourImageNumber(p, Vantor::kGridRight);
        }
        start = project->GetNeighbourImageNumber(start, Vantor::kGridDown);
    }

    QMdiSubWindow* projectFrame = m_childFrame ? m_childFrame->GetWindow() : nullptr;
    if (projectFrame && !projectFrame->isMinimized()) projectFrame->showMinimized();
    QRect area = m_mdiArea->viewport()->rect();
    // The project window is minimised by now, so its height is that of the minimised bar, which
    // stays free at the bottom.
    area.adjust(2 * kBorderWidth, 2 * kBorderHeight, -2 * kBorderWidth,
                -(2 * kBorderHeight + (projectFrame ? projectFrame->height() : 0)));
    const int cellHeight = area.height() / int(grid.groupRows);
    const int cellWidth = area.width() / int(grid.groupColumns);
    // Positions run along the rows: with two columns, position 3 is column 1 of row 1. Pixels left
    // over by the integer division stay unused at the right and bottom edges.
    const auto cell = [&](size_t position) {
        const int c = int(position % grid.groupColumns);
        const int r = int(position / grid.groupColumns);
        return QRect(area.left() + c * cellWidth, area.top() + r * cellHeight, cellWidth, cellHeight);
    };

    // Windows outside the group are minimised; those the group opened go.
    std::vector<IImageWindow*> leaving;
    // Walks a copy, because changing a window's state may change m_imageDocs. A window without an
    // image gets index -1, which the group never holds, and so counts as outside.
    for (IImageWindow* window : std::vector<IImageWindow*>(m_imageDocs)) {
        const Vantor::CImage* image = window->GetImage();
        const int32_t index = image ? FindImageIndex(image->GetSerialNumber()) : -1;
        const auto position = std::find(group.begin(), group.end(), index);
        QMdiSubWindow* frame = window->GetFrameWindow();
        if (position == group.end()) {
            if (window->IsGroupMember()) leaving.push_back(window);
            else if (frame && !frame->isMinimized()) frame->showMinimized();
        } else if (frame && !frame->isMinimized()) {
            frame->setGeometry(cell(size_t(position - group.begin())));
            frame->repaint();
        }
    }
    for (IImageWindow* window : leaving) {
        // Closing one window may have taken a later one with it, so each is looked up before it is
        // touched. It leaves the list before it is destroyed, so the list does not keep a dead
        // pointer.
        if (!IsListed(window)) continue;
        RemoveImageDoc(window);
        window->DestroyWindow();
    }

    std::vector<STileEntry> tiles;
    try {
        for (size_t position = 0; position < group.size(); ++position) {
            if (IsGone()) return;
            const QRect rectangle = cell(position);
            IImageWindow* window = CreateImageWindow(project->GetImage(group[position]), kImageWindowGroupMember,
                                                     nullptr, &rectangle);
            if (IsGone()) return;
            if (window && window->GetImage())
                tiles.push_back({window->GetFrameWindow(), window->GetImage()->GetImageNumber()});
        }
    } catch (...) {
        return;
    }
    // Minimised before the tiling, because TileSubWindows gives a cell to every visible window
    // that is not minimised.
    if (QMdiSubWindow* preview = GetHtmlPreviewWindow()) preview->showMinimized();
    TileByProjectLayout(tiles);
    PostRefreshImageList();
    // Set after the tiling above, so it takes effect from the next TileImageWindows on.
    m_zoomAfterTile = true;
    m_imageNumberFresh = false;
}

// Gives the windows that can be tiled, sorted by image number. The stable sort leaves windows with
// equal numbers in the order of m_imageDocs. Once the frame is gone the list is empty.
std::vector<CMainFrame::STileEntry> CMainFrame::CollectImageWindows()
{
    std::vector<STileEntry> windows;
    if (IsGone()) return windows;
    for (IImageWindow* window : m_imageDocs) {
        QMdiSubWindow* frame = window->GetFrameWindow();
        if (!frame || frame->isMinimized() || !window->GetImage()) continue;
        windows.push_back({frame, window->GetImage()->GetImageNumber()});
    }
    std::stable_sort(windows.begin(), windows.end(),
                     [](const STileEntry& a, const STileEntry& b) { return a.number.IsLess(b.number); });
    return windows;
}

// Brings the windows into order by activating them one after another: TileSubWindows fills its
// cells from the topmost window down, so the one activated last gets the first cell. The project
// window makes room only if there is an image window to tile.
void CMainFrame::TileImageWindows(const std::vector<STileEntry>& windows, bool horizontal)
{
    if (IsGone()) return;
    if (QMdiSubWindow* projectFrame = m_childFrame ? m_childFrame->GetWindow() : nullptr;
        !windows.empty() && projectFrame && !projectFrame->isMinimized())
        projectFrame->showMinimized();
    const auto activate = [this](const QPointer<QMdiSubWindow>& frame) {
        // The frame may have been destroyed since it was collected, which empties the QPointer, or
        // taken out of the area, which leaves it without a parent.
        if (frame && frame->parentWidget()) m_mdiArea->setActiveSubWindow(frame);
    };
    if (horizontal) {
        // Backwards, so that the first entry ends on top: A, B, C are activated as C, B, A, and A
        // gets the first cell.
        for (auto entry = windows.rbegin(); entry != windows.rend(); ++entry) activate(entry->frame);
    } else {
        for (int position : ArrangementOrder(int(windows.size()))) activate(windows[size_t(position)].frame);
    }
    TileSubWindows(horizontal);
    if (m_zoomAfterTile) ForEachImageViewer([](CBitmapViewer& viewer) { viewer.ZoomToFit(); });
}

// Tiles whatever is visible and not minimised, not just the windows the caller activated; the
// others lie lower in the stack and get the later cells.
void CMainFrame::TileSubWindows(bool horizontal)
{
    QList<QMdiSubWindow*> stacked = m_mdiArea->subWindowList(QMdiArea::StackingOrder);
    std::reverse(stacked.begin(), stacked.end()); // topmost first
    std::vector<QMdiSubWindow*> tiled;
    int minimisedHeight = 0;
    for (QMdiSubWindow* window : stacked) {
        if (window->isHidden()) continue;
        if (window->isMinimized()) minimisedHeight = std::max(minimisedHeight, window->height());
        else tiled.push_back(window);
    }
    QRect area = m_mdiArea->viewport()->rect();
    area.setBottom(area.bottom() - minimisedHeight); // the minimised windows keep their row
    const std::vector<QRect> cells = TileCells(int(tiled.size()), horizontal, area);
    for (size_t i = 0; i < tiled.size(); ++i) {
        // A maximised window has to return to its normal state before it can take the geometry of
        // its cell.
        if (tiled[i]->isMaximized()) tiled[i]->showNormal();
        tiled[i]->setGeometry(cells[i]);
    }
}

void CMainFrame::TileByProjectLayout(const std::vector<STileEntry>& windows)
{
    if (IsGone()) return;
    const Vantor::IProject* project = GetActiveProject();
    const int32_t subtype = project ? project->GetPanoramaSubtype() : Vantor::kSubtypeOneRow;
    // One row of images, or no project at all, is not tiled horizontally; other subtypes are,
    // unless the check below decides otherwise. Windows in columns 2 and 2 stay horizontal,
    // columns 1 and 2 do not. The preview and named images do not count.
    bool horizontal = subtype != Vantor::kSubtypeOneRow;
    if (subtype == Vantor::kSubtypeSeveralRows) {
        // Horizontal only when the source images shown all lie in one column.
        const CImageNumber preview = Vantor::PreviewImageNumber();
        bool first = true;
        uint32_t column = 0;
        for (const STileEntry& entry : windows) {
            if (entry.number == preview || entry.number.GetKind() == Vantor::EImageNumberKind::Named) continue;
            if (first) column = entry.number.GetColumnIndex();
            else if (entry.number.GetColumnIndex() != column) horizontal = false;
            first = false;
        }
    }
    TileImageWindows(windows, horizontal);
}

void CMainFrame::OnShowAllImages()
{
    const Vantor::CSmartPtr<Vantor::IProject> keep = GetActiveProject();
    Vantor::CProject* project = GetActiveProjectBase();
    if (!project) return;
    for (int32_t index = 0; index < project->GetImageCount() && !IsGone(); ++index)
        CreateImageWindow(project->GetImage(index), 0, nullptr, nullptr);
    if (!IsGone()) PostRefreshImageList();
}

// Goes round the positioning flags that at least two shown windows share and zooms all viewers to
// the next one. The map sorts by key text, so the order stays the same from call to call.
void CMainFrame::OnNextCommonFlag()
{
    Vantor::CProject* project = GetActiveProjectBase();
    if (!project) return;
    // Flags of kind 3 by key text, with the number of shown windows that hold them.
    std::map<std::string, std::pair<Vantor::CSmartPtr<Vantor::CFlag>, int>> counted;
    for (const IImageWindow* window : m_imageDocs) {
        const QMdiSubWindow* frame = window->GetFrameWindow();
        if (!window->GetImage() || (frame && frame->isMinimized())) continue;
        std::vector<Vantor::CSmartPtr<Vantor::CFlag>> flags;
        project->GetFlags().GetFlagsWithLocationIn(window->GetImage()->GetSerialNumber(), flags);
        for (const auto& flag : flags) {
            if (flag->GetKind() != Vantor::kFlagKindPositioning) continue;
            auto& entry = counted[flag->GetKey().GetText()];
            if (!entry.first) entry.first = flag;
            ++entry.second;
        }
    }
    // Plain pointers are enough here, because the map holds the references until the method ends.
    std::vector<Vantor::CFlag*> common;
    for (const auto& [text, entry] : counted)
        if (entry.second > 1) common.push_back(entry.first.Get());
    if (common.empty()) return;

    const auto match = std::find_if(common.begin(), common.end(),
                                    [this](const Vantor::CFlag* flag) { return flag->GetKey() == m_currentFlagKey; });
    // With A, C and D in common, C leads to D and D back to A; a current key that is not among
    // them also leads to A. The end is tested first, so match is never advanced beyond it.
    const auto next = match == common.end() || match + 1 == common.end() ? common.begin() : match + 1;
    m_currentFlagKey = (*next)->GetKey();
    ForEachImageViewer([](CBitmapViewer& viewer) { viewer.ZoomToCurrentMarker(); });
}

// Also decides whether marker drop mode is enabled. A flag can be common only to two windows,
// hence the minimum. The project type comes from the document's project and the flag count from
// the active one; without an active project the count is 0 and the answer false.
bool CMainFrame::IsFlagNavigationPossible()
{
    if (IsGone() || !m_imageWindows || m_imageWindows->CountImageDocuments() < 2) return false;
    const Vantor::IProject* documentProject = m_document ? m_document->GetProject() : nullptr;
    const uint32_t type = documentProject ? documentProject->GetProjectType() : 0;
    const Vantor::IProject* active = GetActiveProject();
    const uint32_t flags = active ? active->GetEffectiveNumberOfFlagsToUse() : 0;
    return Vantor::GetProjectFamily(type) != Vantor::kFamilyBatchCropping && flags != 0 && flags != 101;
}
