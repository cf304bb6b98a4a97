// CFindPosition: where a second image lies relative to a first one, found by correlating
// luminance samples of the first (a pixel cloud) with the second image's luminance at the
// positions the samples map to under a candidate rotation and offset.
//
// A candidate (offset t, angle a) maps a cloud point p by a turn of a about the rotation centre
// followed by the move of the rotation centre onto t (CLinearFunction::SetRotationAbout). Its
// score is the signed squared correlation of the two sample lists (CorrelateSamples, at least 17
// pairs); it counts only when more than 0.428572 of the samples could be read in the second image
// and it beats the best so far by more than 1e-9. Grids are walked y outermost, then x, then the
// angle; before each row the cloud hears the row's offset from the centre (CPixelCloud::Update)
// and the progress notifier hears the row's fraction: a refusal ends that grid with -1.
//
// Find runs six grids, coarse to fine (stage 1 in whole pixels of a mosaic, bicubic otherwise):
// -1 from the first reports 10132 for the image (a warning or an error by the flag) unless the
// project is being terminated. FindInRange runs a whole-pixel grid and a bicubic refinement and
// reports 10031 when either finds nothing, leaving the offset alone. A score of -1 always means
// "not determined". The searcher owns neither the view, the cloud nor the notifiers; it is made
// for one search on the caller's thread.
//
// FindMosaicCornerTransform places the corners of a w x h mosaic image turned by an angle about
// the rotation centre, which moves onto the target.
#pragma once

#include "engine/alignment/PositionSearchParameters.h"
#include "engine/bitmapio/ImageNumber.h"
#include "engine/foundation/geometry/GeometryPoint.h"
#include "engine/foundation/geometry/Quadrilateral.h"

#include <cstdint>
#include <vector>

namespace Vantor {

class CError;
class CMultiResolutionBitmapView;
class CPixelCloud;
class IProgressNotifier;
class IProgressNotifier2;
class IProject;

inline constexpr int32_t kMessagePositionNotDetermined = 10132;
inline constexpr int32_t kMessagePositionNotFoundInRange = 10031;
inline constexpr int32_t kMessageSearchingImageInRow = 10122;
inline constexpr int32_t kMessageSearchingMosaicImage = 10313;

// The fewest pairs a correlation needs, and the share of the samples a candidate must read.
inline constexpr int32_t kMinimumCorrelationPairs = 17;
inline constexpr double kMinimumValidShare = 0.428572;

class CFindPosition {
public:
    CFindPosition() = default;
    virtual ~CFindPosition() = default;
    CFindPosition(const CFindPosition&) = delete;
    CFindPosition& operator=(const CFindPosition&) = delete;

    // The final score, or -1. The best offset (pixels of the view) and angle (degrees) are written
    // by the stages that find one; the offset keeps the caller's value when none does.
    double Find(IProject& project, CError& report, CMultiResolutionBitmapView& view,
                const CPositionSearchParameters& parameters, CPixelCloud& cloud, const CImageNumber& imageNumber,
                CDoublePoint& bestOffset, double& bestAngle, IProgressNotifier* progress, bool reportAsWarning);

    // Searches x from start.x − left to start.x + right and y from start.y − down to start.y + up
    // (whole pixels), angles within ±rotationRange degrees, then refines; the angle is not returned.
    double FindInRange(IProject& project, CError& report, CMultiResolutionBitmapView& view,
                       const CDoublePoint& startOffset, const CDoublePoint& rotationCentre, int32_t extentXMinus,
                       int32_t extentXPlus, int32_t extentYPlus, int32_t extentYMinus, double rotationRange,
                       CDoublePoint& bestOffset, CPixelCloud& cloud, const CImageNumber& imageNumber,
                       int32_t rowOrColumn, IProgressNotifier2& progress);

private:
    // One grid around the current centre; angles in radians. Returns the best score or -1.
    double SearchGrid(CMultiResolutionBitmapView& view, CPixelCloud& cloud, bool wholePixels,
                      IProgressNotifier* progress, CDoublePoint& bestOffset, double& bestAngle);
    void SetExtents(double extent);

    CImageNumber m_imageNumber;
    CDoublePoint m_centre;
    CDoublePoint m_rotationCentre;
    double m_startAngle = 0;
    double m_angleStep = 0;
    double m_angleRange = 0;
    double m_positionStep = 1;
    double m_extentXMinus = 0;
    double m_extentXPlus = 0;
    double m_extentYPlus = 0;
    double m_extentYMinus = 0;
};

// False, with 10132 for the image (warning or error by the flag) unless the project is being
// terminated, when the map cannot be built.
bool FindMosaicCornerTransform(IProject& project, CError& report, const CImageNumber& imageNumber,
                               const CDoublePoint& rotationCentre, double width, double height,
                               const CDoublePoint& target, double angle, CQuadrilateral& corners,
                               bool reportAsWarning);

} // namespace Vantor
