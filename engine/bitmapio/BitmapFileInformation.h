// CBitmapFileInformation: what an image file holds, read by a library before the file is loaded:
// the library that will load it, format and compression keys, channels and depth, size, further
// stored sizes, resolution, orientation and the file's metadata.
//
// Reset clears what a reader fills (names, depth, channels, stored sizes, resolution, flags, the
// library format code to -1) and leaves the file name, the size, the colour order and the metadata
// alone; each reader clears the metadata itself. A plain value; copies copy the metadata map.
#pragma once

#include "engine/bitmapio/TagMap.h"
#include "engine/foundation/geometry/GeometryPoint.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Vantor {

class CBitmapFileInformation {
public:
    CBitmapFileInformation() { Reset(); }

    void Reset();

    const std::string& GetFileName() const { return m_fileName; }
    void SetFileName(std::string fileName) { m_fileName = std::move(fileName); }

    // Names are cut to 15, 31 and 15 bytes; a null compression name is "".
    const char* GetLibraryName() const { return m_libraryName; }
    void SetLibraryName(const char* name);
    const char* GetFormatName() const { return m_formatName; }
    void SetFormatName(const char* name);
    bool IsFormat(std::string_view name) const;
    const char* GetCompressionName() const { return m_compressionName; }
    void SetCompressionName(const char* name);

    // True for the main size (when its width is not 0) and for every stored size.
    bool HasResolution(CIntPoint size) const;
    // The stored size with the most pixels, the first on ties; (0, 0) when none is stored.
    CIntPoint GetLargestResolution() const;

    int32_t bitsPerPixel = 0;   // bits of one channel value times the values of a pixel
    int32_t channelCount = 0;   // 1 grey, 2 grey and alpha, 3 colour, 4 colour and alpha
    int32_t width = 0;
    int32_t height = 0;
    std::vector<CIntPoint> storedResolutions; // further sizes stored in the file
    int32_t horizontalDpi = 0;
    int32_t verticalDpi = 0;
    bool grey = false;
    bool alpha = false;
    bool bottomUp = false;      // rows stored from the bottom
    int32_t libraryFormatCode = -1;
    int32_t colourOrder = 0;
    CTagMap metadata;

private:
    std::string m_fileName;
    char m_libraryName[16];
    char m_formatName[32];
    char m_compressionName[16];
};

} // namespace Vantor
