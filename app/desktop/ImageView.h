// CImageView: the view of an image window, a bitmap viewer on its document's bitmap. It shows the
// image's flags as markers (y of a flag location counts from the image's bottom), lets the user
// drag them (with an optional refinement of the dropped position by correlation with the same
// flag in another open image: CApplication's marker drop mode, Ctrl toggles it for one drop),
// shows the dragged marker's coordinates and, for batch cropping, the crop frame and its size in
// status panes; it sharpens, softens and resizes the image, shows its file's tags and prints it.
//
// The crop frame (the rectangle a run cuts for corner flags 0, 1 and 3) is painted with the
// overlay, inverting what lies under it. Commands: 32807 zoom out, 32808 zoom in, 32798 sharpen, 32799 soften, 32810
// image size, 32844 the file's tags, print (57607) and print direct (57608) printing plainly, sized
// print (32831) and print preview (57609) asking for the print size first; 32847 does nothing.
// Main thread only.
#pragma once

#include "app/desktop/CommandTarget.h"
#include "app/desktop/PrintGeometry.h"
#include "app/desktop/WindowCommands.h"
#include "app/widgets/BitmapViewer.h"
#include "engine/project/FlagID.h"

#include <QLineF>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

class CImageDoc;
class QPrinter;

namespace Vantor {
struct SBatchCrop;
} // namespace Vantor

inline constexpr int kCommandZoomOut = 32807;
inline constexpr int kCommandZoomIn = 32808;
inline constexpr int kCommandSharpen = 32798;
inline constexpr int kCommandSoften = 32799;
inline constexpr int kCommandImageSize = 32810;
inline constexpr int kCommandImageComments = 32844;
inline constexpr int kCommandPrintSized = 32831;
inline constexpr int kCommandImageUnused = 32830;
inline constexpr int kCommandImageNothing = 32847;
inline constexpr int32_t kMenuImageContext = 163;

inline constexpr int32_t kMessageCropSize = 10126;
inline constexpr int32_t kMessageSharpening = 10120;
inline constexpr int32_t kMessageSoftening = 10121;
inline constexpr int32_t kMessageResizing = 11000;
inline constexpr int32_t kMessageCannotPrint = 10100;
inline constexpr int32_t kMessagePrintJobPage = 10225;
inline constexpr int32_t kMessagePrintJob = 10230;

// Fewest points of a reference neighbourhood for a refinement, and its turn in degrees.
inline constexpr size_t kRefinementMinimumPoints = 50;
inline constexpr double kRefinementRotationRange = 36;

class CImageView : public CBitmapViewer, public CCommandTarget {
public:
    // What a print does and where it stands (sized print and the separate jobs come with the
    // print size dialog).
    struct SPrintState {
        bool sizedPrint = true;
        bool separateJobs = false;
        bool printingAllowed = true;
        PrintGeometry::SRect imageRect, sourceRect, pageRect;
        PrintGeometry::SPage page;
        double scale = 1.0;
        int lastPrintedPage = -1;
    };

    explicit CImageView(CImageDoc& document, QWidget* parent = nullptr);
    ~CImageView() override;

    // The document ended: the view gives up its panes and shows nothing of it any more.
    void ForgetDocument();
    CImageDoc* GetDocument() const { return m_document; }

    // The viewer takes the document's bitmap (with a screen colour transform) when it changed.
    void UpdateBitmap();
    void SetZoom(double zoom, bool force) override;
    void ZoomToFit() override;
    void OnInitialUpdate();
    // The document changed: the zoom again, repainted.
    void OnUpdate();

    // The markers from the image's flag locations; the crop size again.
    void RebuildMarkers();
    void RedrawMarker(int index);
    void UpdateOverlay();

    // The search margin of a refinement at the zoom, in pixels.
    static int32_t RefinementMargin(double zoom);
    // Refines the dropped marker's position by the same flag in the first other open image whose
    // location of it is set; false when nothing changed.
    bool AdjustDroppedMarker(int index);

    // Batch cropping: the size of the picture a run cuts for the markers of corner flags 0, 1 and 3
    // (0 by 0 without them), shown in the crop-size pane while this window is the active one.
    void ComputeCropSize();
    void ShowCropSize();
    void ReleaseCropSizePane();
    void ShowMarkerCoordinates(const Vantor::CDoublePoint& position);
    int GetCropWidth() const { return m_cropWidth; }
    int GetCropHeight() const { return m_cropHeight; }
    // The sides of the rectangle a run cuts (zoomed display coordinates: bottom, right, top, left
    // by the flags' names); none without the corner flags.
    std::vector<QLineF> GetCropFrameLines() const;

    // 32798 and 32799 (strength positive or negative).
    void SharpenImage(int32_t strength);
    // 32810: the image size dialog on the level-0 size, then ApplyImageSize with its width.
    void OnImageSize();
    // The image-size step after its dialog: resizes to the new width (rounded) when it differs;
    // the flags are scaled once (by the document). False when nothing changed.
    bool ApplyImageSize(int32_t newWidth);
    // 32844: the tags of the image's file.
    void OnImageComments();

    // Prints the visible part of the image over ceil(scale) pages: one job, or with separate jobs
    // a job per page, each under its own name. A sized print asks for the scale and the jobs first
    // (the print size dialog). Returns the names of the jobs started; none when the page could
    // not be laid out (10100 shown) or the print size dialog was cancelled.
    std::vector<QString> PrintImage(QPrinter& printer);
    SPrintState& PrintState() { return m_print; }
    // Print (plainly) and sized print: the print dialog first unless direct.
    void OnFilePrint(bool direct, bool sized);
    // The print size dialog, then the preview; cancelling the dialog shows no preview.
    void OnFilePrintPreview();

protected:
    QPixmap GetMarkerBitmap(int32_t markerNumber, bool highlighted) const override;
    // The frame's key of the flag whose marker was picked up last (any image window).
    Vantor::CFlagID GetMarkerIdentifier() const override;
    void OnDrawOverlay(QPainter& painter) override;
    void OnMarkerDragStart() override;
    void OnMarkerDropped(int index) override;
    void OnDrawMarkerDrag(QPainter& painter, bool before) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void MapCommands();
    void FollowCtrl(bool ctrl);
    void SetMarkerDropMode(bool on);
    bool IsPreviewImage() const;
    bool IsInActiveWindow() const;
    // The crop of the corner flags' markers as they lie now, in flag coordinates; false without them.
    bool GetCrop(Vantor::SBatchCrop& crop) const;
    void DrawCropFrame(QPainter& painter);
    void ReleaseCoordinatesPane();
    // The page and the visible part for the printer; the scale (asked for when askSize).
    bool BeginPrinting(QPrinter& printer, bool askSize);
    // The print size dialog; false when it was not closed with OK.
    bool AskPrintSize(double previousScale);
    std::vector<QString> PrintPages(QPrinter& printer, bool askSize);
    QString PrintJobName(int page, int pageCount) const;
    void PrintPage(QPainter& painter, int page);

    CImageDoc* m_document;
    int m_cropWidth = 0;
    int m_cropHeight = 0;
    int m_coordinatesPane = 0;
    int m_cropSizePane = 0;
    SPrintState m_print;
    bool m_savedMarkerDropMode = false;
};
