#include "engine/bitmapio/BitmapFileSaveArguments.h"

#include "engine/bitmapio/BitmapIOText.h"
#include "engine/imagestore/MultiResolutionBitmap.h"

#include <cstring>

namespace Vantor {

using BitmapIOInternal::CopyCut;

void CBitmapFileSaveArguments::Reset()
{
    fileName.clear();
    metadata = nullptr;
    rememberExtension = true;
    showPage = false;
    dialogOptions = 0;
    m_formatName[0] = m_compressionName[0] = '\0';
    colourType = kColourTypeGrey;
    sixteenBits = false;
    alpha = false;
    allMetadata = -1;
    quality = 1;
    dithering = kDitheringNone;
    horizontalDpi = verticalDpi = 0;
    if (m_formatParameters) m_formatParameters->Reset();
    layers = nullptr;
    usage = kUsageRectilinear;
    width = height = 0;
    reload = false;
    imageReference = nullptr;
}

void CBitmapFileSaveArguments::InitFromBitmap(const CMultiResolutionBitmap& bitmap)
{
    colourType = IsGrayPixelKind(bitmap.GetPixelKind()) ? kColourTypeGrey : kColourTypeTrueColour;
    sixteenBits = true;
    width = bitmap.GetWidth();
    height = bitmap.GetHeight();
}

void CBitmapFileSaveArguments::SetFormatName(const char* name)
{
    CopyCut(m_formatName, name);
}

const char* GetImageFormatName(const char* formatName)
{
    const char* colon = std::strchr(formatName, ':');
    return colon ? colon + 1 : formatName;
}

bool CBitmapFileSaveArguments::IsFormat(std::string_view name) const
{
    return BitmapIOInternal::EqualsNoCase(m_formatName, name);
}

void CBitmapFileSaveArguments::SetCompressionName(const char* name)
{
    CopyCut(m_compressionName, name);
}

} // namespace Vantor
