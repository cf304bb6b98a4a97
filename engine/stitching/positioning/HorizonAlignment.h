// The final attitude of a panorama run: the whole arrangement of the context's image positions
// turned as one rigid body (centres and rolls; tilts follow only through a tilt linked to its
// latitude).
//
// AlignHorizontally levels the rows (their centres as nearly as possible in one horizontal plane),
// MinimizeRoll makes the rolls as small as possible; both then bring the first image of the main
// row to longitude 0 and do nothing when the first row holds fewer than two images. When the
// positions carry no information about the turn (every centre in one place), they keep their
// attitude and warning kMessageHorizonUndetermined goes to the context's report.
// ApplyProjectRollAndTilt puts the first image of the main row at longitude 0, latitude tilt and
// roll roll, every other image keeping its place relative to it.
//
// RotateImagePosition keeps a turned longitude within 270 degrees of the image's old one, in
// either direction. RotateAllImagePositions does so for the first image of the first row; every
// other image keeps its longitude distance from its row neighbour (a row's first image from that
// first image) modulo a full turn, so a row runs on across ±180 and the closing copy of a
// 360-degree row stays 360 degrees after its first image, however far the turn moves them.
// Runs on the thread executing the project.
#pragma once

#include "engine/alignment/TransformMatrix.h"

#include <cstdint>

namespace Vantor::Execution {

class CContext;
class CImageInfo;

inline constexpr int32_t kMessageHorizonUndetermined = 10897;

// The radius of the image vectors: the focal length in pixels of the context's lens, 1 when there
// is no usable one (the radius changes no angle).
double GetHorizonRadius(const CContext& context);

void RotateImagePosition(CImageInfo& image, const CTransformMatrix& turn, double radius);
void RotateAllImagePositions(CContext& context, const CTransformMatrix& turn);

void AlignHorizontally(CContext& context);
void MinimizeRoll(CContext& context);
void ApplyProjectRollAndTilt(CContext& context, double tilt, double roll);

} // namespace Vantor::Execution
