// CDlgAutoStitchSetting: the settings of the automatic positioning of a panorama or mosaic project
// (template 181): the overlap of images side by side, from (1160) and to (1161), and one above the
// other (1168, 1170), how far the search goes across them (1416, 1419), the rotation searched
// (1164) and the search resolution (1158).
//
// It edits a working copy of the project's options: the defaults of the project's type, then the
// project's own. The checks (red text while typing, told on OK): from 10..95, to max(15, from)..100
// (a change of a "from" re-checks its "to"), across 0..50, rotation 0..15, resolution 1..5. The
// fields are read into the working copy, each clamped to its range, only when a button is handled:
// 1106 stores them as the defaults of the project's kind without a check; 1107 restores the
// built-in defaults of the type, stores them too and shows them; OK checks, writes the working copy
// into the project and calls the modified handler. Cancel leaves the project as it was (the stored
// defaults stay as the buttons left them).
//
// Use: construct, run through the user-interface service (ExecDialog). Main thread only.
#pragma once

#include "app/widgets/DialogWithValidation.h"
#include "engine/foundation/RefCount.h"
#include "engine/project/AutoStitchOptions.h"

#include <QString>

#include <functional>

class QLineEdit;

namespace Vantor {
class CProject;
}

namespace AutoStitchSettingControl {
inline constexpr int kOk = 1;
inline constexpr int kCancel = 2;
inline constexpr int kSaveAsDefaults = 1106;
inline constexpr int kDefaults = 1107;
inline constexpr int kResolution = 1158;
inline constexpr int kHorizontalFrom = 1160;
inline constexpr int kHorizontalTo = 1161;
inline constexpr int kRotation = 1164;
inline constexpr int kVerticalFrom = 1168;
inline constexpr int kVerticalTo = 1170;
inline constexpr int kHorizontalAcross = 1416;
inline constexpr int kVerticalAcross = 1419;
} // namespace AutoStitchSettingControl

inline constexpr int kTemplateAutoStitchSetting = 181;

// The rotation as its edit shows it: one decimal below 10 degrees, none from 10.
QString FormatRotation(double degrees);

class CDlgAutoStitchSetting : public CDialogWithValidation {
public:
    // The project is held; onModified (may be empty) follows every OK that wrote the project.
    explicit CDlgAutoStitchSetting(Vantor::CProject& project, QWidget* parent = nullptr,
                                   std::function<void()> onModified = {});
    ~CDlgAutoStitchSetting() override;

    // The working copy (the fields are read into it by the buttons only).
    const Vantor::CAutoStitchOptions& GetOptions() const { return m_options; }

    // What the buttons do.
    void OnSaveAsDefaults();
    void OnDefaults();
    void accept() override;

    bool ValidateControl(int id, QWidget* control, QString* message) override;

private:
    QLineEdit* AddEdit(int id, const QString& widest);
    void BuildLayout();
    // The working copy into the edits.
    void FillControls();
    // The edits into the working copy, each clamped to its range.
    void ReadBack();

    Vantor::CSmartPtr<Vantor::CProject> m_project;
    Vantor::CAutoStitchOptions m_options;
    std::function<void()> m_onModified;

    QLineEdit* m_horizontalFrom = nullptr;
    QLineEdit* m_horizontalTo = nullptr;
    QLineEdit* m_horizontalAcross = nullptr;
    QLineEdit* m_verticalFrom = nullptr;
    QLineEdit* m_verticalTo = nullptr;
    QLineEdit* m_verticalAcross = nullptr;
    QLineEdit* m_rotation = nullptr;
    QLineEdit* m_resolution = nullptr;
};
