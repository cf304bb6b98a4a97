/*
 * Describes the TIFF format to the rest of the bitmap code, recognises a file from its tags and
 * decides which saves this library takes. GetFileInformation opens the file, collects the tags,
 * turns down what it cannot handle and only then fills the record, so a refused file leaves the
 * record untouched. The small classification functions work on plain tag values and hold no state;
 * the loader calls IsGreyTiff, UseTiffRgbaReader and ReadPalette too, so a change to one of them
 * alters how pixels are read as well as what is reported.
 */
#include "engine/bitmapio/tiff/TiffLibrary.h"

#include "engine/bitmapio/BitmapFileInformation.h"
#include "engine/bitmapio/BitmapFileSaveArguments.h"
#include "engine/bitmapio/BitmapIOText.h"
#include "engine/bitmapio/LibraryRegistry.h"
#include "engine/bitmapio/LineTransfer.h"
#include "engine/bitmapio/tiff/TiffFile.h"
#include "engine/bitmapio/tiff/TiffMetadata.h"

#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/TileMemoryManager.h"

#include <cmath>

namespace Vantor::BitmapIOInternal {

namespace {

// The names match those GetTiffCompressionName returns and GetTiffCompressionCode understands.
// "jpeg" and "ccitt4" are listed although AcceptsSaveArguments turns them down here.
constexpr CBitmapFileCompression kCompressions[] = {
    {"none", 0x1F, 0x18, 0x18, 0x18, -1, -1, 10305},
    {"jpeg", 0x18, 0, 0, 0, 1, 1, 10379},
    {"packbits", 0x18, 0x18, 0x18, 0x18, -1, -1, 10382},
    {"LZW", 0x18, 0x18, 0x18, 0x18, -1, -1, 0},
    {"ccitt4", 0x01, 0, 0, 0, -1, -1, 10380},
};

// The 5 is the length of kCompressions and must change with that table.
constexpr CBitmapFileFormat kTiffFormat = {
    "tif", "tiff", 0, -1, -1, kUsageAll, kCompressions, 5, ".tif", kMessageTiffFilter, kMessageTiffFilter, nullptr, 1};

constexpr const CBitmapFileFormat* kFormats[] = {&kTiffFormat};

constexpr uint16_t kPhotometricMinIsBlack = 1;
constexpr uint16_t kPhotometricRgb = 2;
constexpr uint16_t kPhotometricYCbCr = 6;
constexpr uint16_t kResolutionUnitCentimetre = 3;
constexpr uint16_t kOrientationBottomLeft = 4;

} // namespace

uint16_t GetTiffCompressionCode(std::string_view name)
{
    if (EqualsNoCase(name, "ccitt4")) return kTiffCompressionCcitt4;
    if (EqualsNoCase(name, "LZW")) return kTiffCompressionLzw;
    if (EqualsNoCase(name, "jpeg")) return kTiffCompressionJpeg;
    if (EqualsNoCase(name, "packbits")) return kTiffCompressionPackBits;
    return kTiffCompressionNone;
}

// Not the inverse of GetTiffCompressionCode: several codes share a name, so 2 becomes "ccitt4",
// which maps back to 3. A code without a case, such as 8, is shown as "none", so that name does
// not prove the data is uncompressed.
const char* GetTiffCompressionName(uint16_t code)
{
    switch (code) {
    case 2:
    case 3:
    case 4: return "ccitt4";
    case 5: return "LZW";
    case 6:
    case 7: return "jpeg";
    case 32773: return "packbits";
    default: return "none";
    }
}

// One grey sample with at most one more counts as grey for photometric 0 and 1. A YCbCr file is
// grey when a single sample remains after the extra ones, for example 2 samples with 1 extra.
// Palette files (photometric 3) are not grey, even with one sample.
bool IsGreyTiff(uint16_t photometric, uint16_t samplesPerPixel, uint16_t extraSamples)
{
    if (samplesPerPixel < 3 && (photometric == 0 || photometric == 1)) return true;
    return photometric == kPhotometricYCbCr && samplesPerPixel == extraSamples + 1;
}

// At exactly 8 bits only uncompressed min-is-black and RGB files are read directly; an 8-bit LZW
// RGB file goes through the RGBA reader. That reader delivers 8 bits per sample, so deeper files
// must not use it.
bool UseTiffRgbaReader(uint16_t bitsPerSample, uint16_t compression, uint16_t photometric)
{
    if (bitsPerSample < 8) return true;
    if (bitsPerSample > 8) return false;
    return !(compression == kTiffCompressionNone &&
             (photometric == kPhotometricMinIsBlack || photometric == kPhotometricRgb));
}

std::span<const CBitmapFileFormat* const> CBitmapIOTiffLibrary::GetFormats() const
{
    return kFormats;
}

bool CBitmapIOTiffLibrary::GetFileInformation(const std::string& fileName, CBitmapFileInformation& information,
                                              CError& errors)
{
    // "C" lets libtiff present one large uncompressed strip as several smaller ones, and "m" turns
    // memory mapping off. No pixels are decoded through this handle.
    CTiffFile file(fileName, "rCLm");
    if (!file.IsOpen()) return false;

    // GetField leaves its variable alone when the tag is absent, so these zeros are the values for
    // missing tags. A file without a width is refused below for that reason.
    uint16_t photometric = 0, compression = 0, bitsPerSample = 0, samplesPerPixel = 0, extraCount = 0;
    uint16_t orientation = 0, resolutionUnit = 0;
    uint32_t width = 0, height = 0;
    const uint16_t* extraValues = nullptr;
    float xResolution = 0, yResolution = 0;
    file.GetField(TIFFTAG_PHOTOMETRIC, &photometric);
    file.GetField(TIFFTAG_COMPRESSION, &compression);
    file.GetField(TIFFTAG_IMAGEWIDTH, &width);
    file.GetField(TIFFTAG_IMAGELENGTH, &height);
    file.GetFieldDefaulted(TIFFTAG_BITSPERSAMPLE, &bitsPerSample);
    file.GetFieldDefaulted(TIFFTAG_SAMPLESPERPIXEL, &samplesPerPixel);
    file.GetFieldDefaulted(TIFFTAG_EXTRASAMPLES, &extraCount, &extraValues);
    file.GetFieldDefaulted(TIFFTAG_ORIENTATION, &orientation);
    file.GetFieldDefaulted(TIFFTAG_XRESOLUTION, &xResolution);
    file.GetFieldDefaulted(TIFFTAG_YRESOLUTION, &yResolution);
    file.GetFieldDefaulted(TIFFTAG_RESOLUTIONUNIT, &resolutionUnit);

    if (compression == kTiffCompressionJpeg) return false; // left to the library that writes JPEG TIFF
    // Width and height are stored as int32_t further down, so larger values have to stop here.
    if (width == 0 || height == 0 || width > uint32_t(INT32_MAX) || height > uint32_t(INT32_MAX)) return false;
    // Converts dots per centimetre to dots per inch: 118.11 * 2.54 is about 300.
    if (resolutionUnit == kResolutionUnitCentimetre) {
        xResolution *= 2.54f;
        yResolution *= 2.54f;
    }
    // The negated comparison also catches NaN, which fails every ordered comparison. The upper
    // limit keeps the later conversion to int32_t within range.
    if (!(xResolution > 0) || !std::isfinite(xResolution) || xResolution > 1e9f) xResolution = 150;
    if (!(yResolution > 0) || !std::isfinite(yResolution) || yResolution > 1e9f) yResolution = 150;

    const char* libraryName = GetName();
    if (photometric == kPhotometricYCbCr) {
        // YCbCr files are loaded by the common-formats library, which reads them through libtiff's
        // RGBA reader.
        const CSmartPtr<CBitmapIOLibrary> other = FindLibraryByName("LeadTools");
        if (!other) return false;
        libraryName = other->GetName();
    }

    information.SetFileName(fileName);
    information.SetLibraryName(libraryName);
    information.grey = IsGreyTiff(photometric, samplesPerPixel, extraCount);
    information.alpha = extraCount != 0;
    information.bitsPerPixel = int32_t(bitsPerSample) * samplesPerPixel;
    information.channelCount = samplesPerPixel;
    information.SetFormatName("tif");
    information.SetCompressionName(GetTiffCompressionName(compression));
    information.width = int32_t(width);
    information.height = int32_t(height);
    // Adding a half rounds to the nearest whole number: 299.9994 gives 300, where plain truncation
    // would give 299.
    information.horizontalDpi = int32_t(xResolution + 0.5f);
    information.verticalDpi = int32_t(yResolution + 0.5f);
    information.bottomUp = orientation == kOrientationBottomLeft;
    // Starts from an empty map so that a reused record keeps no entries of an earlier file.
    // Problems met while reading metadata go to the error report and do not make the file
    // unrecognised.
    information.metadata = CTagMap();
    ReadTiffMetadata(file, information.metadata, errors);
    return true;
}

bool CBitmapIOTiffLibrary::AcceptsSaveArguments(const CBitmapFileSaveArguments& arguments)
{
    if (arguments.colourType == kColourTypeBlackWhite || arguments.colourType == kColourTypePalette16 ||
        arguments.colourType == kColourTypePalette256)
        return false;
    // This library writes 8 and 16 bits per sample only: CCITT coding needs 1-bit pictures, and
    // JPEG-compressed TIFF is another library's.
    const uint16_t code = GetTiffCompressionCode(arguments.GetCompressionName());
    return code != kTiffCompressionJpeg && code != kTiffCompressionCcitt4;
}

void CBitmapIOTiffLibrary::ReadPalette(CTiffFile& file, uint16_t bitsPerSample, CLineTransfer& transfer)
{
    CLineTransfer::CPalette& palette = transfer.GetPalette();
    const uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (!file.GetField(TIFFTAG_COLORMAP, &red, &green, &blue) || !red || !green || !blue) {
        for (int i = 0; i < 256; ++i) palette[i][0] = palette[i][1] = palette[i][2] = uint8_t(i);
        return;
    }
    // The ColorMap has 2^bits entries, so a 4-bit file gives 16 and reading 256 would run past its
    // arrays. Deeper files use the first 256 only.
    const int entries = bitsPerSample >= 8 ? 256 : 1 << bitsPerSample;
    // Some files store 0 to 255 in the 16-bit entries. Shifting those would turn every colour
    // black (200 >> 8 is 0), so the high byte is taken only when at least one entry reaches 256.
    bool eightBit = true;
    for (int i = 0; i < entries; ++i)
        if (red[i] >= 256 || green[i] >= 256 || blue[i] >= 256) eightBit = false;
    for (int i = 0; i < entries; ++i) {
        // The palette is kept in blue, green, red order.
        palette[i][0] = uint8_t(eightBit ? blue[i] : blue[i] >> 8);
        palette[i][1] = uint8_t(eightBit ? green[i] : green[i] >> 8);
        palette[i][2] = uint8_t(eightBit ? red[i] : red[i] >> 8);
    }
}

CSmartPtr<CBitmapIOLibrary> GetTiffLibrary()
{
    // Created on the first call; C++ makes the initialisation of a local static run once even when
    // threads race, so all callers share one object.
    static const CSmartPtr<CBitmapIOLibrary> library = MakeCounted<CBitmapIOTiffLibrary>();
    return library;
}

} // namespace Vantor::BitmapIOInternal
