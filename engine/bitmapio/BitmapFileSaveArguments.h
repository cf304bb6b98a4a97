// CBitmapFileSaveArguments: everything one save needs: the file, format and compression, colour
// type and depth, quality and dithering, resolution, metadata, the format's own parameters and the
// layers of a layered save.
//
// The metadata, the layers and the image reference belong to the image saved and must outlive the
// save; the format parameters are held by reference count. Lives on the caller's stack for one
// save.
#pragma once

#include "engine/bitmapio/BitmapFileFormat.h"
#include "engine/bitmapio/SpecificBitmapFileSaveParameters.h"
#include "engine/foundation/RefCount.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Vantor {

class CAuxiliaryImageInformation;
class CBitmapFileLayerSet;
class CMultiResolutionBitmap;
class CTagMap;

// Bits of the dialog options.
inline constexpr uint32_t kSaveDialogLayersName = 1;       // default name 10152 instead of 10066
inline constexpr uint32_t kSaveDialogNoSixteenBits = 2;
inline constexpr uint32_t kSaveDialogNoAlpha = 4;
inline constexpr uint32_t kSaveDialogNoPackBitsOrLzw = 8;
// Only the formats the raster writer writes from rows in memory (a scanned page): no movie, no
// template page.
inline constexpr uint32_t kSaveDialogRasterFormatsOnly = 16;

// Dithering methods.
inline constexpr int32_t kDitheringNone = 0;
inline constexpr int32_t kDitheringFloydSteinberg = 1; // "fs"
inline constexpr int32_t kDitheringSecond = 2;         // "sa"

// Messages of the default file names of an image without one.
inline constexpr int32_t kMessageDefaultFileName = 10066;
inline constexpr int32_t kMessageDefaultLayersFileName = 10152;

class CBitmapFileSaveArguments {
public:
    CBitmapFileSaveArguments() { Reset(); }

    // Every field to its default; attached format parameters stay attached and are reset.
    void Reset();
    // Colour type 8 for the grey kinds and 16 for the colour kinds, sixteen bits set, the size of
    // level 0.
    void InitFromBitmap(const CMultiResolutionBitmap& bitmap);

    // Cut to 31 and 15 bytes; a null compression name is "".
    const char* GetFormatName() const { return m_formatName; }
    void SetFormatName(const char* name);
    bool IsFormat(std::string_view name) const;
    const char* GetCompressionName() const { return m_compressionName; }
    void SetCompressionName(const char* name);

    CSpecifiCBitmapFileSaveParameters* GetFormatParameters() const { return m_formatParameters.Get(); }
    void SetFormatParameters(CSpecifiCBitmapFileSaveParameters* parameters) { m_formatParameters = parameters; }

    std::string fileName;
    const CTagMap* metadata = nullptr;      // null: none
    bool rememberExtension = true;
    mutable bool showPage = false;          // show the HTML page written (set by a template save)
    uint32_t dialogOptions = 0;             // kSaveDialog... bits
    int32_t colourType = kColourTypeGrey;
    bool sixteenBits = false;
    bool alpha = false;
    int32_t allMetadata = -1;               // 0: only the tags CTagMap::ShouldWriteTag keeps
    int32_t quality = 1;                    // 1 to 255
    int32_t dithering = kDitheringNone;
    int32_t horizontalDpi = 0;              // 0: the writer's default
    int32_t verticalDpi = 0;
    CBitmapFileLayerSet* layers = nullptr;  // of a layered save
    uint32_t usage = kUsageRectilinear;     // the projection bit of the picture
    int32_t width = 0;
    int32_t height = 0;
    bool reload = false;                    // the image reloads its bitmap from the written file
    const CAuxiliaryImageInformation* imageReference = nullptr; // the picture's placement in degrees

private:
    char m_formatName[32];
    char m_compressionName[16];
    CSmartPtr<CSpecifiCBitmapFileSaveParameters> m_formatParameters;
};

// The image format a format name writes: the part after its first ':' for a page template's
// format ("HTML PTViewer:jpg" writes "jpg"), else the whole name.
const char* GetImageFormatName(const char* formatName);

} // namespace Vantor
