// CPropRunAndFinalize: the last page of every project (template 182): starts and stops the run
// through the main frame, chooses the preview size, and finishes the work: the resulting image's
// save-as (1121), a batch cropping project from it (1120, command 32829 to the main window), or a
// stock lens from a lens-wizard result (1116). Its layout follows the project's family; hidden
// controls leave no gaps. The page's default hint tells how the family's work ends: the result
// saved (10367), a lens made (10991) or the photographs cropped (10992).
//
// Run state (hints 1 and 2): preview 1127 and run 1129 enabled while the frame has an active
// project and no run; stop 1132 while a run is under way; 1121 and 1120 while the result's window
// is open. Preview size: combo 1352 (PreviewSize 0..5); edit 1351 (PreviewWidthOrHeight) with its
// label 1354 is shown only for a fixed width (4, label 10348) or height (5, label 10349); a value
// under 32 becomes 32 when the edit loses the focus.
//
// Making a stock lens: without a lens changed by a lens-wizard run, or without the result's window,
// message 10149. Otherwise the new-lens dialog (PageDialogs.h); its name must be one plain file
// name (message 10743 otherwise, and nothing is written); the lens takes name and description and
// is saved as a stock lens; errors and warnings are shown.
#pragma once

#include "app/desktop/WindowCommands.h"
#include "app/pages/PropPM.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

inline constexpr int kTemplateRunAndFinalize = 182;
inline constexpr int kCaptionRunLensWizard = 10286;
inline constexpr int kCaptionRunBatchCropping = 10287;
inline constexpr int kCaptionRunStitching = 10288;

inline constexpr int kControlPreviewRun = 1127;
inline constexpr int kControlFullRun = 1129;
inline constexpr int kControlStopRun = 1132;
inline constexpr int kControlSaveResult = 1121;
inline constexpr int kControlCropResult = 1120;
inline constexpr int kControlMakeLens = 1116;
inline constexpr int kControlRunDetails = 1118;
inline constexpr int kControlPreviewSize = 1352;
inline constexpr int kControlPreviewPixels = 1351;
inline constexpr int kControlPreviewPixelsLabel = 1354;
inline constexpr int kControlPreviewSizeLabel = 1353;
inline constexpr int kControlResultLabel = 1123;
inline constexpr int kControlRunGroup = 1207;
inline constexpr int kControlFinishGroup = 1205;

inline constexpr int kMessageNoLensToMake = 10149;
inline constexpr int kTextOtherRun = 10191;
inline constexpr int kTextLensGroup = 10224;
inline constexpr int kTextPreviewWidth = 10348;
inline constexpr int kTextPreviewHeight = 10349;
inline constexpr uint32_t kSmallestPreviewPixels = 32;

class CPropRunAndFinalize : public CPropPM {
public:
    CPropRunAndFinalize(Vantor::CProject& project, CMainFrame* frame, int captionId);

    void OnProjectChanged(int hint) override;
    void UpdateRunState();
    void UpdatePreviewSizeControls(int kind);

    void OnPreviewRun();
    void OnFullRun();
    void OnStop();
    void OnSaveResult();
    void OnCropResult();
    void OnMakeLens();

private:
    void LayoutByFamily();
    void OnPreviewSizeChanged(int index);
    void OnPreviewPixelsEdited();
    void OnPreviewPixelsLeft();
    void WritePreviewPixels();
    bool IsResultOpen() const;

    QComboBox* m_previewSize;
    QLineEdit* m_previewPixels;
    QLabel* m_previewPixelsLabel;
    QWidget* m_previewRow;
    QGroupBox* m_finishGroup;
    uint32_t m_previewWidthOrHeight = 0;
};
