// The image informations of the two stitching runs. A panorama image takes the project's
// effective roll and tilt when made; a mosaic image starts the run placed on its own frame: the
// corners of its rotated size, then the bounds its warp gives for them.
#pragma once

#include "engine/stitching/ExecutionImageInfo.h"

namespace Vantor::Execution {

class CPanoramaImageInfo : public CImageInfo {
public:
    CPanoramaImageInfo(CImage& image, double roll, double tilt, IWarp& sourceWarp);
    explicit CPanoramaImageInfo(CImageInfo& source) : CImageInfo(source) {}
};

class CMosaicImageInfo : public CImageInfo {
public:
    // Roll and tilt are not used.
    CMosaicImageInfo(CImage& image, double roll, double tilt, IWarp& sourceWarp);
    explicit CMosaicImageInfo(CImageInfo& source) : CImageInfo(source) {}
};

} // namespace Vantor::Execution
