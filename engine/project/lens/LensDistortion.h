// The radial distortion of a lens: three integer coefficients K1, K2, K3, each kept within -50..50,
// and the radius tables taken for them from the shared cache (see DistortionTable.h for the
// polynomial and the direction of the tables).
//
// Setting a coefficient to a value other than the stored one stores it clamped and announces
// ELensNotification::Distortion, so an out-of-range value is announced again on every call. The
// tables are fetched lazily for the reference radius the caller asks with and kept until a
// coefficient or the radius changes; a null distortion has no tables (null means no distortion).
// Copies share the tables and start without listeners. Used by one thread at a time.
#pragma once

#include "engine/foundation/RefCount.h"
#include "engine/project/lens/LensNotification.h"
#include "engine/project/warps/LinearInterpolation.h"

#include <cstdint>

namespace Vantor {

inline constexpr int32_t kDistortionCoefficientLimit = 50;

class ILensDistortion {
public:
    virtual ~ILensDistortion() = default;

    virtual void Reset() = 0;
    virtual bool IsNull() const = 0;
    virtual int32_t GetK1() const = 0;
    virtual int32_t GetK2() const = 0;
    virtual int32_t GetK3() const = 0;
    virtual void SetK1(int32_t k1) = 0;
    virtual void SetK2(int32_t k2) = 0;
    virtual void SetK3(int32_t k3) = 0;
    virtual bool IsEqual(const ILensDistortion& other) const = 0;
    // Photograph radius to ideal radius, for the given reference radius in pixels; possibly null.
    virtual CSmartPtr<const CInterpolBase> GetDirectInterpolation(double scale) = 0;
    // Ideal radius to photograph radius; possibly null.
    virtual CSmartPtr<const CInterpolBase> GetInverseInterpolation(double scale) = 0;
};

class CLensDistortion : public ILensDistortion, public CLensNotificationSender {
public:
    CLensDistortion() = default;
    CLensDistortion(const CLensDistortion& other) = default;
    // Sets the coefficients through the setters (announcing each change), then shares the tables.
    CLensDistortion& operator=(const CLensDistortion& other);

    // All coefficients 0, tables dropped; nothing announced.
    void Reset() override;
    bool IsNull() const override { return m_k1 == 0 && m_k2 == 0 && m_k3 == 0; }
    int32_t GetK1() const override { return m_k1; }
    int32_t GetK2() const override { return m_k2; }
    int32_t GetK3() const override { return m_k3; }
    void SetK1(int32_t k1) override { SetCoefficient(m_k1, k1); }
    void SetK2(int32_t k2) override { SetCoefficient(m_k2, k2); }
    void SetK3(int32_t k3) override { SetCoefficient(m_k3, k3); }
    bool IsEqual(const ILensDistortion& other) const override;
    CSmartPtr<const CInterpolBase> GetDirectInterpolation(double scale) override;
    CSmartPtr<const CInterpolBase> GetInverseInterpolation(double scale) override;

    // Takes the other's coefficients (clamped) without announcing; the tables are fetched anew.
    void Assign(const ILensDistortion& other);

private:
    void SetCoefficient(int32_t& coefficient, int32_t value);
    void UpdateTables(double scale);

    bool m_tablesValid = false;
    int32_t m_k1 = 0;
    int32_t m_k2 = 0;
    int32_t m_k3 = 0;
    double m_scale = 0; // the reference radius the tables were taken for
    CSmartPtr<const CInterpolBase> m_direct;
    CSmartPtr<const CInterpolBase> m_inverse;
};

} // namespace Vantor
