// CDistortionFinderView: the picture of the lens creator. It shows one image of the project in
// the bitmap viewer with twelve markers, four lines of three points (marker i is point i % 3 of
// line i / 3: top, right, bottom, left); the user drags each line's points onto an edge that is
// straight in reality.
//
// The markers are flags kept in one process-wide flag set (MarkerFlags), so they stay where the
// user left them from one use of the lens creator to the next, on any image. Their locations
// belong to the no-image serial and store y counted from the image's bottom, like every flag;
// the view flips it into the viewer's marker positions (y downward) and back. The set holds no
// flag or the twelve; a location beyond a newly shown image's width or height goes back to its
// default place.
//
// Without an image the view shows message 10285; with one, its window's caption is message 10333
// with the zoom. Main thread only.
#pragma once

#include "app/dialogs/ProjectImageLoad.h"
#include "app/widgets/BitmapViewer.h"
#include "engine/alignment/DistortionOptimizerBase.h"
#include "engine/foundation/RefCount.h"

#include <QSize>

namespace Vantor {
class CFlagSet;
class CProject;
} // namespace Vantor

inline constexpr int32_t kMessageLensCreatorZoom = 10333;
inline constexpr int kFinderMarkerCount = 12;

class CDistortionFinderView : public CBitmapViewer {
public:
    CDistortionFinderView(Vantor::CProject& project, QWidget* parent = nullptr);
    ~CDistortionFinderView() override;

    // The markers of the program's run; ResetMarkerFlags empties the set (tests).
    static Vantor::CFlagSet& MarkerFlags();
    static void ResetMarkerFlags();
    // Default place of marker i (0..11) in an image of that size (rounded to nearest); (0, 0) for
    // any other i.
    static Vantor::CDoublePoint GetDefaultPosition(int index, int32_t width, int32_t height);
    // The icon id of marker i; 0 beyond 11.
    static int32_t GetMarkerIconId(int index);

    void SetProgressSource(ProgressHandlerSource source) { m_progress = std::move(source); }

    // After the window exists and before the first image.
    void InitializeViewer();
    // Loads the image and places the markers; false when it could not be loaded (the markers stay).
    bool ShowImage(int32_t index);
    bool LoadImage(int32_t index);
    void ResetMarkers();
    void SelectNextMarker();
    void SelectPreviousMarker();
    int GetSelectedMarker() const { return m_selected; }
    bool AreMarkersAtDefaults() const { return m_atDefaults; }
    // Zooms out, not below the zoom that fits the image.
    void ZoomOutToLimit();
    double GetMinimumZoom() const { return m_minimumZoom; }

    // Level-0 size of the shown image; empty without one.
    QSize GetImageSize() const;
    static constexpr int GetLineCount() { return 4; }
    static constexpr int GetPointsPerLine() { return 3; }
    // The marker positions (picture pixels, y downward), marker 3 x row + column in each cell of a
    // 4 x 3 matrix; true when the user placed them (false at their defaults and without markers).
    bool CopyMarkerPositions(Vantor::CControlPointMatrix& points) const;

    void SetZoom(double zoom, bool force) override;

protected:
    QPixmap GetMarkerBitmap(int32_t markerNumber, bool kind2) const override;
    Vantor::CFlagID GetMarkerIdentifier() const override;
    void OnMarkerDragStart() override;
    void OnMarkerDropped(int index) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void CreateMarkers();
    void ShowSelectedMarker();
    int32_t ImageHeight() const;

    Vantor::CSmartPtr<Vantor::CProject> m_project;
    bool m_atDefaults = true;
    int m_selected = 0;
    double m_minimumZoom = 1.0;
    ProgressHandlerSource m_progress;
};
