/*
 * Keeps a reduced photograph and a preview bitmap, and fills the second from the first through a
 * private copy of the lens. LoadPreviewImage has to succeed before there is anything to render or
 * paint; m_ready and the bitmap pointers guard both paths. Setting coefficients changes only the
 * lens copy and rendering changes only the bitmap. Neither asks Qt for a repaint, so a caller sets
 * the coefficients, renders and then calls update().
 */
#include "app/dialogs/DistortionSliderView.h"

#include "app/services/ShowError.h"
#include "app/widgets/PainterSurface.h"
#include "app/widgets/WaitCursor.h"
#include "engine/foundation/Error.h"
#include "engine/foundation/ProgressNotifier.h"
#include "engine/imagestore/BitmapDrawing.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"
#include "engine/project/Application.h"
#include "engine/project/ProjectBase.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <cmath>
#include <exception>

using namespace Vantor;

CDistortionSliderView::CDistortionSliderView(const CLens& lens, CApplication& application, CProject& project,
                                             QWidget* parent)
    : QWidget(parent), m_lens(lens), m_application(application), m_project(&project)
{
    // A provisional width; LoadPreviewImage replaces it with that of the reduced source.
    m_lens.SetImageWidth(kPreviewInitialWidth);
    m_background = palette().color(QPalette::Button);
}

CDistortionSliderView::~CDistortionSliderView() = default;

void CDistortionSliderView::SetDistortion(const CLensDistortion& distortion)
{
    m_lens.GetDistortion() = distortion;
    m_lens.SetUnchanged(false);
}

SPreviewLens CDistortionSliderView::GetPreviewLens() const
{
    SPreviewLens lens;
    lens.type = m_lens.GetType();
    lens.distortion = m_lens.GetDistortion();
    lens.horizontal = m_lens.GetMisalignment().GetHorizontal();
    lens.vertical = m_lens.GetMisalignment().GetVertical();
    lens.focalLength = m_lens.GetFocalLengthInPixels();
    return lens;
}

bool CDistortionSliderView::LoadPreviewImage(int32_t index)
{
    CWaitCursor wait;
    // The old picture is dropped first, so a failed load leaves the view not ready instead of
    // showing the previous image.
    m_ready = false;
    m_source = nullptr;
    m_preview = nullptr;
    m_transform = nullptr;
    CError error;
    SLoadedImage loaded;
    if (!LoadProjectImage(*m_project, index, m_progress, error, loaded)) {
        ShowError(&error, false);
        return false;
    }
    m_transform = loaded.transform;
    const CIntPoint reduced = GetPreviewSourceSize({loaded.bitmap->GetWidth(), loaded.bitmap->GetHeight()});
    try {
        // Held here because the notifier gets only a raw pointer; declared before it, the handler
        // is also released after it.
        const CSmartPtr<IProgressHandler> handler = m_progress ? m_progress() : nullptr;
        CProgressNotifier notifier(m_project.Get(), handler.Get(), "");
        m_source = loaded.bitmap->Rescale(reduced, 1, CMultiResolutionBitmap::kLevel0Only, error, &notifier);
        if (!m_source) return false;
        // The longer side counts, whatever the orientation: 6000 by 4000 is reduced to 900 by 600
        // and 4000 by 6000 to 600 by 900, and both give 900.
        m_lens.SetImageWidth(uint32_t(std::max(reduced.x, reduced.y)));
        m_preview = CMultiResolutionBitmap::Create(GetPreviewBitmapSize(reduced), m_source->GetPixelKind(),
                                                   CMultiResolutionBitmap::kLevel0Only,
                                                   m_application.GetTileMemoryManager(), error);
    } catch (const std::exception&) {
        m_preview = nullptr;
    }
    // Source and preview are kept or dropped together, whether creation returned null or something
    // threw.
    if (!m_preview) {
        m_source = nullptr;
        return false;
    }
    m_ready = true;
    Render(true);
    return !error.HasErrors();
}

void CDistortionSliderView::Render(bool bicubic)
{
    if (!m_ready || !m_source || !m_preview) return;
    try {
        RenderDistortionPreview(*m_source, *m_preview, GetPreviewLens(), m_distortion, bicubic, m_background);
    } catch (const std::exception&) {
        return;
    }
    // Reached only when the rendering did not throw.
    ++(bicubic ? m_fineRenders : m_fastRenders);
}

void CDistortionSliderView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
    if (!m_ready || !m_preview) return;
    if (!m_showPreview) return DrawNoPicture(painter, rect());
    const double pw = m_preview->GetWidth(), ph = m_preview->GetHeight();
    // The smaller ratio fits the whole picture in and the rest is split evenly. A 400 by 300
    // preview in an 800 by 450 widget gets min(1.5, 2) = 1.5, so it is drawn 600 by 450 with left
    // 100 and top 0.
    const double scale = std::min(height() / ph, width() / pw);
    const int w = int(std::lround(pw * scale)), h = int(std::lround(ph * scale));
    const int left = int(std::lround((width() - pw * scale) / 2)), top = int(std::lround((height() - ph * scale) / 2));
    CSmartPtr<CMultiResolutionBitmapView> view = m_preview->CreateView(0, 1, 0);
    if (!view) return;
    CPainterSurface surface(painter);
    const Platform::CIccTransform* transform =
        m_transform && m_transform->GetHandle() ? &m_transform->GetHandle() : nullptr;
    // Qt does not support exceptions leaving an event handler, so a drawing failure ends here.
    try {
        DrawBitmapScaled(*view, surface, transform, CIntRect{0, 0, int32_t(pw), int32_t(ph)},
                         CIntRect{left, top, left + w, top + h});
    } catch (const std::exception&) {
    }
}
