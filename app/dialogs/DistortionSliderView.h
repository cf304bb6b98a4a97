// CDistortionSliderView: the preview of the distortion dialog. It loads one image of the project,
// reduces it for the preview (DistortionPreview.h) and shows it corrected by its own copy of the
// lens, whose coefficients the dialog sets; Render recomputes the picture, fast (nearest pixel) or
// fine (bicubic). Until a source is loaded the window shows nothing; with the
// preview switched off it shows message 10285.
//
// CTimeForBicubicInterpol: when the fast picture shown is due to be replaced by the fine one.
// Main thread only.
#pragma once

#include "app/dialogs/DistortionPreview.h"
#include "app/dialogs/ProjectImageLoad.h"
#include "engine/foundation/RefCount.h"
#include "engine/project/lens/Lens.h"
#include "engine/project/warps/RawDistortionProj.h"
#include "engine/render/ColorTransform.h"

#include <QColor>
#include <QWidget>

#include <cstdint>

namespace Vantor {
class CApplication;
class CMultiResolutionBitmap;
class CProject;
} // namespace Vantor

inline constexpr int32_t kPreviewInitialWidth = 446;

struct CTimeForBicubicInterpol {
    virtual ~CTimeForBicubicInterpol() = default;
    int32_t state = 1;      // 1: the fine picture is shown; 0: a fast one waits to be refined
    int32_t delay = 200;    // milliseconds
    int64_t timeStamp = 0;  // milliseconds of the last rendering
    // A fast picture has stood longer than the delay.
    bool IsDue(int64_t now) const { return state != 1 && now - timeStamp > delay; }
};

class CDistortionSliderView : public QWidget {
public:
    CDistortionSliderView(const Vantor::CLens& lens, Vantor::CApplication& application, Vantor::CProject& project,
                          QWidget* parent = nullptr);
    ~CDistortionSliderView() override;

    void SetProgressSource(ProgressHandlerSource source) { m_progress = std::move(source); }
    void SetDistortion(const Vantor::CLensDistortion& distortion);
    void SetShowPreview(bool show) { m_showPreview = show; }
    bool IsShowingPreview() const { return m_showPreview; }
    // Loads and reduces the source, makes the preview bitmap and renders it finely; false (not
    // ready, the load's errors shown) when the image cannot be loaded or the bitmaps made.
    bool LoadPreviewImage(int32_t index);
    // Nothing until a source is loaded.
    void Render(bool bicubic);

    bool IsReady() const { return m_ready; }
    const Vantor::CLens& GetLens() const { return m_lens; }
    Vantor::CMultiResolutionBitmap* GetSource() const { return m_source.Get(); }
    Vantor::CMultiResolutionBitmap* GetPreview() const { return m_preview.Get(); }
    // Renderings done so far, fast or fine.
    int GetRenderCount(bool bicubic) const { return bicubic ? m_fineRenders : m_fastRenders; }
    QColor GetBackground() const { return m_background; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SPreviewLens GetPreviewLens() const;

    Vantor::CLens m_lens;
    Vantor::CSmartPtr<Vantor::CMultiResolutionBitmap> m_source;
    Vantor::CSmartPtr<Vantor::CMultiResolutionBitmap> m_preview;
    Vantor::CSmartPtr<Vantor::CColorTransform> m_transform;
    Vantor::CRawDistortionProj m_distortion;
    bool m_ready = false;
    bool m_showPreview = false;
    Vantor::CApplication& m_application;
    Vantor::CSmartPtr<Vantor::CProject> m_project;
    ProgressHandlerSource m_progress;
    QColor m_background;
    int m_fastRenders = 0;
    int m_fineRenders = 0;
};
