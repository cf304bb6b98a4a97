/*
 * Maps a sample code and a colour form to a pixel kind, for example code 3 to kPixelGrey16 with
 * form 1 and to kPixelRGBA16 with form 2.
 */
#include "engine/bitmapio/SampleCodePixelKind.h"

namespace Vantor {

PixelKind GetPixelKindForSampleCode(int32_t sampleCode, int32_t colourForm)
{
    if (colourForm == 0) return 0;
    const bool grey = colourForm == 1;
    switch (sampleCode) {
    case 1: return grey ? kPixelGrey8 : kPixelRGBA8;
    case 3: return grey ? kPixelGrey16 : kPixelRGBA16;
    case 2: return grey ? kPixelGreyFloat8 : kPixelRGBAFloat8;
    case 4: return grey ? kPixelGreyFloat16 : kPixelRGBAFloat16;
    default: return 0;
    }
}

} // namespace Vantor
