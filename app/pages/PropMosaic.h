// CPropMosaic: the options page of a mosaic project (template 137). How the images are placed
// (radio group 1078) and how the result is rendered.
//
// Flag modes by index: 1078 the automatic search (0, also any value not listed), 1104 the flags
// the neighbours share (1 when "aligned" 1105 is ticked, else 2; the stored 1, 2 and 100 show
// here), 1110 corner flags only (101). Corner flags turn adjust colours 1041, blending 1076/1077,
// "aligned" 1105 and automatic crop 1044 off; the positioning settings 1115 go with the automatic
// search only (and with their dialog installed). Unticking or ticking 1105 under the second button
// stores 100, the choice that follows 1105 (effective 1 or 2).
#pragma once

#include "app/pages/PropPM.h"

#include <cstdint>

inline constexpr int kControlMosaicAutomatic = 1078;
inline constexpr int kControlMosaicFlags = 1104;
inline constexpr int kControlMosaicCornerFlags = 1110;
inline constexpr int kControlAlignImages = 1105;

class CPropMosaic : public CPropPM {
public:
    CPropMosaic(Vantor::CProject& project, CMainFrame* frame);

    // One of the three radio buttons: the mode's value and its button.
    void SetFlagMode(uint32_t value, int buttonId);
    int GetFlagModeIndex() const { return m_flagModeIndex; }

protected:
    void ReloadFromProject() override;

private:
    QWidget* CreatePositioningGroup();
    QWidget* CreateRenderingGroup();
    void LoadFromProject();
    // The index of the value, and the controls it enables.
    void UpdateFlagControls(uint32_t value);
    void OnAlignImagesClicked(bool on);
    void UpdateImageViewOverlays();

    int m_flagModeIndex = 0;
    bool m_opening = true; // nothing is marked while the page is made
};
