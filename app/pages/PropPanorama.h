// CPropPanorama: the options page of a panorama project (template 138). How positions are found
// (radio group 1078: automatic search or a number of flags per junction), how the result is
// rendered, and for the optimiser modes whether the first image takes the project's tilt and roll.
//
// Flag modes by index: 1078 automatic (0, also any value not listed), 1079 one flag (1), 1080
// three (3), 1081 five (5), 1084 six (6), 1082 eight (8); 100 counts as 1 with alignImages, else
// as 2 (shown as automatic). Projects of fewer than three images offer 1084 and 1082 in the place
// of 1080 and 1081; a mode that does not fit the image count is switched to its counterpart
// (3 <-> 6, 5 <-> 8) whenever the page is updated (every change hint). Several-row panoramas
// (type 8) get 1078 and 1079 only and no first-position controls.
//
// Some source image above 8 bits per channel: 1046 shows ticked and is disabled (the project's
// workInternallyIn16Bits keeps its value). The first-position box 1355 is enabled for the modes 3,
// 5, 6 and 8 without horizontal rows; tilt 1358 and roll 1430 with their arrows when it is ticked
// as well. Typing stores the angle (clamped to -75..75 and -15..15), leaving the edit rewrites it;
// an arrow moves it by a degree to a whole degree. Sharpening 1185 only with anti-aliasing.
// Automatic positioning settings 1115 only for the automatic search (and with its dialog there).
#pragma once

#include "app/pages/PropPM.h"

#include <cstdint>

class CUpDownCtrl;
class QLineEdit;
class QRadioButton;

inline constexpr int kControlFlagsAutomatic = 1078;
inline constexpr int kControlFlags1 = 1079;
inline constexpr int kControlFlags3 = 1080;
inline constexpr int kControlFlags5 = 1081;
inline constexpr int kControlFlags6 = 1084;
inline constexpr int kControlFlags8 = 1082;
inline constexpr int kControlPositioningGroup = 1201;
inline constexpr int kControlFirstPositionGroup = 1420;
inline constexpr int kControlAlignRows = 1113;
inline constexpr int kControlWork16Bits = 1046;
inline constexpr int kControlWrapping360 = 1042;
inline constexpr int kControlSharpen = 1185;
inline constexpr int kControlOverwriteFirstPosition = 1355;
inline constexpr int kControlFirstTilt = 1358;
inline constexpr int kControlFirstRoll = 1430;
inline constexpr int kControlFirstTiltUpDown = 1359;
inline constexpr int kControlFirstRollUpDown = 1360;
inline constexpr int kControlTiltLabel = 1100;
inline constexpr int kControlRollLabel = 1183;

class CPropPanorama : public CPropPM {
public:
    CPropPanorama(Vantor::CProject& project, CMainFrame* frame);

    void OnProjectChanged(int hint) override;
    void UpdateControls();
    // One of the six radio buttons: the mode's value and its button.
    void SetFlagMode(uint32_t value, int buttonId);
    int GetFlagModeIndex() const { return m_flagModeIndex; }

protected:
    void ReloadFromProject() override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* CreatePositioningGroup();
    QWidget* CreateFirstPositionGroup();
    void LoadFromProject();
    void WriteFlagMode();
    void OnBoxClicked(int id, bool on);
    void UpdateImageViewOverlays();
    bool IsSeveralRows() const;

    int m_flagModeIndex = -1;
    bool m_opening = true; // no document is marked while the page is made
};
