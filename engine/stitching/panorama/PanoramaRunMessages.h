// Messages of the panorama run.
#pragma once

#include <cstdint>

namespace Vantor {

// Error: "%1" the file, "%2" the image number: an image's picture file is missing.
inline constexpr int32_t kMessagePanoramaImageFileMissing = 10930;
// Progress texts: "%1" the name of the result.
inline constexpr int32_t kMessageSharpeningResult = 10120;
inline constexpr int32_t kMessageBuildingResultPyramid = 10116;

} // namespace Vantor
