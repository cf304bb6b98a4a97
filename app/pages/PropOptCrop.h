// CPropOptCrop: the cropping page of a batch cropping project (template 139): where the cropped
// pictures go (folder 1043, chosen with 1026 through the main frame, which then sends hint 3), the
// suffix of their names (1025, at most 50 characters), anti-aliasing (1112) and the flag lock
// (1169), which enables the copy of the first image's crop flags to the others (1117, carried out
// by the main frame). Typing stores the folder and the suffix at once.
//
// The suffix is checked as it is typed by the rule of the run (no path separator, no control
// character): an unusable suffix shows red, and checking the page (before a run) reports it with
// message 10860. Hint 3 and restoring the defaults load the folder and the suffix again.
#pragma once

#include "app/pages/PropPM.h"

inline constexpr int kControlOutputFolder = 1043;
inline constexpr int kControlChooseFolder = 1026;
inline constexpr int kControlFileSuffix = 1025;
inline constexpr int kControlLockFlags = 1169;
inline constexpr int kControlCopyCropFlags = 1117;
inline constexpr int kFileSuffixLength = 50;

class CPropOptCrop : public CPropPM {
public:
    CPropOptCrop(Vantor::CProject& project, CMainFrame* frame);

    void OnProjectChanged(int hint) override;
    bool ValidateControl(int id, QWidget* control, QString* message) override;

protected:
    void ReloadFromProject() override;

private:
    // The project's folder and suffix into their edits.
    void WriteNames();
    void OnFolderEdited();
    void OnSuffixEdited();
    void OnLockClicked(bool on);
    void OnChooseFolder();
    void OnCopyCropFlags();
};
