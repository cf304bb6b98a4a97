// CDlgNewLens (template 156): names the lens a lens-wizard run measured. It shows the values of the
// project's effective lens read-only (fisheye 1065, field of view 1060, tilt 1064, roll 1072, the
// misalignments 1062 and 1070, the distortion line 1184) and asks for a name (1096, at most 100
// characters) and a description (1097, at most 255). Button 1361 shows the focal length of the field
// of view in CDlgFocalLengthFromMFOV. OK refuses an empty name (10006, the focus back on the name);
// a name of blanks is a name. The dialog never changes the lens: the caller reads the name and
// description after QDialog::Accepted and keeps the lens (SaveNewLens).
//
// SaveNewLens: the project's effective lens gets the name and description and is saved as a stock
// lens. A name that cannot be a stock lens file's own name is refused (10743) before anything
// changes; problems are shown through ShowError. False when nothing was saved.
//
// Main thread only.
#pragma once

#include "app/widgets/DialogWithValidation.h"
#include "engine/project/lens/Lens.h"

#include <QString>

#include <cstdint>

class QCheckBox;
class QLineEdit;

namespace Vantor {
class CProject;
}

namespace NewLensControl {
inline constexpr int kOk = 1;
inline constexpr int kFieldOfView = 1060;
inline constexpr int kHorizontalMisalignment = 1062;
inline constexpr int kTilt = 1064;
inline constexpr int kFisheye = 1065;
inline constexpr int kVerticalMisalignment = 1070;
inline constexpr int kRoll = 1072;
inline constexpr int kName = 1096;
inline constexpr int kDescription = 1097;
inline constexpr int kDistortionLine = 1184;
inline constexpr int kFocalLength = 1361;
} // namespace NewLensControl

inline constexpr int kTemplateNewLens = 156;
inline constexpr int kNewLensNameLength = 100;
inline constexpr int kNewLensDescriptionLength = 255;

class CDlgNewLens : public CDialogWithValidation {
public:
    // The values of the project's effective lens (a new lens's when it has none).
    explicit CDlgNewLens(const Vantor::CProject& project, QWidget* parent = nullptr);

    // After OK.
    QString GetName() const;
    QString GetDescription() const;

    void OnFocalLength();
    void accept() override;

private:
    void BuildLayout();

    Vantor::CLens m_lens;
    QLineEdit* m_nameEdit = nullptr;
    QLineEdit* m_descriptionEdit = nullptr;
    QCheckBox* m_fisheyeBox = nullptr;
    QLineEdit* m_fieldOfViewEdit = nullptr;
};

bool SaveNewLens(Vantor::CProject& project, const QString& name, const QString& description);
