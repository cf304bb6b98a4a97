#include "engine/bitmapio/psd/PsdLibrary.h"

#include "engine/bitmapio/BitmapFileFormat.h"
#include "engine/bitmapio/BitmapFileLayerSet.h"
#include "engine/bitmapio/BitmapFileSaveArguments.h"
#include "engine/bitmapio/BitmapIOText.h"
#include "engine/bitmapio/ImageNumber.h"
#include "engine/bitmapio/RegularFile.h"
#include "engine/bitmapio/psd/PsdLayers.h"
#include "engine/bitmapio/psd/PsdMergedImage.h"
#include "engine/bitmapio/psd/PsdSections.h"
#include "engine/bitmapio/psd/PsdStream.h"
#include "engine/foundation/Error.h"
#include "engine/foundation/FractionalProgressNotifier.h"
#include "engine/foundation/ProgressInterfaces.h"
#include "engine/foundation/files/NewFileMode.h"
#include "engine/foundation/files/ReplacementFile.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace Vantor::BitmapIOInternal {

namespace {

constexpr uint32_t kGreyAndRgb = kColourTypeGrey | kColourTypeTrueColour;
constexpr int32_t kPsdLargestSide = 30000;
constexpr size_t kFileBufferSize = 1 << 20;

//                                     8 bits, alpha, 16 bits, alpha
constexpr CBitmapFileCompression kCompressions[] = {
    {"none", 0, kGreyAndRgb, 0, kGreyAndRgb, -1, -1, kMessageCompressionNone},
    {"packbits", 0, kGreyAndRgb, 0, 0, -1, -1, kMessageCompressionPackBits},
    {"zip", 0, kGreyAndRgb, 0, kGreyAndRgb, -1, -1, 0},
};

constexpr CBitmapFileFormat kPsdFormat = {
    "psd-ml", nullptr, kFormatLayered, kPsdLargestSide, kPsdLargestSide, kUsageAll, kCompressions, 3, ".psd",
    kMessagePsdFilter, 0, nullptr, 1};
constexpr CBitmapFileFormat kPsbFormat = {
    "psb-ml", nullptr, kFormatLayered, 300000, 300000, kUsageAll, kCompressions, 3, ".psb",
    kMessagePsbFilter, 0, nullptr, 0};
constexpr const CBitmapFileFormat* kFormats[] = {&kPsdFormat, &kPsbFormat};

uint16_t GetCompressionCode(const CBitmapFileSaveArguments& arguments)
{
    const char* name = arguments.GetCompressionName();
    if (EqualsNoCase(name, "zip")) return kPsdCompressionZipPrediction;
    if (EqualsNoCase(name, "packbits") && !arguments.sixteenBits) return kPsdCompressionPackBits;
    return kPsdCompressionNone;
}

// The save's one layer when the arguments carry no layer set: the whole picture as "Layer 1".
CBitmapFileLayerSet MakeSingleLayerSet(CMultiResolutionBitmap& picture)
{
    CBitmapFileLayerSet set;
    set.mergedBitmap = &picture;
    CBitmapFileLayer layer;
    layer.name = "Layer 1";
    layer.SetPreparedBitmap(&picture);
    layer.width = picture.GetWidth();
    layer.height = picture.GetHeight();
    set.layers.push_back(std::move(layer));
    set.prepared = true;
    return set;
}

size_t CountLayersWithPixels(const CBitmapFileLayerSet& set)
{
    size_t count = 0;
    for (const CBitmapFileLayer& layer : set.layers)
        if (layer.preparedBitmap && layer.width > 0 && layer.height > 0) ++count;
    return count;
}

// The new file, buffered, that replaces the target only when whole (CReplacementFile).
class CPsdOutputFile {
public:
    explicit CPsdOutputFile(const std::string& name)
        : m_mode(GetNewFileMode(name)), m_replacement(name), m_buffer(kFileBufferSize)
    {
        m_openError = m_replacement.GetError();
        if (m_replacement.GetDescriptor() < 0) return;
        const CUniqueFd descriptor = m_replacement.TakeDescriptor();
        const int own = ::fcntl(descriptor.Get(), F_DUPFD_CLOEXEC, 0);
        m_file = own < 0 ? nullptr : ::fdopen(own, "wb");
        if (!m_file) {
            m_openError = errno;
            if (own >= 0) ::close(own);
            return;
        }
        std::setvbuf(m_file, m_buffer.data(), _IOFBF, m_buffer.size());
    }
    ~CPsdOutputFile()
    {
        if (m_file) std::fclose(m_file); // without Commit the target stays as it was
    }
    CPsdOutputFile(const CPsdOutputFile&) = delete;
    CPsdOutputFile& operator=(const CPsdOutputFile&) = delete;

    std::FILE* Get() const { return m_file; }
    int GetOpenError() const { return m_openError; }
    // 0, or the error number of a close that could not write the rest or of the replacement.
    int Commit()
    {
        errno = 0;
        const int result = std::fclose(m_file);
        m_file = nullptr;
        if (result != 0) return errno ? errno : EIO;
        return m_replacement.Commit(m_mode) ? 0 : m_replacement.GetError();
    }

private:
    mode_t m_mode;
    CReplacementFile m_replacement;
    std::vector<char> m_buffer;
    std::FILE* m_file = nullptr;
    int m_openError = 0;
};

// The save of both: the layered document of the arguments, or the flat one.
bool SavePsdDocument(CMultiResolutionBitmapView& view, CError& errors, IProgressNotifier2* progress,
                     const CBitmapFileSaveArguments& arguments, const CImageNumber* imageNumber, bool flat)
{
    CMultiResolutionBitmap& picture = *view.GetBitmap();
    const int32_t width = picture.GetWidth();
    const int32_t height = picture.GetHeight();
    const bool psb = !flat && arguments.IsFormat("psb-ml");
    if (!psb && (width > kPsdLargestSide || height > kPsdLargestSide)) {
        errors.AddErrorFormatted(kMessagePsdTooWide, width, height, kPsdLargestSide);
        return false;
    }

    // 1. The layers.
    CBitmapFileLayerSet single;
    const CBitmapFileLayerSet* layers = flat ? nullptr : arguments.layers;
    if (layers) {
        const bool quarterTurn = (arguments.usage & (kUsageVerticalEquirectangular | kUsageVerticalEquirectangular360)) != 0;
        if (!arguments.layers->PrepareLayers(errors, progress, quarterTurn)) return false;
    } else {
        single = MakeSingleLayerSet(picture);
        layers = &single;
    }

    // 2. The file.
    CPsdOutputFile file(arguments.fileName);
    if (!file.Get()) {
        errors.AddLibraryError(file.GetOpenError());
        return false;
    }

    // 3. Progress.
    if (progress) {
        if (imageNumber) progress->SetText(CMessageText(kMessageSavingImage, imageNumber->GetText(CImageNumber::kShortText)));
        else progress->SetProgress(0);
    }

    // 4. The stream.
    CPsdStream stream(file.Get(), errors);
    // A flat document takes grey from the save's colour type too, and keeps its picture in the
    // merged image uncompressed.
    const bool grey = IsGrayPixelKind(picture.GetPixelKind()) || (flat && arguments.colourType == kColourTypeGrey);
    stream.streamKind = arguments.sixteenBits ? (grey ? kPixelGrey16 : kPixelRGBA16) : (grey ? kPixelGrey8 : kPixelRGBA8);
    stream.psb = psb;
    stream.compression = flat ? kPsdCompressionNone : GetCompressionCode(arguments);
    stream.mergedAlpha = arguments.sixteenBits;
    stream.metadata = arguments.metadata;
    stream.allMetadata = arguments.allMetadata;

    // 5. to 9. The sections.
    const double layerCount = double(CountLayersWithPixels(*layers));
    const double split = layerCount / (layerCount + 1);
    const int32_t canvasHeight = layers->mergedBitmap ? layers->mergedBitmap->GetHeight() : height;
    CFractionalProgressNotifier layerProgress(progress, 0, split);
    CFractionalProgressNotifier mergedProgress(progress, split, 1);
    const bool written = WritePsdHeader(stream, width, height) && WritePsdImageResources(stream) &&
                         WritePsdLayerAndMaskSection(stream, *layers, canvasHeight, &layerProgress) &&
                         WritePsdMergedImage(stream, picture, &mergedProgress);

    // 10. Close and put in place.
    if (stream.Failed() || !written) {
        AddUnexpectedErrorIfNone(errors, "PSD save");
        return false;
    }
    if (const int error = file.Commit()) {
        errors.AddErrorFormatted(kMessagePsdWriteFailed, GetSystemErrorText(error));
        return false;
    }
    return true;
}

} // namespace

std::span<const CBitmapFileFormat* const> CBitmapIOPsdLibrary::GetFormats() const
{
    return kFormats;
}

bool CBitmapIOPsdLibrary::GetFileInformation(const std::string&, CBitmapFileInformation&, CError&)
{
    return false;
}

CSmartPtr<CMultiResolutionBitmap> CBitmapIOPsdLibrary::Load(const std::string&, CIntPoint, IProgressNotifier2*,
                                                            const CBitmapFileInformation&, CTileMemoryManager*,
                                                            int32_t, CError&)
{
    return nullptr;
}

bool CBitmapIOPsdLibrary::AcceptsSaveArguments(const CBitmapFileSaveArguments& arguments)
{
    return arguments.IsFormat("psd-ml") || arguments.IsFormat("psb-ml");
}

bool CBitmapIOPsdLibrary::Save(CMultiResolutionBitmapView& view, CError& errors, CIntPoint /*origin*/,
                               CIntPoint /*size*/, IProgressNotifier2* progress,
                               const CBitmapFileSaveArguments& arguments, const CImageNumber* imageNumber)
{
    return SavePsdDocument(view, errors, progress, arguments, imageNumber, false);
}

bool SaveFlatPsd(CMultiResolutionBitmapView& view, CError& errors, IProgressNotifier2* progress,
                 const CBitmapFileSaveArguments& arguments, const CImageNumber* imageNumber)
{
    return SavePsdDocument(view, errors, progress, arguments, imageNumber, true);
}

CSmartPtr<CBitmapIOLibrary> GetPsdLibrary()
{
    // Made on first use, released at exit.
    static const CSmartPtr<CBitmapIOLibrary> library = MakeCounted<CBitmapIOPsdLibrary>();
    return library;
}

} // namespace Vantor::BitmapIOInternal
