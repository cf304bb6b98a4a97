// CDlgQuickTime: the options of a QuickTime VR movie (template 147): quality (slider 1014 with its
// edit 1047), codec (radios 1056 Sorenson Video, 1057 Cinepak, 1058 Photo JPEG), pan angle 1125,
// initial view angle 1126, viewer window 1171 x 1172, the picture's size 1173 x 1174 (shown only),
// the source image 1175 x 1176, the vertical view mode (radios 1389, 1404, 1406) and "open when
// done" 1431.
//
// It edits a copy of the movie parameters' options block and writes the copy back into them only
// on OK, so Cancel leaves them as they were; the copy, ending, becomes the defaults of later movies
// either way. The edits are checked in the order above (the initial view angle against the pan
// angle as typed); leaving the pan angle or the source width rounds the source width to a
// multiple of 24 and derives the source height again. When the picture's vertical limits do not
// straddle the horizon, or are nearly symmetric, the two other vertical modes are disabled and the
// mode is 0. OK refuses a Sorenson Video movie of 2048 source rows or more (10623).
//
// EditQuickTimeSaveParameters is the movie library's parameter check in the desktop
// (Vantor::SetQuickTimeSaveParametersEditor). Main thread only.
#pragma once

#include "app/widgets/DialogWithValidation.h"
#include "engine/bitmapio/QuickTimeVROptions.h"
#include "engine/foundation/RefCount.h"

#include <cstdint>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QSlider;

namespace Vantor {
class CBitmapFileSaveArguments;
class CQuickTimeFileSaveParameters;
} // namespace Vantor

namespace QuickTimeControl {
inline constexpr int kOk = 1;
inline constexpr int kQualitySlider = 1014;
inline constexpr int kQuality = 1047;
inline constexpr int kSorenson = 1056;
inline constexpr int kCinepak = 1057;
inline constexpr int kPhotoJpeg = 1058;
inline constexpr int kPanAngle = 1125;
inline constexpr int kInitialAngle = 1126;
inline constexpr int kViewWidth = 1171;
inline constexpr int kViewHeight = 1172;
inline constexpr int kImageWidth = 1173;
inline constexpr int kImageHeight = 1174;
inline constexpr int kSourceWidth = 1175;
inline constexpr int kSourceHeight = 1176;
inline constexpr int kVerticalHalfSpan = 1389;
inline constexpr int kVerticalSmaller = 1404;
inline constexpr int kVerticalLarger = 1406;
inline constexpr int kOpenWhenDone = 1431;
} // namespace QuickTimeControl

inline constexpr int kTemplateQuickTime = 147;
inline constexpr int32_t kMessageMovieWithoutPlacement = 10609;
inline constexpr int32_t kMessageSorensonTooHigh = 10623;

class CDlgQuickTime : public CDialogWithValidation {
public:
    // The arguments are the caller's and must outlive the dialog; their format parameters are held.
    explicit CDlgQuickTime(Vantor::CBitmapFileSaveArguments& arguments, QWidget* parent = nullptr);
    ~CDlgQuickTime() override;

    // False when the arguments carry no movie parameters (nothing to edit).
    bool HasParameters() const { return m_parameters.Get() != nullptr; }
    // The working copy.
    const Vantor::CQuickTimeVROptions& GetOptions() const { return m_options; }

    // What the controls do.
    void OnQualitySlider(int position);
    void OnPanAngleLeft();
    void OnSourceWidthLeft();
    void OnVerticalMode(int mode);
    void accept() override;

    bool ValidateControl(int id, QWidget* control, QString* message) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildLayout();
    void ShowMembers();
    void ShowSource();
    // The radios into the members.
    void ReadChoices();

    Vantor::CSmartPtr<Vantor::CQuickTimeFileSaveParameters> m_parameters;
    Vantor::CQuickTimeVROptions m_options;
    int m_quality = 0;
    double m_initialAngle = 0;
    double m_panAngle = 0;
    int m_viewHeight = 0;
    int m_viewWidth = 0;
    int m_sourceWidth = 0;
    int m_sourceHeight = 0;
    int m_imageWidth = 0;
    int m_imageHeight = 0;
    int m_codec = 0;
    int m_verticalMode = 0;
    bool m_openWhenDone = false;

    QSlider* m_slider = nullptr;
    QLineEdit* m_qualityEdit = nullptr;
    QLineEdit* m_panEdit = nullptr;
    QLineEdit* m_initialEdit = nullptr;
    QLineEdit* m_viewWidthEdit = nullptr;
    QLineEdit* m_viewHeightEdit = nullptr;
    QLabel* m_imageWidthText = nullptr;
    QLabel* m_imageHeightText = nullptr;
    QLineEdit* m_sourceWidthEdit = nullptr;
    QLineEdit* m_sourceHeightEdit = nullptr;
    QButtonGroup* m_codecs = nullptr;
    QButtonGroup* m_verticalModes = nullptr;
};

// The movie options of the arguments' parameters: with a user interface and no picture placement,
// 10609 first; then the dialog. True when it ended with OK; false without movie parameters.
bool EditQuickTimeSaveParameters(Vantor::CBitmapFileSaveArguments& arguments);
