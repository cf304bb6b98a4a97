// The base of the lens distortion fits: from four lines marked on one photograph, three points on
// each, find the integer distortion coefficients and optical-centre misalignment under which the
// points of every line line up again. The variants decide what "line up" means (CDistortionOptimizer
// for rectilinear lenses, CDistortionOptimizerFullFish for full-frame fisheyes).
//
// An optimiser is built for the size of the photograph, used for one Optimize, read and dropped.
// Points are a 4 x 3 matrix in pixels of that photograph, one marked line per row. Optimize returns
// the best cost (at most 12, three per line) or kDistortionFitUnusable when the points cannot be
// used: not 4 rows of 3, a coordinate that is not a finite number, two points of one line closer
// than sqrt(1e-9) pixel, or a photograph without pixels; the values found are then left as they
// were. The same point may be given on several lines. A misalignment value v puts the optical
// centre at (50 + v) percent of the side. Used by one thread; not copyable.
#pragma once

#include "engine/alignment/OptimVariable.h"
#include "engine/foundation/ProgressInterfaces.h"
#include "engine/foundation/geometry/GeometryPoint.h"
#include "engine/foundation/geometry/Matrix.h"
#include "engine/project/lens/LensDistortion.h"
#include "engine/project/lens/LensMisalignment.h"
#include "engine/project/warps/RawDistortionProj.h"
#include "engine/project/warps/RawRectilinearProj.h"

#include <cstdint>

namespace Vantor {

inline constexpr double kDistortionFitUnusable = 1e100;
inline constexpr uint32_t kDistortionFitLines = 4;
inline constexpr uint32_t kDistortionFitPointsPerLine = 3;

using CControlPointMatrix = CMatrix<CDoublePoint>;

class CDistortionOptimizerBase {
public:
    CDistortionOptimizerBase(const CDistortionOptimizerBase&) = delete;
    CDistortionOptimizerBase& operator=(const CDistortionOptimizerBase&) = delete;
    virtual ~CDistortionOptimizerBase() = default;

    // How well the marked lines line up under the values of the variable list; larger is better.
    virtual double GetCost(const COptimVariableList& variables) = 0;

    // The bracketed line searches, maximising GetCost of the most derived class over the variable
    // list from its current values, at most 250 iterations; the variables keep the best values.
    virtual double Optimize(const CControlPointMatrix& points, IProgressNotifier* notifier);

    // Two different points of one row closer than sqrt(1e-9); rows are not compared with each other.
    static bool HasCoincidentPoints(const CControlPointMatrix& points);

    const CLensDistortion& GetLensDistortion() const { return m_distortion; }
    const CLensMisalignment& GetLensMisalignment() const { return m_misalignment; }

protected:
    CDistortionOptimizerBase(int32_t width, int32_t height);

    // 4 rows of 3 finite points without coincident points in a row, on a photograph with pixels.
    bool CanUse(const CControlPointMatrix& points) const;
    // The optical centre in pixels for misalignment values that need not be integers.
    CDoublePoint GetOpticalCentre(double horizontal, double vertical) const;
    // floor(x + 0.5), kept within the 32-bit range (0 for a value that is not a number).
    static int32_t Nearest(double value);

    CControlPointMatrix m_points;
    CDoublePoint m_centre;
    double m_focalLength = 0; // pixels; the fisheye variant's
    CLensDistortion m_distortion;
    CLensMisalignment m_misalignment;
    CSmartPtr<CRawDistortionProj> m_distortionProjection;
    CSmartPtr<CRawAzimuthalProj> m_fisheyeProjection; // fisheye variant only, untilted
    CSmartPtr<COptimVariable> m_focalVariable;
    CSmartPtr<COptimVariable> m_k1Variable;
    CSmartPtr<COptimVariable> m_k2Variable;
    CSmartPtr<COptimVariable> m_k3Variable;
    CSmartPtr<COptimVariable> m_horizontalVariable;
    CSmartPtr<COptimVariable> m_verticalVariable;
    COptimVariableList m_variables;
};

} // namespace Vantor
