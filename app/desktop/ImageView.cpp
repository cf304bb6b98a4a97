// The image window's view: bitmap, markers, drag and drop with refinement, crop frame, commands.
#include "app/desktop/ImageView.h"

#include "app/desktop/ImageDoc.h"
#include "app/desktop/MainFrame.h"
#include "app/desktop/MarkerIcons.h"
#include "app/desktop/MenuResources.h"
#include "app/desktop/ProjectDoc.h"
#include "app/desktop/ZebStatusBar.h"
#include "app/dialogs/DlgImageComments.h"
#include "app/dialogs/DlgImageSize.h"
#include "app/services/ShowError.h"
#include "app/services/UserInterface.h"
#include "app/widgets/WaitCursor.h"
#include "engine/alignment/FindPosition.h"
#include "engine/foundation/Error.h"
#include "engine/foundation/Messages.h"
#include "engine/foundation/ProgressNotifier.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"
#include "engine/imagestore/PixelCloud.h"
#include "engine/imagestore/PixelKind.h"
#include "engine/project/Application.h"
#include "engine/project/ApplicationConfiguration.h"
#include "engine/project/ProjectBase.h"
#include "engine/render/DisplayColorTransforms.h"
#include "engine/stitching/batchcropping/BatchCroppingProject.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>

#include <cmath>
#include <memory>

using Vantor::CDoublePoint;
using Vantor::CError;
using Vantor::CSmartPtr;

namespace {

// Flag locations count y from the image's bottom, the view from its top: the same turn both ways.
CDoublePoint FlipRows(const CDoublePoint& p, double height)
{
    // With a height of 600, y = 100 becomes 500, and a second call with the same height gives 100
    // again.
    return {p.x, height - p.y};
}

} // namespace

CImageView::CImageView(CImageDoc& document, QWidget* parent) : CBitmapViewer(parent), m_document(&document)
{
    setObjectName(QStringLiteral("imageView"));
    SetCentreWhenSmaller(true);
    MapCommands();
}

CImageView::~CImageView()
{
    // Harmless after an earlier ForgetDocument: the pane numbers are then 0 and the document is
    // null.
    ForgetDocument();
}

void CImageView::ForgetDocument()
{
    // The panes go first: both releases reach the status bar through m_document, so clearing it
    // earlier would leave the panes allocated.
    ReleaseCoordinatesPane();
    ReleaseCropSizePane();
    m_document = nullptr;
}

void CImageView::MapCommands()
{
    OnCommand(kCommandZoomOut, [this] { ZoomOut(); });
    OnCommand(kCommandZoomIn, [this] { ZoomIn(); });
    OnCommand(kCommandSharpen, [this] {
        // The strength is read when the command runs, so a changed configuration counts at once.
        // Softening passes the same value negated.
        if (m_document) SharpenImage(m_document->GetApplication().GetConfiguration().GetSharpeningStrength());
    });
    OnCommand(kCommandSoften, [this] {
        if (m_document) SharpenImage(-m_document->GetApplication().GetConfiguration().GetSharpeningStrength());
    });
    OnCommand(kCommandImageSize, [this] { OnImageSize(); });
    OnCommand(kCommandImageComments, [this] { OnImageComments(); });
    OnCommand(kCommandFilePrint, [this] { OnFilePrint(false, false); });
    OnCommand(kCommandFilePrintDirect, [this] { OnFilePrint(true, false); });
    OnCommand(kCommandPrintSized, [this] { OnFilePrint(false, true); });
    OnCommand(kCommandFilePrintPreview, [this] { OnFilePrintPreview(); });
    OnCommand(kCommandImageNothing, [] {});
    // The qualification is needed: this class declares its own OnUpdate(), which hides the one of
    // CCommandTarget that takes a command and a handler.
    CCommandTarget::OnUpdate(kCommandImageUnused, [](CCmdUI& ui) { ui.Enable(false); });
    CCommandTarget::OnUpdate(kCommandCropResult, [this](CCmdUI& ui) { ui.Enable(IsPreviewImage()); });
}

bool CImageView::IsPreviewImage() const
{
    return m_document && m_document->GetImage() && m_document->GetImage()->IsPreviewImage();
}

// Bitmap and zoom.

void CImageView::UpdateBitmap()
{
    // Compares the bitmap objects, not their pixels: the colour transform below is chosen again
    // just when the document holds another bitmap object, or none.
    if (!m_document || m_document->GetBitmap().Get() == GetBitmap()) return;
    const CSmartPtr<Vantor::CMultiResolutionBitmap>& bitmap = m_document->GetBitmap();
    SetBitmap(bitmap);
    if (bitmap) {
        const bool grey = Vantor::IsGrayPixelKind(bitmap->GetPixelKind());
        SetColorTransform(Vantor::GetColorTransformForScreen(grey, m_document->GetColorProfile()));
    } else {
        SetColorTransform(nullptr);
    }
}

void CImageView::SetZoom(double zoom, bool force)
{
    // The viewer must hold the document's current bitmap before the zoom is applied, or the zoom
    // would be worked out for the previous one.
    UpdateBitmap();
    CBitmapViewer::SetZoom(zoom, force);
    if (GetBitmap() && m_document) m_document->UpdateTitle();
}

void CImageView::ZoomToFit()
{
    UpdateBitmap();
    CBitmapViewer::ZoomToFit();
}

void CImageView::OnInitialUpdate()
{
    SetMarkers({}, {});
    SetPaintFlags(kDrawOutside | kDrawMarkers | kDrawNoLoad);
}

void CImageView::OnUpdate()
{
    UpdateBitmap();
    // A zoom of 0 or less is not applied again. SetZoom calls UpdateBitmap a second time, which
    // returns at once because the bitmaps now match.
    if (GetZoom() > 0) SetZoom(GetZoom(), false);
    viewport()->update();
}

// Markers.

void CImageView::RebuildMarkers()
{
    if (!m_document) return;
    const bool batchCropping = m_document->IsBatchCropping();
    // The overlay flag is set afresh on each rebuild, so the crop frame is asked for in batch
    // cropping and dropped when that ends.
    SetPaintFlags(kDrawOutside | kDrawMarkers | kDrawNoLoad | (batchCropping ? kDrawOverlay : 0));
    Vantor::FlagLocationList locations;
    Vantor::CImage* image = m_document->GetImage();
    if (image) image->GetFlagLocations(locations);
    // Without a bitmap the height is 0 and the flipped rows come out negative; the next rebuild
    // with a bitmap puts them right.
    const double height = m_document->GetBitmap() ? m_document->GetBitmap()->GetHeight() : 0;
    std::vector<CDoublePoint> positions;
    positions.reserve(locations.size());
    // Positions and locations are matched by index. A flag without a location still gets an entry,
    // at (0, 0), so that the later markers keep their own positions.
    for (const Vantor::CFlagLocationRef& ref : locations)
        positions.push_back(ref.location ? CDoublePoint{ref.location->GetX(), height - ref.location->GetY()}
                                         : CDoublePoint{});
    SetMarkers(std::move(locations), std::move(positions));
    // Has to follow SetMarkers, because GetCrop reads the corners from the viewer's markers and
    // not from the image.
    if (batchCropping) ComputeCropSize();
    viewport()->update();
}

void CImageView::RedrawMarker(int index)
{
    // The rectangle is taken before the rebuild, while the viewer still has the marker at its old
    // place.
    if (index >= 0 && index < int(GetMarkers().size())) viewport()->update(MarkerRectToClient(GetMarkerRect(index)));
    RebuildMarkers();
}

void CImageView::UpdateOverlay()
{
    RebuildMarkers();
}

QPixmap CImageView::GetMarkerBitmap(int32_t markerNumber, bool highlighted) const
{
    return LoadMarkerIcon(markerNumber, highlighted);
}

Vantor::CFlagID CImageView::GetMarkerIdentifier() const
{
    // Falls back to a default CFlagID when there is no document, frame or window management.
    const CMainFrame* frame = m_document ? m_document->Frame() : nullptr;
    const IImageWindows* windows = frame ? frame->GetImageWindows() : nullptr;
    return windows ? windows->GetCurrentFlagKey() : Vantor::CFlagID();
}

// Status panes.

void CImageView::ShowMarkerCoordinates(const CDoublePoint& position)
{
    CMainFrame* frame = m_document ? m_document->Frame() : nullptr;
    CZebStatusBar* bar = frame ? frame->StatusBar() : nullptr;
    if (!bar) return;
    // The pane is allocated on first use and kept for the later calls of the drag; 0 stands for no
    // pane.
    if (!m_coordinatesPane) m_coordinatesPane = bar->AllocatePane(CZebStatusBar::kTextPane);
    bar->SetPaneText(m_coordinatesPane, QString::asprintf(" x = %.1f,  y = %.1f ", position.x, position.y), true);
}

void CImageView::ReleaseCoordinatesPane()
{
    CMainFrame* frame = m_document ? m_document->Frame() : nullptr;
    if (m_coordinatesPane && frame && frame->StatusBar()) frame->StatusBar()->ReleasePane(m_coordinatesPane);
    // The number is cleared even when no status bar was there to take the pane back, so the next
    // use allocates a new one.
    m_coordinatesPane = 0;
}

void CImageView::ReleaseCropSizePane()
{
    CMainFrame* frame = m_document ? m_document->Frame() : nullptr;
    if (m_cropSizePane && frame && frame->StatusBar()) frame->StatusBar()->ReleasePane(m_cropSizePane);
    m_cropSizePane = 0;
}

// The crop frame.

bool CImageView::GetCrop(Vantor::SBatchCrop& crop) const
{
    // Works on the markers as the viewer holds them, so a corner being dragged counts before its
    // flag location is written. Fails without an image or bitmap, since the flip needs the height.
    const Vantor::CImage* image = m_document ? m_document->GetImage() : nullptr;
    if (!image || !m_document->GetBitmap()) return false;
    // The corner flags the run reads: keyed by the image's own number, wherever their markers lie.
    const std::vector<Vantor::CFlagLocationRef>& markers = GetMarkers();
    const std::vector<CDoublePoint>& positions = GetMarkerPositions();
    const double height = m_document->GetBitmap()->GetHeight();
    auto corner = [&](uint32_t flagNumber, CDoublePoint& point) {
        // The key joins image number and flag number, so a flag 0 that belongs to another image is
        // not taken for this image's corner.
        const Vantor::CFlagID key(image->GetImageNumber(), flagNumber);
        for (size_t i = 0; i < markers.size() && i < positions.size(); ++i)
            if (markers[i].flag && markers[i].flag->GetKey() == key) {
                point = FlipRows(positions[i], height); // where the marker is now, also while dragged
                return true;
            }
        return false;
    };
    CDoublePoint p0, p1, p3;
    // Three corners are enough for GetBatchCrop, so flag 2 is not looked up. If one of the three
    // is missing there is no crop at all, and crop stays untouched.
    if (!corner(0, p0) || !corner(1, p1) || !corner(3, p3)) return false;
    crop = Vantor::GetBatchCrop(p0, p1, p3);
    return true;
}

std::vector<QLineF> CImageView::GetCropFrameLines() const
{
    Vantor::SBatchCrop crop;
    if (!GetCrop(crop)) return {};
    // GetCrop succeeds only with a bitmap, so the pointer needs no check here.
    const double height = m_document->GetBitmap()->GetHeight();
    const double z = GetZoom();
    auto shown = [&](const CDoublePoint& corner) {
        // Turns the corner back to rows from the top, then zooms it. With a height of 600 and a
        // zoom of 0.5, the corner (100, 500) becomes (100, 100) and is drawn at (50, 50).
        const CDoublePoint p = FlipRows(corner, height);
        return QPointF(p.x * z, p.y * z);
    };
    const Vantor::CQuadrilateral& r = crop.rectangle;
    const QPointF topLeft = shown(r.topLeft), topRight = shown(r.topRight);
    const QPointF bottomLeft = shown(r.bottomLeft), bottomRight = shown(r.bottomRight);
    return {QLineF(bottomLeft, bottomRight), QLineF(bottomRight, topRight), QLineF(topRight, topLeft),
            QLineF(topLeft, bottomLeft)};
}

void CImageView::ComputeCropSize()
{
    Vantor::SBatchCrop crop;
    if (!GetCrop(crop)) {
        // Resets the size as well as the pane, so GetCropWidth and GetCropHeight do not report a
        // crop whose corners are gone.
        m_cropWidth = m_cropHeight = 0;
        ReleaseCropSizePane();
        return;
    }
    m_cropWidth = crop.width;
    m_cropHeight = crop.height;
    ShowCropSize();
}

bool CImageView::IsInActiveWindow() const
{
    const QMdiSubWindow* window = m_document ? m_document->GetFrameWindow() : nullptr;
    // windowState holds several flags at once, for example active and maximized, so the bit is
    // tested instead of comparing the whole value.
    return window && (window->windowState() & Qt::WindowActive);
}

void CImageView::ShowCropSize()
{
    CMainFrame* frame = m_document ? m_document->Frame() : nullptr;
    CZebStatusBar* bar = frame ? frame->StatusBar() : nullptr;
    // One crop size in the bar: the active window's.
    if (!bar || !IsInActiveWindow()) return;
    // An inactive window returns above without giving up a pane it already has;
    // ReleaseCropSizePane does that.
    if (!m_cropSizePane) m_cropSizePane = bar->AllocatePane(CZebStatusBar::kTextPane);
    std::string text;
    Vantor::FormatMessageText(text, kMessageCropSize, m_cropWidth, m_cropHeight);
    bar->SetPaneText(m_cropSizePane, QString::fromStdString(text), true);
}

void CImageView::DrawCropFrame(QPainter& painter)
{
    const std::vector<QLineF> lines = GetCropFrameLines();
    if (lines.empty()) return;
    painter.save();
    // Inverts what lies under the lines, so they show on any picture.
    painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // A pen of width 0 is cosmetic in Qt: the line stays one pixel wide whatever the painter's
    // transform.
    painter.setPen(QPen(Qt::white, 0));
    for (const QLineF& line : lines) painter.drawLine(line);
    painter.restore();
}

void CImageView::OnDrawOverlay(QPainter& painter)
{
    // A preview image gets no crop frame, even when the overlay is being drawn.
    if (!IsPreviewImage()) DrawCropFrame(painter);
}

// Dragging.

void CImageView::SetMarkerDropMode(bool on)
{
    if (!m_document) return;
    Vantor::CApplication& application = m_document->GetApplication();
    // The mode belongs to the application and so is shared by the image windows. Leaving early
    // when nothing changes saves a repaint of the main frame, which matters because FollowCtrl
    // runs on each key event.
    if (application.GetMarkerDropMode() == on) return;
    application.SetMarkerDropMode(on);
    if (CMainFrame* frame = m_document->Frame()) frame->update();
}

void CImageView::OnMarkerDragStart()
{
    const int dragged = GetDraggedMarker();
    if (!m_document || dragged < 0) return;
    const bool batchCropping = m_document->IsBatchCropping();
    if (const Vantor::CFlag* flag = GetMarkers()[size_t(dragged)].flag.Get()) {
        CMainFrame* frame = m_document->Frame();
        // Records the picked-up flag in the shared window management, where GetMarkerIdentifier of
        // any image view reads the current key.
        if (IImageWindows* windows = frame ? frame->GetImageWindows() : nullptr) windows->SetCurrentFlagKey(flag->GetKey());
    }
    if (batchCropping) ShowCropSize();
    ShowMarkerCoordinates(GetMarkerPositions()[size_t(dragged)]);
    // Saved before Ctrl can change the mode below; OnMarkerDropped puts this value back. Saving it
    // after the switch would leave the mode on for later drops.
    m_savedMarkerDropMode = m_document->GetApplication().GetMarkerDropMode();
    if ((QGuiApplication::keyboardModifiers() & Qt::ControlModifier) && !m_savedMarkerDropMode) SetMarkerDropMode(true);
}

void CImageView::OnDrawMarkerDrag(QPainter&, bool before)
{
    const int dragged = GetDraggedMarker();
    // Acts in the pass before the drawing and skips the other, so the panes are updated once per
    // redraw. GetCrop reads the moving positions, so the crop size follows the drag.
    if (!before || !m_document || dragged < 0) return;
    if (m_document->IsBatchCropping()) ComputeCropSize();
    ShowMarkerCoordinates(GetMarkerPositions()[size_t(dragged)]);
}

void CImageView::FollowCtrl(bool ctrl)
{
    if (GetDraggedMarker() < 0 || !m_document) return;
    // During a drag the mode is simply whether Ctrl is down, even if it was on at the start; the
    // saved value returns with the drop.
    if (m_document->GetApplication().GetMarkerDropMode() != ctrl) SetMarkerDropMode(ctrl);
}

void CImageView::keyPressEvent(QKeyEvent* event)
{
    // Qt reports a key event's modifiers as they stand just after it, so pressing Ctrl itself
    // switches the mode on and releasing it switches it off.
    FollowCtrl(event->modifiers() & Qt::ControlModifier);
    CBitmapViewer::keyPressEvent(event);
}

void CImageView::keyReleaseEvent(QKeyEvent* event)
{
    FollowCtrl(event->modifiers() & Qt::ControlModifier);
    CBitmapViewer::keyReleaseEvent(event);
}

void CImageView::OnMarkerDropped(int index)
{
    // Comes before the checks, so the coordinates pane goes away even when the drop is not
    // handled.
    ReleaseCoordinatesPane();
    if (!m_document || index < 0 || index >= int(GetMarkers().size())) return;
    const Vantor::CFlagLocationRef marker = GetMarkers()[size_t(index)];
    const CDoublePoint position = GetMarkerPositions()[size_t(index)];
    const double height = m_document->GetBitmap() ? m_document->GetBitmap()->GetHeight() : 0;
    // The location must be written first: the refinement starts its search from it, and
    // RebuildMarkers reads the positions back from it. With a height of 600, a drop at row 150 is
    // stored as y = 450. The other state bits are kept.
    if (marker.location)
        marker.location->SetPosition({position.x, height - position.y},
                                     marker.location->GetState() | Vantor::kFlagLocationShown);
    // The result is not needed: when the refinement fails, the location keeps the position where
    // the user dropped the marker.
    if (m_document->GetApplication().GetMarkerDropMode()) {
        CWaitCursor wait;
        AdjustDroppedMarker(index);
    }
    RebuildMarkers();
    const Vantor::CProject* project = m_document->GetActiveProject();
    // With locked flags a corner moved in one image is passed on to the others. This runs after
    // the location is written and the markers are rebuilt, and not with fewer than four markers.
    if (m_document->IsBatchCropping() && project && project->GetLockFlags() && GetMarkers().size() >= 4)
        if (CMainFrame* frame = m_document->Frame(); frame && m_document->GetImage())
            frame->CopyFlagToOtherImages(frame->FindImageIndex(m_document->GetImage()->GetSerialNumber()), index);
    // Has to come after the test of the mode above, or a drop with Ctrl held would lose its
    // refinement.
    SetMarkerDropMode(m_savedMarkerDropMode);
    MarkActiveProjectModified(m_document->Frame());
}

int32_t CImageView::RefinementMargin(double zoom)
{
    // The smaller the zoom, the coarser the drop and the wider the search. The limits lie just
    // under round values, so a zoom of exactly 0.5 gives 14 and 0.25 gives 24, without relying on
    // an exact comparison of doubles; 0.1 gives 50.
    if (zoom > 0.74) return 10;
    if (zoom > 0.49) return 14;
    if (zoom > 0.24) return 24;
    if (zoom > 0.19) return 30;
    if (zoom > 0.14) return 35;
    return 50;
}

bool CImageView::AdjustDroppedMarker(int index)
{
    // Crop corners are placed by hand and do not mark matching picture content, so batch cropping
    // is never refined.
    if (!m_document || m_document->IsBatchCropping() || index < 0 || index >= int(GetMarkers().size())) return false;
    Vantor::CProject* project = m_document->GetActiveProject();
    CMainFrame* frame = m_document->Frame();
    IImageWindows* windows = frame ? frame->GetImageWindows() : nullptr;
    Vantor::CImage* image = m_document->GetImage();
    const Vantor::CFlagLocationRef marker = GetMarkers()[size_t(index)];
    // windows is non-null only when frame is, so frame can be used below without a check of its
    // own.
    if (!project || !windows || !image || !marker.flag || !marker.location || !m_document->GetBitmap()) return false;

    // The reference: the first other open image whose location of this flag is set.
    CSmartPtr<Vantor::CMultiResolutionBitmap> reference;
    CDoublePoint referencePoint;
    for (const CSmartPtr<Vantor::CFlagLocation>& location : marker.flag->GetLocations()) {
        // Passes over empty entries and this image's own location, which would only match the
        // picture with itself. Locations not marked as shown and images without an open window or
        // bitmap are skipped too.
        if (!location || location->GetImageSerial() == image->GetSerialNumber()) continue;
        if (!(location->GetState() & Vantor::kFlagLocationShown)) continue;
        IImageWindow* window = windows->FindImageWindow(location->GetImageSerial());
        CBitmapViewer* viewer = window ? window->GetViewer() : nullptr;
        if (!viewer || !viewer->GetBitmap()) continue;
        reference = viewer->GetBitmap();
        // Kept in flag coordinates, with y from the bottom, like the location of the dropped
        // marker. The search gets both in the same system, so nothing is flipped here.
        referencePoint = location->GetPosition();
        break;
    }
    if (!reference) return false;
    CSmartPtr<Vantor::CMultiResolutionBitmapView> referenceView = reference->CreateView(0, 4, 0);
    if (!referenceView) return false;
    Vantor::CPixelCloud cloud;
    Vantor::SampleNeighbourhood(*referenceView, referencePoint, cloud);
    // Too few sampled points, for example near the edge of the picture, give up the refinement
    // quietly; no message is shown.
    if (cloud.GetCount() < kRefinementMinimumPoints) return false;

    const int32_t margin = RefinementMargin(GetZoom());
    CSmartPtr<Vantor::CMultiResolutionBitmapView> view = m_document->GetBitmap()->CreateView(0, 4, 0);
    if (!view) return false;
    Vantor::CProgressNotifier notifier(project, frame->CreateProgressHandler().Get(), "");
    CError report;
    // Starts as the dropped position, the same point the search is centred on; margin then limits
    // the search alike on all four sides.
    CDoublePoint found = marker.location->GetPosition();
    Vantor::CFindPosition search;
    search.FindInRange(*project, report, *view, marker.location->GetPosition(), referencePoint, margin, margin,
                       margin, margin, kRefinementRotationRange, found, cloud, image->GetImageNumber(),
                       int32_t(marker.flag->GetKey().GetFlagNumber()), notifier);
    // On an error the user sees the report and found is thrown away, so the location is still the
    // one OnMarkerDropped wrote.
    if (report.HasErrors()) {
        ShowError(&report, false);
        return false;
    }
    marker.location->SetPosition(found, marker.location->GetState() | Vantor::kFlagLocationShown);
    RebuildMarkers();
    return true;
}

// Commands.

void CImageView::SharpenImage(int32_t strength)
{
    if (!m_document || !m_document->GetImage()) return;
    Vantor::CProject* project = m_document->GetActiveProject();
    CMainFrame* frame = m_document->Frame();
    // The image can be open without a project or a main frame; the notifier then gets null for
    // them.
    Vantor::CProgressNotifier notifier(project, frame ? frame->CreateProgressHandler().Get() : nullptr, "");
    CWaitCursor wait;
    // Comes before the document changes the pixels; ApplyImageSize keeps the same order before it
    // resizes.
    if (project) project->Terminate(0);
    const Vantor::CImageNumber number = m_document->GetImage()->GetImageNumber();
    // The sign alone picks the text: positive reports sharpening, anything else softening.
    notifier.SetText(Vantor::CMessageText(strength > 0 ? kMessageSharpening : kMessageSoftening,
                                          number.GetText(Vantor::CImageNumber::kShortText)));
    m_document->Sharpen(strength, &notifier);
}

void CImageView::OnImageSize()
{
    if (!m_document || !m_document->GetBitmap() || !m_document->GetImage()) return;
    const Vantor::CMultiResolutionBitmap& bitmap = *m_document->GetBitmap();
    CDlgImageSize dialog(bitmap.GetWidth(), bitmap.GetHeight(), bitmap.GetPixelKind(), this);
    if (GetUserInterface().ExecDialog(dialog) != QDialog::Accepted) return;
    // Only the width is passed on. ApplyImageSize turns it into a single factor for the whole
    // image, so the height the dialog shows is not used.
    ApplyImageSize(ImageSize::RoundHalfUp(dialog.GetCurrentWidth()));
}

bool CImageView::ApplyImageSize(int32_t newWidth)
{
    if (!m_document || !m_document->GetBitmap() || !m_document->GetImage()) return false;
    const int32_t width = m_document->GetBitmap()->GetWidth();
    // An unchanged width returns before the project is terminated. A current width below 1 is
    // refused because it is the divisor of the factor.
    if (newWidth == width || newWidth < 1 || width < 1) return false;
    // Going from 4000 to 1000 pixels gives 0.25. The cast keeps this from being an integer
    // division, which would give 0.
    const double factor = double(newWidth) / width;
    Vantor::CProject* project = m_document->GetActiveProject();
    CMainFrame* frame = m_document->Frame();
    Vantor::CProgressNotifier notifier(project, frame ? frame->CreateProgressHandler().Get() : nullptr, "");
    const Vantor::CImageNumber number = m_document->GetImage()->GetImageNumber();
    notifier.SetText(Vantor::CMessageText(kMessageResizing, number.GetText(Vantor::CImageNumber::kShortText)));
    if (project) project->Terminate(0);
    // The document scales the flag locations with the bitmap: the markers follow them.
    if (!m_document->Resize(factor, &notifier)) return false;
    // The viewer's marker positions are copies made for the old height, so they are computed again
    // from the scaled locations.
    RebuildMarkers();
    m_document->UpdateTitle();
    if (IProjectDocument* owner = frame ? frame->GetActiveProjectDocument() : nullptr)
        if (IProjectView* pages = owner->GetView()) pages->RefreshPages(kHintImageWindows);
    return true;
}

void CImageView::OnImageComments()
{
    Vantor::CImage* image = m_document ? m_document->GetImage() : nullptr;
    if (!image) return;
    CDlgImageComments dialog(image->GetFileInformation(), this);
    GetUserInterface().ExecDialog(dialog);
}

void CImageView::contextMenuEvent(QContextMenuEvent* event)
{
    CMainFrame* frame = m_document ? m_document->Frame() : nullptr;
    if (!frame) return;
    // Activates the clicked window before the menu is built, so the menu does not open while
    // another image window is the active one.
    if (QMdiSubWindow* child = m_document->GetFrameWindow()) frame->MdiArea()->setActiveSubWindow(child);
    const std::vector<SMenuEntry> entries = LoadMenuResource(kMenuImageContext);
    // The resource must begin with a popup, whose children form the menu; otherwise no menu
    // appears.
    if (entries.empty() || entries.front().kind != SMenuEntry::kPopup) return;
    std::unique_ptr<QMenu> menu(BuildPopupMenu(entries.front().children, frame->Commands(), frame));
    // exec returns once the menu is closed, so the unique_ptr can delete it at the end. Its Qt
    // parent does no harm, as a deleted child removes itself from the parent.
    menu->exec(event->globalPos());
}
