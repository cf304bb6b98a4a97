// CPropPanoramaLens: the lens page of a panorama project (template 222). It chooses the project's
// lens among the stock lenses of the panorama lens folder (list 1094, description 1097), keeps that
// list (1068 new, 1114 edit, 1095 delete, through the lens dialog of PageDialogs.h), lets the
// project's tilt 1064 and roll 1180 override the stock lens's (box 1182), finds the camera
// position (1179, with its dialog installed) and, for several-row panoramas, chooses the main row
// (1066, as row letters).
//
// When the flag mode lets the stitch estimate the lens (5 or 8) the lens controls are hidden and
// the hint panel keeps hint 10314. Otherwise: 1182 is enabled unless the mode is 3 or 6; edit with
// one stock lens or more, delete with two or more; tilt, roll and their arrows when 1182 is enabled
// and ticked; the main row only for a project of more than one row; the camera position also
// needs a stock lens and more than one image.
//
// Choosing a lens or a main row marks the document modified; opening the page marks nothing. The
// project's active stock lens (its settings) follows every change of lens, tilt and roll. A camera
// position found becomes the project's tilt and roll; a search that found nothing changes nothing.
// Either way the search's messages are shown.
#pragma once

#include "app/pages/PropPM.h"

#include <cstdint>
#include <string>

class QListWidget;
class QLineEdit;

inline constexpr int kControlLensList = 1094;
inline constexpr int kControlLensDescription = 1097;
inline constexpr int kControlNewLens = 1068;
inline constexpr int kControlEditLens = 1114;
inline constexpr int kControlDeleteLens = 1095;
inline constexpr int kControlFindCameraPosition = 1179;
inline constexpr int kControlTiltRollOverride = 1182;
inline constexpr int kControlLensTilt = 1064;
inline constexpr int kControlLensTiltUpDown = 1075;
inline constexpr int kControlLensRoll = 1180;
inline constexpr int kControlLensRollUpDown = 1083;
inline constexpr int kControlMainRow = 1066;
inline constexpr int kControlMainRowUpDown = 1280;
inline constexpr int kControlMainRowLabel = 1281;
inline constexpr int kControlLensListLabel = 1111;
inline constexpr int kControlTiltRollGroup = 1296;

// Shown while the stitch estimates the lens.
inline constexpr int kHintLensEstimated = 10314;
// "%1" the last row's letters: a main row outside the project's rows.
inline constexpr int kMessageMainRowRange = 11140;

class CPropPanoramaLens : public CPropPM {
public:
    CPropPanoramaLens(Vantor::CProject& project, CMainFrame* frame);

    void UpdateLensControls();
    // The row clamped to the project's rows is stored and shown as its letters.
    void SetMainRow(int64_t row);
    // Letters only, of a row the project has; row receives the row found (clamped).
    bool ParseMainRow(const QString& text, int64_t& row);

    void OnNewLens();
    void OnEditLens();
    void OnDeleteLens();
    void OnFindCameraPosition();

    bool ValidateControl(int id, QWidget* control, QString* message) override;

protected:
    void showEvent(QShowEvent* event) override;
    void OnAnglesChanged() override;

private:
    void FillLensList();
    void LoadSelectedLens();
    void ShowDescription(const QString& text);
    void OnLensChosen();
    void OpenLensDialog(bool edit);
    QString SelectedName() const;
    void OnOverrideClicked(bool on);
    void OnMainRowLeft();
    void OnMainRowStep(int step);
    int GetEffectiveFlagMode() const;
    uint32_t RowCount();

    QListWidget* m_list;
    QLineEdit* m_description;
    QLineEdit* m_mainRow;
    bool m_opening = true;
};
