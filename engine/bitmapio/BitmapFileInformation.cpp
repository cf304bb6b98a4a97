#include "engine/bitmapio/BitmapFileInformation.h"

#include "engine/bitmapio/BitmapIOText.h"

namespace Vantor {

using BitmapIOInternal::CopyCut;

void CBitmapFileInformation::Reset()
{
    m_libraryName[0] = m_formatName[0] = m_compressionName[0] = '\0';
    bitsPerPixel = 0;
    channelCount = 0;
    storedResolutions.clear();
    horizontalDpi = verticalDpi = 0;
    grey = alpha = bottomUp = false;
    libraryFormatCode = -1;
}

void CBitmapFileInformation::SetLibraryName(const char* name)
{
    CopyCut(m_libraryName, name);
}

void CBitmapFileInformation::SetFormatName(const char* name)
{
    CopyCut(m_formatName, name);
}

bool CBitmapFileInformation::IsFormat(std::string_view name) const
{
    return BitmapIOInternal::EqualsNoCase(m_formatName, name);
}

void CBitmapFileInformation::SetCompressionName(const char* name)
{
    CopyCut(m_compressionName, name);
}

bool CBitmapFileInformation::HasResolution(CIntPoint size) const
{
    if (size == CIntPoint(width, height) && width != 0) return true;
    for (const CIntPoint& stored : storedResolutions)
        if (stored == size) return true;
    return false;
}

CIntPoint CBitmapFileInformation::GetLargestResolution() const
{
    CIntPoint largest;
    int64_t largestPixels = -1;
    for (const CIntPoint& stored : storedResolutions) {
        const int64_t pixels = int64_t(stored.x) * int64_t(stored.y);
        if (pixels > largestPixels) {
            largest = stored;
            largestPixels = pixels;
        }
    }
    return largest;
}

} // namespace Vantor
