/*
 * Shows one project image with draggable markers and keeps those markers in flags that outlast the
 * view. ShowImage loads the picture, takes its fit zoom as the lower zoom limit and then lets
 * CreateMarkers fill the flag set or read it back. The viewer receives two parallel lists, flag
 * locations and screen-oriented positions, so both must keep the same order and length. A drop
 * writes the viewer's new position back into the flag location, and CopyMarkerPositions hands the
 * positions on as a matrix.
 */
#include "app/dialogs/DistortionFinderView.h"

#include "app/widgets/BitmapResources.h"
#include "app/widgets/WaitCursor.h"
#include "engine/bitmapio/ImageNumber.h"
#include "engine/foundation/Error.h"
#include "engine/foundation/Messages.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/project/FlagSet.h"
#include "engine/project/ProjectBase.h"
#include "engine/project/SerialNumber.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPalette>

#include <unordered_map>

using namespace Vantor;

namespace {

// The serial the marker locations belong to, and the image number of their flags.
constexpr CSerialNumber kMarkerSerial = kNoImageSerial;
const CImageNumber kMarkerNumber(0, 0);

// a x b / c rounded to nearest (halves away from zero) over a 64-bit product.
int32_t MulDiv(int32_t a, int32_t b, int32_t c)
{
    // A zero divisor gives -1 instead of a division fault.
    if (c == 0) return -1;
    int64_t product = int64_t(a) * b;
    const bool negative = (product < 0) != (c < 0);
    if (product < 0) product = -product;
    const int64_t divisor = c < 0 ? -int64_t(c) : c;
    // Adding half the divisor to the magnitude rounds to nearest: 101 x 3 / 4 becomes (303 + 2) /
    // 4 = 76. The sign is taken off before and put back after, so -2 x 1 / 4 gives -1 just as 2 x
    // 1 / 4 gives 1.
    const int64_t quotient = (product + divisor / 2) / divisor;
    return int32_t(negative ? -quotient : quotient);
}

} // namespace

CDistortionFinderView::CDistortionFinderView(CProject& project, QWidget* parent)
    : CBitmapViewer(parent), m_project(&project)
{
    SetCentreWhenSmaller(true);
    SetPaintFlags(kDrawOutside | kDrawMarkers | kDrawNoLoad);
}

CDistortionFinderView::~CDistortionFinderView() = default;

CFlagSet& CDistortionFinderView::MarkerFlags()
{
    // Created at the first call and kept until the program ends, so every view works on the same
    // flags.
    static CFlagSet flags;
    return flags;
}

void CDistortionFinderView::ResetMarkerFlags()
{
    CFlagSet& flags = MarkerFlags();
    std::vector<CFlagID> keys;
    // The keys are collected first, so that removing flags does not disturb a walk over the set.
    flags.GetAllFlagIDs(keys);
    for (const CFlagID& key : keys) flags.RemoveFlag(key);
}

CDoublePoint CDistortionFinderView::GetDefaultPosition(int i, int32_t w, int32_t h)
{
    if (i < 0 || i >= kFinderMarkerCount) return {0, 0};
    // Each line lies an eighth of the image in from its side, with points at a quarter, half and
    // three quarters along it. In an 800 x 400 image marker 0 is at (200, 50), marker 3 at (700,
    // 100), marker 6 at (200, 350) and marker 9 at (100, 100), with y downward.
    switch (i / 3) {
    case 0: return {double(MulDiv(w, i + 1, 4)), double(MulDiv(h, 1, 8))};
    case 1: return {double(MulDiv(w, 7, 8)), double(MulDiv(h, i - 2, 4))};
    case 2: return {double(MulDiv(w, i - 5, 4)), double(MulDiv(h, 7, 8))};
    default: return {double(MulDiv(w, 1, 8)), double(MulDiv(h, i - 8, 4))};
    }
}

int32_t CDistortionFinderView::GetMarkerIconId(int index)
{
    constexpr int32_t kIcons[4] = {166, 240, 235, 217};
    // The three markers of a line share an icon: marker 4 gives 4 / 3 = 1 and so icon 240.
    return index >= 0 && index < kFinderMarkerCount ? kIcons[index / 3] : 0;
}

void CDistortionFinderView::InitializeViewer()
{
    SetMarkers({}, {});
    RecalcScrollSizes();
}

QSize CDistortionFinderView::GetImageSize() const
{
    const CMultiResolutionBitmap* bitmap = GetBitmap();
    if (!bitmap || !HasImage()) return {0, 0};
    return {bitmap->GetWidth(), bitmap->GetHeight()};
}

int32_t CDistortionFinderView::ImageHeight() const
{
    return GetImageSize().height();
}

bool CDistortionFinderView::LoadImage(int32_t index)
{
    CWaitCursor wait;
    // The old picture and its colour transform go first, so a failed load leaves nothing of the
    // previous image on show.
    SetBitmap(nullptr);
    SetColorTransform(nullptr);
    CError error;
    SLoadedImage loaded;
    if (!LoadProjectImage(*m_project, index, m_progress, error, loaded)) {
        SetZoom(1.0, true);
        return false;
    }
    SetBitmap(loaded.bitmap);
    SetColorTransform(loaded.transform);
    RefitZoom(true);
    // A picture that loaded but reported errors stays set, yet counts as a failure to the caller.
    return !error.HasErrors();
}

bool CDistortionFinderView::ShowImage(int32_t index)
{
    const bool loaded = LoadImage(index);
    if (loaded) {
        // The fit zoom depends on the image's size, so it can only be read after the load.
        // ZoomOutToLimit uses it as its floor.
        m_minimumZoom = GetFitZoom();
        CreateMarkers();
    } else {
        m_minimumZoom = 1.0;
        // This empties only the viewer's lists. The flags stay in the shared set and return with
        // the next image that loads.
        SetMarkers({}, {});
    }
    viewport()->update();
    return loaded;
}

void CDistortionFinderView::CreateMarkers()
{
    if (!GetBitmap()) return;
    const QSize size = GetImageSize();
    const int32_t w = size.width(), h = size.height();
    CFlagSet& flags = MarkerFlags();
    FlagLocationList markers;
    // An empty set gets its markers at the default places, and a complete one is read back. With
    // any other count the list stays empty and no markers are shown.
    if (flags.GetFlagCount() == 0) {
        for (int i = 0; i < kFinderMarkerCount; ++i) {
            const CDoublePoint position = GetDefaultPosition(i, w, h);
            CFlag* flag = flags.GetOrAddFlag(CFlagID(kMarkerNumber, uint32_t(i)));
            flag->SetMarkerCode(i);
            // Flags count y from the bottom: in an image 400 high, a default y of 50 is stored as
            // 350 and flipped back to 50 for the viewer below.
            CFlagLocation* location = flag->AddLocation(kMarkerSerial, {position.x, h - position.y});
            markers.push_back({CSmartPtr<CFlagLocation>(location), CSmartPtr<CFlag>(flag)});
        }
        m_atDefaults = true;
    } else if (flags.GetFlagCount() == size_t(kFinderMarkerCount)) {
        flags.GetFlagsOfImage(kMarkerSerial, markers);
        m_atDefaults = false;
    }
    std::vector<CDoublePoint> positions;
    for (size_t i = 0; i < markers.size(); ++i) {
        CFlagLocation& location = *markers[i].location;
        // One coordinate too large sends the whole point back to its default. With a stored x of
        // 700, an image 600 wide resets it and one 700 wide keeps it. The shared location itself
        // is changed, so the old place does not return with a larger image.
        if (location.GetX() > w || location.GetY() > h) {
            const CDoublePoint position = GetDefaultPosition(int(i), w, h);
            location.SetPosition({position.x, h - position.y}, 0);
        }
        positions.push_back({location.GetX(), h - location.GetY()});
    }
    SetMarkers(std::move(markers), std::move(positions));
}

void CDistortionFinderView::ResetMarkers()
{
    if (!GetBitmap()) return;
    const QSize size = GetImageSize();
    // Called while the viewer still holds the old positions, before SetMarkers replaces them.
    InvalidateMarkers();
    std::vector<CDoublePoint> positions;
    // A copy, because the viewer's own list is replaced by the SetMarkers call at the end.
    const FlagLocationList markers = GetMarkers();
    for (size_t i = 0; i < markers.size(); ++i) {
        const CDoublePoint position = GetDefaultPosition(int(i), size.width(), size.height());
        markers[i].location->SetPosition({position.x, size.height() - position.y}, 0);
        positions.push_back(position);
    }
    SetMarkers(markers, std::move(positions));
    m_atDefaults = true;
}

void CDistortionFinderView::SelectNextMarker()
{
    ++m_selected;
    // Steps from marker 11 round to 0. With no markers the selection also ends at 0.
    if (m_selected >= int(GetMarkers().size())) m_selected = 0;
    ShowSelectedMarker();
}

void CDistortionFinderView::SelectPreviousMarker()
{
    --m_selected;
    // Steps from 0 round to the last marker. With no markers this gives -1, a value
    // GetMarkerIdentifier has to cope with.
    if (m_selected < 0) m_selected = int(GetMarkers().size()) - 1;
    ShowSelectedMarker();
}

void CDistortionFinderView::ShowSelectedMarker()
{
    CenterOnMarker(m_selected);
    viewport()->update();
}

void CDistortionFinderView::ZoomOutToLimit()
{
    ZoomOut();
    // The zoom step is taken first and then raised to the limit, so the last step lands exactly on
    // the fitting zoom.
    if (HasImage() && GetZoom() < m_minimumZoom) SetZoom(m_minimumZoom, false);
}

bool CDistortionFinderView::CopyMarkerPositions(CControlPointMatrix& points) const
{
    const std::vector<CDoublePoint>& positions = GetMarkerPositions();
    if (positions.size() != size_t(kFinderMarkerCount) || points.GetRows() != uint32_t(GetLineCount()) ||
        points.GetColumns() != uint32_t(GetPointsPerLine()))
        return false;
    // The matrix is filled even when the markers are at their defaults and the result is false;
    // only a wrong size or missing markers leave it untouched. Row 2, column 1 takes position 2 x
    // 3 + 1 = 7.
    for (uint32_t row = 0; row < points.GetRows(); ++row)
        for (uint32_t column = 0; column < points.GetColumns(); ++column)
            points.At(row, column) = positions[row * points.GetColumns() + column];
    return !m_atDefaults;
}

void CDistortionFinderView::SetZoom(double zoom, bool force)
{
    // The base class goes first, so that the caption shows the zoom actually set. Without a
    // bitmap, or when the view is itself the top-level window, the title is left alone.
    CBitmapViewer::SetZoom(zoom, force);
    if (!GetBitmap()) return;
    std::string caption;
    FormatMessageText(caption, kMessageLensCreatorZoom, GetZoomText().toStdString());
    if (QWidget* frame = window(); frame && frame != this) frame->setWindowTitle(QString::fromStdString(caption));
}

QPixmap CDistortionFinderView::GetMarkerBitmap(int32_t markerNumber, bool) const
{
    // One cache serves all views, and the first result for a number is kept for the rest of the
    // run.
    static std::unordered_map<int32_t, QPixmap> cache;
    const auto found = cache.find(markerNumber);
    if (found != cache.end()) return found->second;
    const QPixmap icon = LoadIconResource(GetMarkerIconId(markerNumber));
    cache.emplace(markerNumber, icon);
    return icon;
}

CFlagID CDistortionFinderView::GetMarkerIdentifier() const
{
    const FlagLocationList& markers = GetMarkers();
    // The selection is not adjusted when the marker list changes, so it is checked here, and an
    // empty id stands for no selection.
    if (m_selected < 0 || m_selected >= int(markers.size()) || !markers[size_t(m_selected)].flag) return CFlagID();
    return markers[size_t(m_selected)].flag->GetKey();
}

void CDistortionFinderView::OnMarkerDragStart()
{
    // Starting a drag is enough for the markers to count as placed by the user, even if the point
    // is dropped where it was.
    m_atDefaults = false;
}

void CDistortionFinderView::OnMarkerDropped(int index)
{
    const FlagLocationList& markers = GetMarkers();
    if (index < 0 || index >= int(markers.size())) return;
    const CDoublePoint position = GetMarkerPositions()[size_t(index)];
    // The viewer already holds the new place; writing it to the shared flag is what keeps it for
    // later images. The dropped marker also becomes the one from which next and previous step on.
    markers[size_t(index)].location->SetPosition({position.x, ImageHeight() - position.y}, 0);
    m_selected = index;
}

void CDistortionFinderView::paintEvent(QPaintEvent* event)
{
    if (HasImage()) return CBitmapViewer::paintEvent(event);
    QPainter painter(viewport());
    const QColor face = palette().color(QPalette::Button);
    painter.fillRect(viewport()->rect(), face);
    DrawNoPicture(painter, viewport()->rect());
}
