// The pixel kind of a bitmap made for an image's sample code and colour form: sample code 1 gives
// the 8-bit kinds, 3 the 16-bit kinds, 2 and 4 the working kinds on their scales; colour form 1
// means grey, any other non-zero value colour. A zero argument or an unknown code gives 0.
#pragma once

#include "engine/imagestore/PixelKind.h"

#include <cstdint>

namespace Vantor {

PixelKind GetPixelKindForSampleCode(int32_t sampleCode, int32_t colourForm);

} // namespace Vantor
