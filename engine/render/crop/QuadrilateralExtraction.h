// ExtractQuadrilateral: copies the picture inside four source corners onto four target corners of
// another bitmap, through the affine map fitted to the top-left, bottom-left and bottom-right
// corners. Corners are pixel positions of level 0 (top-left, top-right, bottom-left, bottom-right);
// both views are on level 0.
//
// Only the target pixels inside the bounding box of the target corners and inside the target are
// visited, one target tile at a time in row-major order (each target tile is locked once). A pixel
// whose source position lies outside the source, or whose sample is void, keeps its value. With
// bicubic sampling the source view's bicubic sample is taken, otherwise the source pixel at the
// truncated position. Progress goes to the notifier about 200 times per pass, at most once per row
// segment.
//
// False when the corners do not give an invertible map (the fit's message is in the report) or the
// notifier answers stop (the target keeps what was written); the report then holds at least one
// error, 10173 naming the image unless it held one already. The tile memory manager's exceptions
// pass through.
#pragma once

#include "engine/foundation/geometry/Quadrilateral.h"

namespace Vantor {

class CError;
class CImageNumber;
class CMultiResolutionBitmapView;
class IProgressNotifier;

bool ExtractQuadrilateral(CError& report, IProgressNotifier* progress, CMultiResolutionBitmapView& target,
                          CMultiResolutionBitmapView& source, const CQuadrilateral& targetCorners,
                          const CQuadrilateral& sourceCorners, const CImageNumber& imageNumber, bool bicubic);

} // namespace Vantor
