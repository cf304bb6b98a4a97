// CPropMosaicLens: the lens page of a mosaic project (template 189). The optional correction lens
// (box 1282, the project's UseCorrectionLens) is one of the stock lenses of the mosaic lens folder
// (list 1094, description 1097), changed (1114) or deleted (1095) here, or measured anew (1068:
// the lens creator, then the lens dialog to name and save it; both from PageDialogs.h, and the
// button stays disabled without them).
//
// Without stock lenses only the new lens (with its label 1111) is offered; with some, the box
// enables the list and its buttons, and unticked it clears the list's selection. Picking a lens,
// the box and every change of the list mark the document modified; opening the page marks nothing.
// The project's active stock lens (its settings) follows every change of lens.
#pragma once

#include "app/pages/PropPM.h"

class QCheckBox;
class QListWidget;
class QLineEdit;

inline constexpr int kControlCorrectionLens = 1282;
inline constexpr int kControlCorrectionLensList = 1094;
inline constexpr int kControlCorrectionLensDescription = 1097;
inline constexpr int kControlNewCorrectionLens = 1068;
inline constexpr int kControlEditCorrectionLens = 1114;
inline constexpr int kControlDeleteCorrectionLens = 1095;
inline constexpr int kControlNewCorrectionLensLabel = 1111;

class CPropMosaicLens : public CPropPM {
public:
    CPropMosaicLens(Vantor::CProject& project, CMainFrame* frame);

    // The enabled controls and the list's selection by the list and the box.
    void UpdateLensControls();

    void OnNewLens();
    void OnEditLens();
    void OnDeleteLens();

private:
    // The selected stock lens read into the project's lens; its description shown.
    void LoadSelectedLens();
    void OnLensChosen();
    void OnCorrectionLensClicked(bool on);
    // After the lens dialog's OK: its lens listed, selected and read into the project.
    void TakeDialogLens(const Vantor::CLens& lens);
    void ShowDescription(const QString& text);

    QListWidget* m_list;
    QLineEdit* m_description;
    QCheckBox* m_useLens;
};
