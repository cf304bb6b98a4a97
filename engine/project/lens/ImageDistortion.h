// CImageDistortion: how one photograph of a given size departs from an ideal camera: its optical
// centre (the image centre moved by the lens misalignment, in pixels) and its radial distortion
// (a CRawDistortionProj with a reference radius of half the larger side).
//
// It listens to its lens for as long as it lives and follows it at once: a new distortion is taken
// into the distortion projection, a new misalignment moves the optical centre. It holds a reference
// to the lens, so the lens outlives it; a null lens stands for a new default lens. Deriving data
// from the lens clears the lens's "unchanged" mark. Copies share the distortion tables and listen
// to the same lens. Used by the one thread that owns it.
#pragma once

#include "engine/foundation/RefCount.h"
#include "engine/foundation/geometry/GeometryPoint.h"
#include "engine/project/lens/Lens.h"
#include "engine/project/lens/LensNotification.h"
#include "engine/project/warps/RawDistortionProj.h"

#include <cstdint>

namespace Vantor {

class CImageDistortion : public CRefCount, public ILensNotificationHandler {
public:
    CImageDistortion(CSmartPtr<CLens> lens, int32_t width, int32_t height);
    CImageDistortion(const CImageDistortion& other);
    CImageDistortion& operator=(const CImageDistortion&) = delete;
    ~CImageDistortion() override;

    // Stores the size and moves the optical centre and the reference radius with it.
    void SetSize(int32_t width, int32_t height);
    // The centre from the lens misalignment (percent of each side) and the current size; the
    // distortion tables follow the size's reference radius.
    void UpdateOpticalCentre();

    // Distortion: takes the lens's distortion; misalignment: UpdateOpticalCentre; else nothing.
    void OnLensChanged(ELensNotification code) override;

    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    const CDoublePoint& GetOpticalCentre() const { return m_opticalCentre; }
    CLens& GetLens() const { return *m_lens; }
    const CRawDistortionProj& GetDistortionProjection() const { return m_distortionProjection; }

protected:
    int32_t m_height = 100;
    int32_t m_width = 100;
    CDoublePoint m_opticalCentre;
    CSmartPtr<CLens> m_lens;
    CRawDistortionProj m_distortionProjection;

private:
    void TakeLensDistortion();
};

} // namespace Vantor
