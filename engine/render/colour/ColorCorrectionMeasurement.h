// Measuring how two overlapping images differ in colour. ComputeColorCorrection reads both images
// warped for colour measurement over their common rectangle, block by block: a first luminance
// pass gives a gamma model, blocks that the model does not explain are left out, and the remaining
// pixel pairs give the matched curves of both corrections (the image's maps its values onto the
// neighbour's, the neighbour's the other way round).
//
// Only the two output corrections outlive a call. Worker thread only; the run's cancellation is
// looked at after the bitmaps, the warped images and the overlap are obtained.
#pragma once

#include "engine/foundation/RefCount.h"
#include "engine/foundation/geometry/DoubleRect.h"
#include "engine/foundation/geometry/Quadrilateral.h"
#include "engine/render/colour/ColorCorrection.h"
#include "engine/render/colour/ColorCorrectionContext.h"

#include <cstdint>

namespace Vantor {

// Fewest overlap pixels (width × height) and fewest accepted pixel pairs to measure from.
inline constexpr uint32_t kMinimumColorOverlap = 3000;

// Both corrections measured: true. Too little overlap or too few usable pairs: false, both outputs
// the identity of the working kind. A missing bitmap or warped image, warped images of another
// kind than the working one, or a cancelled run: false, outputs untouched.
bool ComputeColorCorrection(IColorCorrectionContext& context, IColorCorrectionImageInfo& image,
                            IColorCorrectionImageInfo& neighbour, CSmartPtr<CColorCorrection>& outImage,
                            CSmartPtr<CColorCorrection>& outNeighbour);

// The common rectangle of the two warped images, in whole pixels of each one's bitmap (left, top
// inclusive; right, bottom exclusive). In a wrapping row the neighbour is first moved by a turn
// when its copy there lies nearer; panoramas keep the rectangle away from the poles. False when
// the run was cancelled.
bool ComputeOverlapRectangles(IColorCorrectionContext& context, IColorCorrectionImageInfo& image,
                              IColorCorrectionImageInfo& neighbour, const CPlacedBitmap& warpedImage,
                              const CPlacedBitmap& warpedNeighbour, CDoubleRect& outImage,
                              CDoubleRect& outNeighbour);

// The neighbour's rectangle (output units), moved by one turn of the row to either side when the
// image lies nearer to the neighbour's copy on that side; unchanged without wrapping360, for a
// cancelled run, or when the row's points cannot be found.
CQuadrilateral ShiftForWrappedRow(IColorCorrectionContext& context, IColorCorrectionImageInfo& image,
                                  IColorCorrectionImageInfo& neighbour, const CDoubleRect& neighbourRect);

// Moves the vertical range [top, bottom] (degrees of latitude) toward ±80, keeping at least 80 per
// cent of it.
CDoubleRect KeepAwayFromPoles(const CDoubleRect& overlap);

} // namespace Vantor
