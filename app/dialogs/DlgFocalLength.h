// The focal length of a lens for a film or sensor format (CFilmFormat), and back.
//
// CDlgFocalLengthFromMFOV (template 216 when it stands alone): shows the focal length (1061) of the
// field of view given (1195) for the format chosen in list 1063; the film width (1196) and height
// (1197) with their arrows (1103, 1086) can be typed for the custom format only. It changes
// nothing: its OK only closes it.
// CDlgMFOVFromFocalLength (template 185): the user types or steps (1074) a focal length and reads
// the field of view; the fisheye box (1065) chooses the lens kind. OK refuses a focal length outside
// the range the format allows (10383 with the limits; 11280 while the custom format has no size),
// then keeps the chosen format and the custom size as the user's default (FilmTypeSettings) and
// gives back the field of view, clamped to 1 up to the widest the lens kind allows.
//
// Both start with the default format of FilmTypeSettings (the custom one with its stored size, when
// there is one). Numbers are read and written in the "C" locale. Only the user's own edits run the
// recomputations: text written by the dialog never does. Main thread only.
#pragma once

#include "app/dialogs/FilmFormat.h"
#include "app/widgets/DialogWithValidation.h"

#include <cstdint>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLineEdit;
class CUpDownCtrl;

namespace FocalLengthControl {
inline constexpr int kOk = 1;
inline constexpr int kFocalLength = 1061;
inline constexpr int kFilmFormat = 1063;
inline constexpr int kFisheye = 1065;
inline constexpr int kFocalLengthSpin = 1074;
inline constexpr int kFilmHeightSpin = 1086;
inline constexpr int kFilmWidthSpin = 1103;
inline constexpr int kFieldOfView = 1195;
inline constexpr int kFilmWidth = 1196;
inline constexpr int kFilmHeight = 1197;
} // namespace FocalLengthControl

inline constexpr int kTemplateFieldOfViewFromFocalLength = 185;
inline constexpr int kTemplateFocalLengthFromFieldOfView = 216;
inline constexpr int32_t kMessageNoFilmSize = 11280;

class CDlgFocalLengthFromMFOV : public CDialogWithValidation {
public:
    explicit CDlgFocalLengthFromMFOV(int templateId = kTemplateFocalLengthFromFieldOfView, QWidget* parent = nullptr);

    // Each before the dialog runs; the values shown follow.
    void SetFisheye(bool fisheye);
    bool IsFisheye() const { return m_fisheye; }
    // Shows the field of view and its focal length.
    void SetFieldOfView(double degrees);
    double GetFieldOfView() const { return m_fieldOfView; }
    int32_t GetFilmType() const { return m_filmType; }

    // What the controls do (each also runs on the user's own edits).
    void OnFocalLengthEdited();
    void OnFocalLengthStep(int step);
    void OnFilmFormatChosen(int index);
    void OnFilmSizeEdited();
    void OnFilmSizeStep(QLineEdit* edit, int step);

protected:
    // The dialog of the given template whose focal length is typed (the derived dialog) or shown;
    // the most derived constructor calls InitDialog once all controls exist.
    CDlgFocalLengthFromMFOV(int templateId, bool focalLengthInput, QWidget* parent);

    // Shows the value computed from the other one.
    virtual void UpdateResult();
    virtual void UpdateLimits() {}
    // The values of the controls that are not read on their own (the fisheye box).
    virtual void ReadControls() {}

    CFilmFormat Format() const;
    // A focal length that differs from the member by more than the tolerance becomes the member.
    void TakeTypedFocalLength();
    QString Text(int item) const;
    QGridLayout* Grid() const { return m_grid; }

    bool m_fisheye = false;
    int32_t m_filmType = 0;
    double m_fieldOfView = 0;
    double m_focalLength = 0;
    int m_templateId;

    QComboBox* m_filmFormat = nullptr;
    QLineEdit* m_filmWidth = nullptr;
    QLineEdit* m_filmHeight = nullptr;
    QLineEdit* m_focalLengthEdit = nullptr;
    QLineEdit* m_fieldOfViewEdit = nullptr;

private:
    void BuildLayout(bool focalLengthInput);
    QLineEdit* AddNumberEdit(int id);
    CUpDownCtrl* AddFilmSizeSpin(int id, QLineEdit* edit);
    // The size texts of the film type; the custom format with the stored size when one is stored.
    void ShowFilmSize();
    void ApplyEnabledState();
    void Refresh();

    QGridLayout* m_grid = nullptr;
};

class CDlgMFOVFromFocalLength : public CDlgFocalLengthFromMFOV {
public:
    explicit CDlgMFOVFromFocalLength(QWidget* parent = nullptr);

    double GetLowerFocalLimit() const { return m_lowerLimit; }
    double GetUpperFocalLimit() const { return m_upperLimit; }

    void OnFisheyeClicked();
    void accept() override;
    bool ValidateControl(int id, QWidget* control, QString* message) override;

protected:
    void UpdateResult() override;
    void UpdateLimits() override;
    void ReadControls() override;

private:
    QCheckBox* m_fisheyeBox = nullptr;
    double m_lowerLimit = 0;
    double m_upperLimit = 0;
};
