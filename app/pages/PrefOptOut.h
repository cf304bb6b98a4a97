// CPrefOptOut: the preferences page of the questions and start-up checks that can be switched off
// (template 243). Each box shows the inverse of its value in the section "OptOut" (ticked: shown);
// apply stores the inverse of every box, and "SaveUnsentBugReport", which has no box, as it was.
// Clicking the first three boxes lights the sheet's Apply button.
#pragma once

#include "app/pages/PreferencePage.h"

namespace Vantor {
class IConfiguration;
}

namespace PrefOptOutControl {
inline constexpr int kCheckHardware = 1340;
inline constexpr int kSendBugReport = 1342;
inline constexpr int kCheckPhysicalMemory = 1345;
inline constexpr int kCheckDisplay = 1347;
inline constexpr int kCheckLargeNonTiff = 1348;
inline constexpr int kWarnUnreadable = 1349;
} // namespace PrefOptOutControl

inline constexpr int kTemplatePrefOptOut = 243;

class CPrefOptOut : public CPreferencePage {
public:
    explicit CPrefOptOut(Vantor::IConfiguration& store, QWidget* parent = nullptr);

    void OnApply() override;

private:
    Vantor::IConfiguration& m_store;
    bool m_keepUnsentBugReport = false; // the inverse of "SaveUnsentBugReport"
};
