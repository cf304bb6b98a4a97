// CBitmapIOLeadToolsLibrary: the image file library of the common raster formats (BMP and OS/2
// BMP, JPEG, PNG, TGA, PCX, Sun raster, flat PSD) over the raster file layer (platform/rasterfiles).
// It carries metadata between the tag map and the files' comments, reads JPEG colour profiles and
// inserts the profile into the JPEG files it writes. It writes the TIFF saves that the TIFF library
// leaves (JPEG-compressed, CCITT group 4, black-and-white and palette pictures) and reads
// JPEG-compressed and YCbCr TIFF files; flat PSD saves go to the PSD writer (one layer).
//
// Files it does not know, and TIFF files that are not JPEG-compressed, are declined without a
// message, so the next library is asked. Failures inside the row callbacks are recorded as message
// numbers and raised as CException once the raster layer has returned. Keeps no state between calls.
#pragma once

#include "engine/bitmapio/BitmapIOLibrary.h"
#include "platform/rasterfiles/RasterFile.h"

#include <span>
#include <vector>

namespace Vantor {

// A failure inside a callback: out of memory, or anything else.
inline constexpr int32_t kMessageCallbackOutOfMemory = 10044;
inline constexpr int32_t kMessageCallbackFailed = 10337;

} // namespace Vantor

namespace Vantor::BitmapIOInternal {

// The answer of a callback that stops a transfer.
inline constexpr int32_t kLeadToolsCancel = -29;

class CBitmapIOLeadToolsLibrary final : public CBitmapIOLibrary {
public:
    const char* GetName() const override { return "LeadTools"; }
    int32_t GetPriority() const override { return 100; }
    std::span<const CBitmapFileFormat* const> GetFormats() const override;

    bool GetFileInformation(const std::string& fileName, CBitmapFileInformation& information, CError& errors) override;
    CSmartPtr<CMultiResolutionBitmap> Load(const std::string& fileName, CIntPoint wantedSize,
                                           IProgressNotifier2* progress, const CBitmapFileInformation& information,
                                           CTileMemoryManager* manager, int32_t creationFlags,
                                           CError& errors) override;
    bool AcceptsSaveArguments(const CBitmapFileSaveArguments& arguments) override;
    bool Save(CMultiResolutionBitmapView& view, CError& errors, CIntPoint origin, CIntPoint size,
              IProgressNotifier2* progress, const CBitmapFileSaveArguments& arguments,
              const CImageNumber* imageNumber) override;
};

// The library's single instance.
CSmartPtr<CBitmapIOLibrary> GetLeadToolsLibrary();

// A picture to write: the description of its rows and, for a picture without a view (a scanned
// page), its rows in that description (bytesPerLine each), plus the JPEG segments to write.
struct SLeadToolsBitmap {
    Platform::SRasterRows rows;
    std::span<const uint8_t> data;
    std::vector<Platform::SJpegSegment> segments;
};

// Writes the picture into the arguments' file: the rows of the view's area when a view is given,
// else the picture's own data. The file is replaced only when the whole of it was written.
bool SaveWithLeadTools(const SLeadToolsBitmap& bitmap, CMultiResolutionBitmapView* view, CError& errors,
                       CIntPoint origin, CIntPoint size, IProgressNotifier2* progress,
                       const CBitmapFileSaveArguments& arguments, const CImageNumber* imageNumber);

} // namespace Vantor::BitmapIOInternal
