// CDlgDistortion (template 184): the three radial distortion coefficients K1, K2, K3 of a lens by
// sliders (1015, 1016, 1017) and edits (1191, 1192, 1193; "%+3i", checked on OK as whole numbers
// from -50 to 50, message 10384), with a preview of an image of the project corrected by them
// (CDistortionSliderView in place of 1271) and the image buttons of ImageNavigation.h.
//
// With live preview (1194) the preview follows every settled value finely; while a slider is
// dragged with instant update (1279) each new position renders fast, and the timer replaces the
// fast picture by the fine one once the delay has passed since the last movement (also the end of
// the drag does). Without live preview nothing renders and the preview shows message 10285. The
// lens given is not changed; after OK the caller takes GetDistortion. The image index is kept for
// the program's run, apart from the lens creator's. Main thread only.
#pragma once

#include "app/dialogs/DistortionSliderView.h"
#include "app/dialogs/ImageNavigation.h"
#include "app/widgets/DialogWithValidation.h"
#include "engine/foundation/RefCount.h"
#include "engine/project/lens/LensDistortion.h"

#include <QTimer>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class QCheckBox;
class QLineEdit;
class QSlider;

namespace Vantor {
class CApplication;
class CLens;
class CProject;
} // namespace Vantor

namespace DistortionControl {
inline constexpr int kK1Slider = 1015;
inline constexpr int kK2Slider = 1016;
inline constexpr int kK3Slider = 1017;
inline constexpr int kK1 = 1191;
inline constexpr int kK2 = 1192;
inline constexpr int kK3 = 1193;
inline constexpr int kLivePreview = 1194;
inline constexpr int kPreview = 1271;
inline constexpr int kInstantUpdate = 1279;
} // namespace DistortionControl

inline constexpr int kTemplateDistortion = 184;
inline constexpr int kDistortionLimit = 50;
inline constexpr int kDistortionTimerInterval = 200; // ms
inline constexpr int kDistortionEditLength = 5;

class CDlgDistortion : public CDialogWithValidation {
public:
    using Clock = std::function<int64_t()>; // milliseconds

    CDlgDistortion(const Vantor::CLens& lens, Vantor::CApplication& application, Vantor::CProject& project,
                   QWidget* parent = nullptr, ProgressHandlerSource progress = {});
    ~CDlgDistortion() override;

    const Vantor::CLensDistortion& GetDistortion() const { return m_distortion; }
    CDistortionSliderView& GetPreview() { return *m_preview; }
    static int32_t GetCurrentImage();
    static void ResetRemembered();

    // Tests: the clock the timing reads, and the timer (its tick runs OnTimer).
    void SetClock(Clock clock) { m_clock = std::move(clock); }
    QTimer& GetTimer() { return m_timer; }
    void OnTimer();

    void accept() override;
    bool ValidateControl(int id, QWidget* control, QString* message) override;

private:
    void BuildLayout();
    int64_t Now() const;
    // Coefficient k (0..2).
    int32_t GetCoefficient(int k) const;
    void SetCoefficient(int k, int32_t value);
    void OnSliderValue(int k, int value);
    void OnScrollEnd();
    void OnEditDone(int k);
    void OnLivePreview();
    void UpdatePreview(bool bicubic);
    void ReloadPreview();

    Vantor::CLensDistortion m_distortion;
    Vantor::CSmartPtr<Vantor::CProject> m_project;
    CDistortionSliderView* m_preview = nullptr;
    std::array<QSlider*, 3> m_sliders{};
    std::array<QLineEdit*, 3> m_edits{};
    QCheckBox* m_livePreview = nullptr;
    QCheckBox* m_instantUpdate = nullptr;
    CTimeForBicubicInterpol m_timing;
    std::array<int32_t, 3> m_lastRendered{};
    QTimer m_timer;
    Clock m_clock;
    std::unique_ptr<CImageNavigation> m_navigation;
};
