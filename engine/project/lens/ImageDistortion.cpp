/*
 * Keeps an optical centre and a distortion projection derived from a shared lens, recomputing what
 * depends on a lens property when the lens reports a change and what depends on the size when that
 * is set.
 */
#include "engine/project/lens/ImageDistortion.h"

namespace Vantor {

CImageDistortion::CImageDistortion(CSmartPtr<CLens> lens, int32_t width, int32_t height)
    : m_height(height), m_width(width), m_lens(lens ? std::move(lens) : MakeCounted<CLens>())
{
    m_lens->AddHandler(this);
    UpdateOpticalCentre();
    TakeLensDistortion();
}

CImageDistortion::CImageDistortion(const CImageDistortion& other)
    : CRefCount(other), ILensNotificationHandler(other), m_height(other.m_height), m_width(other.m_width),
      m_opticalCentre(other.m_opticalCentre), m_lens(other.m_lens),
      m_distortionProjection(other.m_distortionProjection)
{
    // The lens is shared but registrations go by object address, so the copy has to register
    // itself.
    m_lens->AddHandler(this);
    TakeLensDistortion();
}

CImageDistortion::~CImageDistortion()
{
    // Other holders may keep the lens alive, and it would go on notifying a destroyed object.
    m_lens->RemoveHandler(this);
}

void CImageDistortion::SetSize(int32_t width, int32_t height)
{
    m_width = width;
    m_height = height;
    UpdateOpticalCentre();
}

void CImageDistortion::UpdateOpticalCentre()
{
    m_lens->SetUnchanged(false);
    const CLensMisalignment& misalignment = m_lens->GetMisalignment();
    // With a width of 4000 and a horizontal misalignment of 5, x is 200 + 2000 = 2200.
    m_opticalCentre = {misalignment.GetHorizontal() / 100.0 * m_width + m_width * 0.5,
                       misalignment.GetVertical() / 100.0 * m_height + m_height * 0.5};
    m_distortionProjection.SetReferenceSize(m_width, m_height);
}

void CImageDistortion::OnLensChanged(ELensNotification code)
{
    switch (code) {
    case ELensNotification::Distortion: TakeLensDistortion(); break;
    case ELensNotification::Misalignment: UpdateOpticalCentre(); break;
    default: break;
    }
}

void CImageDistortion::TakeLensDistortion()
{
    m_lens->SetUnchanged(false);
    m_distortionProjection.UpdateDistortion(m_lens->GetDistortion());
}

} // namespace Vantor
