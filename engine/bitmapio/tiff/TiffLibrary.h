// CBitmapIOTiffLibrary: the image file library of TIFF files, over libtiff. Registered as
// "LibTiff" with priority 200, the last one asked: it writes every TIFF save no other library took.
//
// Reading: strip and tile files of 1 to 16 bits per sample, grey or RGB with or without alpha,
// through libtiff's RGBA reader (8 bits and below, except plain uncompressed grey and RGB) or
// directly line by line (16 bits, uncompressed 8 bits). Sample layouts that neither reader can
// deliver faithfully (floating-point or signed samples, 16-bit planes, depths other than 1 to 8
// and 16) are refused with their message. YCbCr files are named for the "LeadTools" library;
// JPEG-compressed files are not recognised.
//
// Writing: 8 or 16 bits per sample, grey or RGB, with or without alpha, uncompressed, LZW (with
// the horizontal predictor) or PackBits, in strips of 144 rows with the save's metadata. The file
// is written under a temporary name beside the target and renamed over it only when every write
// and the close succeeded; a failed or cancelled save removes it and leaves an older file of the
// target's name as it was. A result that classic TIFF cannot address is written as BigTIFF.
#pragma once

#include "engine/bitmapio/BitmapFileFormat.h"
#include "engine/bitmapio/BitmapIOLibrary.h"

#include <cstdint>
#include <string_view>

namespace Vantor {

class CTagMap;

// Save and open filter entry of TIFF files.
inline constexpr int32_t kMessageTiffFilter = 10250;
// A logarithmic luminance TIFF (Photometric 32844, 32845).
inline constexpr int32_t kMessageTiffLogLuminance = 10302;
// A compression the reader refuses (32946, 34676, 34677).
inline constexpr int32_t kMessageTiffCompressionRefused = 10377;
// The operation was cancelled.
inline constexpr int32_t kMessageCancelled = 10610;
// The file could not be written.
inline constexpr int32_t kMessageFileNotWritten = 10088;
// Sample layouts the reader cannot deliver.
inline constexpr int32_t kMessageImageTypeNotSupported = 10095;
inline constexpr int32_t kMessageBitsPerPixelNotSupported = 10106;
// A metadata field libtiff refused.
inline constexpr int32_t kMessageInvalidMetadata = 10080;
inline constexpr int32_t kMessageInvalidParameter = 10082;

} // namespace Vantor

namespace Vantor::BitmapIOInternal {

class CLineTransfer;
class CTiffFile;

// TIFF Compression values.
inline constexpr uint16_t kTiffCompressionNone = 1;
inline constexpr uint16_t kTiffCompressionCcitt4 = 3;
inline constexpr uint16_t kTiffCompressionLzw = 5;
inline constexpr uint16_t kTiffCompressionJpeg = 7;
inline constexpr uint16_t kTiffCompressionPackBits = 32773;

// The Compression value written for a name (any case); unknown names are "none".
uint16_t GetTiffCompressionCode(std::string_view name);
// The name a file's Compression value is shown as.
const char* GetTiffCompressionName(uint16_t code);
bool IsGreyTiff(uint16_t photometric, uint16_t samplesPerPixel, uint16_t extraSamples);
bool UseTiffRgbaReader(uint16_t bitsPerSample, uint16_t compression, uint16_t photometric);

// Whether a save needs BigTIFF: the most bytes the compression may grow the image bytes to, with
// the metadata and the directories, would reach past what 32-bit offsets address.
bool NeedsBigTiff(uint64_t imageBytes, uint64_t metadataBytes, uint16_t compression);
// A generous count of the bytes the map's metadata takes in a file (0 without a map).
uint64_t TiffMetadataBytes(const CTagMap* map);

class CBitmapIOTiffLibrary final : public CBitmapIOLibrary {
public:
    const char* GetName() const override { return "LibTiff"; }
    int32_t GetPriority() const override { return 200; }
    std::span<const CBitmapFileFormat* const> GetFormats() const override;

    bool GetFileInformation(const std::string& fileName, CBitmapFileInformation& information,
                            CError& errors) override;
    CSmartPtr<CMultiResolutionBitmap> Load(const std::string& fileName, CIntPoint wantedSize,
                                           IProgressNotifier2* progress, const CBitmapFileInformation& information,
                                           CTileMemoryManager* manager, int32_t creationFlags,
                                           CError& errors) override;
    bool AcceptsSaveArguments(const CBitmapFileSaveArguments& arguments) override;
    bool Save(CMultiResolutionBitmapView& view, CError& errors, CIntPoint origin, CIntPoint size,
              IProgressNotifier2* progress, const CBitmapFileSaveArguments& arguments,
              const CImageNumber* imageNumber) override;

    // The palette of the open file into the transfer: the ColorMap's first 2^bits entries (high
    // bytes of 16-bit values), or a grey ramp without one.
    static void ReadPalette(CTiffFile& file, uint16_t bitsPerSample, CLineTransfer& transfer);
};

enum class ETiffForm { Automatic, Classic, Big };

// The save of CBitmapIOTiffLibrary::Save, in the form asked (Automatic: BigTIFF when NeedsBigTiff).
bool SaveTiffFile(CMultiResolutionBitmapView& view, CError& errors, CIntPoint origin, CIntPoint size,
                  IProgressNotifier2* progress, const CBitmapFileSaveArguments& arguments,
                  const CImageNumber* imageNumber, ETiffForm form);

// The process's one TIFF library.
CSmartPtr<CBitmapIOLibrary> GetTiffLibrary();

} // namespace Vantor::BitmapIOInternal
