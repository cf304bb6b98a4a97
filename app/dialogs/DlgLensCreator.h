// CDlgLensCreator (template 188): measures a lens's distortion on one photograph of the project.
// The finder view shows the image with twelve markers in four lines; the user drags each line's
// points onto an edge that is straight in reality and confirms. OK fits K1, K2, K3 and the
// misalignment of the optical centre that straighten the lines (CDistortionOptimizer) and writes
// them into the given lens, a rectilinear one; with the markers still at their defaults OK resets
// the lens. Without a picture, or when the fit fails (two points of a line on top of each other),
// OK tells why (11260, 11261) and the dialog stays open with the lens untouched. Cancel leaves the
// lens as it was.
//
// The image shown (navigation as in ImageNavigation.h) and the full-frame fisheye box (1065,
// always disabled) are remembered for the program's run; so are the markers (the finder view's).
// Main thread only.
#pragma once

#include "app/dialogs/ImageNavigation.h"
#include "app/dialogs/ProjectImageLoad.h"
#include "engine/foundation/RefCount.h"

#include <QDialog>

#include <cstdint>
#include <memory>

class CDistortionFinderView;
class QCheckBox;

namespace Vantor {
class CLens;
class CProject;
} // namespace Vantor

namespace LensCreatorControl {
inline constexpr int kOk = 1;
inline constexpr int kFisheye = 1065;
inline constexpr int kView = 1143;
inline constexpr int kZoomIn = 1284;
inline constexpr int kZoomOut = 1285;
inline constexpr int kZoomToFit = 1286;
inline constexpr int kNextMarker = 1287;
inline constexpr int kPreviousMarker = 1290;
inline constexpr int kResetMarkers = 1291;
} // namespace LensCreatorControl

inline constexpr int kTemplateLensCreator = 188;
inline constexpr int32_t kMessageLensCreatorNoPicture = 11260;
inline constexpr int32_t kMessageLensCreatorFitFailed = 11261;

class CDlgLensCreator : public QDialog {
public:
    // The lens is changed in place on OK and must outlive the dialog; the project is held.
    CDlgLensCreator(Vantor::CLens& lens, Vantor::CProject& project, QWidget* parent = nullptr,
                    ProgressHandlerSource progress = {});
    ~CDlgLensCreator() override;

    // The image index shown, kept for the program's run; ResetRemembered puts it and the fisheye
    // box back (tests).
    static int32_t GetCurrentImage();
    static void ResetRemembered();

    CDistortionFinderView& GetView() { return *m_view; }
    void accept() override;

private:
    void BuildLayout();
    void ShowCurrentImage();

    Vantor::CLens& m_lens;
    Vantor::CSmartPtr<Vantor::CProject> m_project;
    CDistortionFinderView* m_view = nullptr;
    QCheckBox* m_fisheye = nullptr;
    std::unique_ptr<CImageNavigation> m_navigation;
};
