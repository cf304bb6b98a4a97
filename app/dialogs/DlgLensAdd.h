// CDlgLensAdd: creates a stock lens or changes one (template 158): name (1096), description
// (1097), the fisheye box (1065), field of view (1060), tilt (1064), roll (1072), the misalignment
// of the optical centre (1062 horizontal, 1070 vertical) and the distortion line (1184).
//
// It edits its own copy of the lens, so Cancel changes nothing. OK reads the edits, stores them into
// the copy, refuses an empty name (10006) and, unless the name is locked, a name that is no plain
// file name (10743), checks the values (field of view 1..120, 1..180 with the fisheye box, message
// 10007 or 10009; tilt -75..75; roll -15..15; misalignments -10..10), writes the copy as a stock
// lens (CApplication::SaveStockLens) and only then gives the project a new lens made from it. Every
// refusal leaves the dialog open. A lens of any fisheye type is saved as a full-frame fisheye.
//
// The arrows beside the numeric edits change the value by one without a limit (field of view, tilt
// and roll to a whole degree); the checks on OK report what is out of range.
//
// Use: construct, set the modes, run through the user-interface service (ExecDialog); after
// QDialog::Accepted read GetName, GetDescription or GetLens. Main thread only.
#pragma once

#include "app/widgets/DialogWithValidation.h"
#include "engine/foundation/RefCount.h"
#include "engine/project/lens/Lens.h"

#include <QString>

#include <cstdint>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class CUpDownCtrl;

namespace Vantor {
class CApplication;
class CProject;
} // namespace Vantor

namespace LensAddControl {
inline constexpr int kOk = 1;
inline constexpr int kFieldOfView = 1060;
inline constexpr int kHorizontalMisalignment = 1062;
inline constexpr int kTilt = 1064;
inline constexpr int kFisheye = 1065;
inline constexpr int kVerticalMisalignment = 1070;
inline constexpr int kRoll = 1072;
inline constexpr int kFieldOfViewSpin = 1073;
inline constexpr int kTiltSpin = 1075;
inline constexpr int kVerticalMisalignmentSpin = 1085;
inline constexpr int kName = 1096;
inline constexpr int kDescription = 1097;
inline constexpr int kFieldOfViewLabel = 1098;
inline constexpr int kTiltLabel = 1100;
inline constexpr int kHorizontalMisalignmentSpin = 1102;
inline constexpr int kDistortion = 1119;
inline constexpr int kFocalLength = 1181;
inline constexpr int kRollLabel = 1183;
inline constexpr int kDistortionLine = 1184;
inline constexpr int kRollSpin = 1186;
inline constexpr int kOrientationGroup = 1283;
} // namespace LensAddControl

inline constexpr int kTemplateLensAdd = 158;
inline constexpr int32_t kMessageLensNameMissing = 10006;
inline constexpr int32_t kMessageRectilinearFieldOfView = 10007;
inline constexpr int32_t kMessageFisheyeFieldOfView = 10009;
inline constexpr int32_t kMessageDistortionLine = 10183;
inline constexpr int32_t kMessageEditLensCaption = 10289;
inline constexpr int kLensNameLength = 100;
inline constexpr int kLensDescriptionLength = 1000;

class CDlgLensAdd : public CDialogWithValidation {
public:
    // The lens is copied (the caller's lens is not changed); the application writes the stock lens
    // and is not owned; the project (may be null) is held and receives the new lens on OK.
    CDlgLensAdd(const Vantor::CLens& lens, Vantor::CApplication& application, Vantor::CProject* project,
                QWidget* parent = nullptr);
    ~CDlgLensAdd() override;

    // The modes, each set before the dialog runs:
    // the dialog changes an existing stock lens: caption 10289, the name cannot be changed;
    void SetEditMode();
    // tilt and roll are hidden (still checked and stored with the lens's values);
    void SetReducedMode();
    // the fisheye box also enables the field of view; unticked, its edit is empty and unchecked
    // and the lens keeps its field of view.
    void SetCheckBoxGatesValues();

    // After OK.
    QString GetName() const { return QString::fromStdString(m_lens.GetName()); }
    QString GetDescription() const { return QString::fromStdString(m_lens.GetDescription()); }
    const Vantor::CLens& GetLens() const { return m_lens; }

    // What the controls do.
    // The field of view from a focal length (CDlgMFOVFromFocalLength): on OK it takes the fisheye
    // choice and the field of view from there.
    void OnFieldOfViewFromFocalLength();
    void OnFisheyeClicked();
    // Stores the edits into the lens copy, then opens the distortion dialog on it (needs the
    // project; the button is disabled without one) and takes the coefficients it ends with.
    void OnDistortion();
    // OK.
    void accept() override;

    bool ValidateControl(int id, QWidget* control, QString* message) override;

private:
    QLineEdit* AddNumberEdit(int id);
    // Arrows beside the edit: a step reads the edit into the value, moves it (by a whole degree, or
    // by one) and writes it back.
    CUpDownCtrl* AddSpin(int id, QLineEdit* edit, double& value);
    CUpDownCtrl* AddSpin(int id, QLineEdit* edit, int& value);
    void BuildLayout();
    // The controls from the members and the lens copy; the gate applied.
    void UpdateControls();
    void ShowFieldOfView();
    void ApplyGate();
    // The members from the edits that hold numbers (a disabled field of view is not read).
    void ReadEdits();
    // ReadEdits, then name, description, type, field of view, tilt, roll and misalignments into the
    // lens copy.
    void SaveToLens();
    void Refuse(int32_t messageId, QWidget* control);

    Vantor::CLens m_lens;
    Vantor::CApplication& m_application;
    Vantor::CSmartPtr<Vantor::CProject> m_project;
    bool m_fisheye = false;
    int m_horizontalMisalignment = 0;
    int m_verticalMisalignment = 0;
    double m_fieldOfView = 0;
    double m_tilt = 0;
    double m_roll = 0;
    bool m_editMode = false;
    bool m_gatedMode = false;

    QLineEdit* m_nameEdit = nullptr;
    QLineEdit* m_descriptionEdit = nullptr;
    QCheckBox* m_fisheyeBox = nullptr;
    QLineEdit* m_fieldOfViewEdit = nullptr;
    QLineEdit* m_tiltEdit = nullptr;
    QLineEdit* m_rollEdit = nullptr;
    QLineEdit* m_horizontalEdit = nullptr;
    QLineEdit* m_verticalEdit = nullptr;
    QLabel* m_distortionLine = nullptr;
};
