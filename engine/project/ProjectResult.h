// CProjectResult: what the last run of a project left: the result bitmap, its auxiliary image
// information (its extent in degrees) and the layers of a layered save. A plain value copied with
// the project's settings.
#pragma once

#include "engine/bitmapio/BitmapFileLayerSet.h"
#include "engine/foundation/RefCount.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/project/AuxiliaryImageInformation.h"

namespace Vantor {

struct CProjectResult {
    CSmartPtr<CMultiResolutionBitmap> bitmap;
    CSmartPtr<CAuxiliaryImageInformation> auxiliaryInformation;
    CBitmapFileLayerSet layers;

    void Reset() { *this = CProjectResult(); }
};

} // namespace Vantor
