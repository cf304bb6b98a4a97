// CBitmapIOPsdLibrary: the write-only library of layered PSD documents, "psd-ml" (PSD,
// version 1, at most 30000 x 30000 pixels) and "psb-ml" (PSB, the large-document form with 64-bit
// lengths). Each layer of the save's layer set becomes a layer with a transparency channel and a
// user mask holding its alpha; the picture saved becomes the merged image. 8 or 16 bits, grey or
// RGB, uncompressed, PackBits (8-bit only; 16-bit saves asking for it are written uncompressed) or
// zip with prediction.
//
// Registered as "MLPSD" with priority 0. One object per process (GetPsdLibrary); saves keep their
// state on the stack, so several threads may save at once.
#pragma once

#include "engine/bitmapio/BitmapIOLibrary.h"

namespace Vantor {

// Save filter entries and compression names.
inline constexpr uint32_t kMessagePsdFilter = 10256;
inline constexpr uint32_t kMessagePsbFilter = 10261;
inline constexpr uint32_t kMessageCompressionNone = 10305;
inline constexpr uint32_t kMessageCompressionPackBits = 10382;
// The picture is wider or higher than a PSD file holds: "%1" x "%2" pixels, "%3" the limit.
inline constexpr int32_t kMessagePsdTooWide = 10777;

} // namespace Vantor

namespace Vantor::BitmapIOInternal {

class CBitmapIOPsdLibrary final : public CBitmapIOLibrary {
public:
    const char* GetName() const override { return "MLPSD"; }
    std::span<const CBitmapFileFormat* const> GetFormats() const override;
    bool GetFileInformation(const std::string& fileName, CBitmapFileInformation& information,
                            CError& errors) override;
    CSmartPtr<CMultiResolutionBitmap> Load(const std::string& fileName, CIntPoint wantedSize,
                                           IProgressNotifier2* progress, const CBitmapFileInformation& information,
                                           CTileMemoryManager* manager, int32_t creationFlags,
                                           CError& errors) override;
    // True for the formats "psd-ml" and "psb-ml" (any case).
    bool AcceptsSaveArguments(const CBitmapFileSaveArguments& arguments) override;
    // Writes the whole level 0 of the view's bitmap (origin and size are not used). Fails when the
    // file cannot be opened or written, when a PSD part would pass 4 GiB or the picture is larger
    // than a PSD holds (both naming PSB), or when the layers cannot be prepared. A failed save
    // leaves no file behind.
    bool Save(CMultiResolutionBitmapView& view, CError& errors, CIntPoint origin, CIntPoint size,
              IProgressNotifier2* progress, const CBitmapFileSaveArguments& arguments,
              const CImageNumber* imageNumber) override;
};

CSmartPtr<CBitmapIOLibrary> GetPsdLibrary();

// A flat PSD document (the "psd" format of the common-formats library): one layer "Layer 1" and the
// picture as the merged image, uncompressed; grey when the picture or the save's colour type is
// grey, 8 or 16 bits by the save's sixteen-bits flag. Layers and compression of the save are not
// used. Otherwise as CBitmapIOPsdLibrary::Save.
bool SaveFlatPsd(CMultiResolutionBitmapView& view, CError& errors, IProgressNotifier2* progress,
                 const CBitmapFileSaveArguments& arguments, const CImageNumber* imageNumber);

} // namespace Vantor::BitmapIOInternal
