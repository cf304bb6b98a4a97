// CProjectResult: what the last run of a project left: the result bitmap, its auxiliary image
// information (its extent in degrees), the crop still to be had of it and the layers of a layered save. A plain value
// copied with the project's settings.
#pragma once

#include "engine/bitmapio/BitmapFileLayerSet.h"
#include "engine/bitmapio/CropPlacement.h"
#include "engine/foundation/RefCount.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/project/AuxiliaryImageInformation.h"

namespace Vantor {

struct CProjectResult {
    CSmartPtr<CMultiResolutionBitmap> bitmap;
    CSmartPtr<CAuxiliaryImageInformation> auxiliaryInformation;
    // The crop still to be had of the result: its largest fully covered rectangle when the run did
    // not cut it to that (corners in result pixels, rows from the bottom); not valid otherwise. A
    // crop of the result starts from it.
    SCropPlacement crop;
    CBitmapFileLayerSet layers;

    void Reset() { *this = CProjectResult(); }
};

} // namespace Vantor
