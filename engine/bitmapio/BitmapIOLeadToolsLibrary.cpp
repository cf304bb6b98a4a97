#include "engine/bitmapio/BitmapIOLeadToolsLibrary.h"

#include "engine/bitmapio/BitmapFileInformation.h"
#include "engine/bitmapio/BitmapFileSaveArguments.h"
#include "engine/bitmapio/BitmapIOText.h"
#include "engine/bitmapio/ImageNumber.h"
#include "engine/bitmapio/JpegIccProfile.h"
#include "engine/bitmapio/LeadToolsComments.h"
#include "engine/bitmapio/LeadToolsFormats.h"
#include "engine/bitmapio/LineTransfer.h"
#include "engine/bitmapio/RegularFile.h"
#include "engine/bitmapio/psd/PsdLibrary.h"
#include "engine/bitmapio/tiff/TiffFile.h"
#include "engine/bitmapio/tiff/TiffLibrary.h"
#include "engine/bitmapio/tiff/TiffMetadata.h"
#include "engine/foundation/Error.h"
#include "engine/foundation/Exception.h"
#include "engine/foundation/ProgressInterfaces.h"
#include "engine/foundation/files/NewFileMode.h"
#include "engine/foundation/files/PosixFile.h"
#include "engine/imagestore/MultiResolutionBitmap.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <new>
#include <optional>
#include <string_view>

namespace Vantor::BitmapIOInternal {

namespace {

using Platform::SRasterRows;

// The message number of an exception caught in a callback.
int32_t MessageOfException(std::exception_ptr exception)
{
    try {
        std::rethrow_exception(exception);
    } catch (const CException& e) {
        return e.GetMessageId();
    } catch (const std::bad_alloc&) {
        return kMessageCallbackOutOfMemory;
    } catch (...) {
        return kMessageCallbackFailed;
    }
}

// Grey files: by their colour order or flag, 1 bit, or JFIF grey; colour above 23 bits; else the
// rows of a load tell.
bool IsLeadToolsGreyFile(const Platform::SRasterInfo& info, int fd)
{
    if (info.colourOrder == Platform::kRasterOrderGrey || (info.flags & Platform::kRasterFlagGrey) ||
        info.bitsPerPixel == 1 || ((info.format == 10 || info.format == 11) && info.bitsPerPixel == 8))
        return true;
    if (info.bitsPerPixel > 23) return false;
    bool grey = false;
    Platform::LoadRaster(fd, 0, info.colourOrder, [&grey](const SRasterRows& rows, const uint8_t*, int32_t, int32_t) {
        grey = rows.grey;
        return kLeadToolsCancel;
    });
    return grey;
}

// The bits per pixel a file is loaded with.
int32_t GetLoadBitsPerPixel(const CBitmapFileInformation& information)
{
    if (information.grey) {
        if (information.bitsPerPixel == 1 || information.bitsPerPixel == 8) return 0;
        if (information.bitsPerPixel == 16 * 2 && information.alpha) return 0;
        return information.alpha ? 16 : 8;
    }
    return information.alpha ? 32 : 24;
}

// The load callback: hands each group of rows to the line transfer.
struct SLoadState {
    CLineTransfer* transfer;
    const CBitmapFileInformation* information;
    IProgressNotifier* progress;
    bool refused = false; // the transfer refused a row; its reason is in the report
};

int32_t LeadToolsLoadLines(SLoadState& state, const SRasterRows& rows, const uint8_t* lines, int32_t firstRow,
                           int32_t rowCount)
{
    CLineTransfer& transfer = *state.transfer;
    try {
        if (firstRow == 0) std::memcpy(transfer.GetPalette(), rows.palette, sizeof rows.palette);
        const int32_t channels = rows.grey || rows.bitsPerPixel < 24 ? 1 : 3;
        const bool alpha = state.information->alpha;
        const bool fileOrder = rows.colourOrder == Platform::kRasterOrderRGB;
        CLineFormat format;
        format.layout = GetLineLayout(rows.bitsPerPixel / (channels + (alpha ? 1 : 0)), channels, fileOrder, alpha,
                                      channels == 1 && rows.bitsPerPixel == 16 && !fileOrder);
        format.width = rows.width;
        format.height = rows.height;
        format.bitsPerPixel = rows.bitsPerPixel;
        format.bottomUp = rows.orientation == Platform::kRasterBottomUp;
        if (transfer.GetView()->GetPixelKind() != kPixelRGBA8) {
            if (rows.bitsPerPixel == 1) format.invert = rows.palette[0][0] & 1;
            if (rows.bitsPerPixel == 8) format.invert = rows.palette[0][0] == 255;
        }
        const int32_t height = transfer.GetSize().y;
        for (int32_t i = 0; i < rowCount; ++i) {
            const int32_t row = firstRow + i;
            if (!transfer.ReadLines(format, std::span(lines + size_t(i) * rows.bytesPerLine, rows.bytesPerLine), row, 0,
                                    rows.width)) {
                state.refused = true;
                return kLeadToolsCancel;
            }
            ++transfer.rowsDone;
            if (state.progress && !state.progress->SetProgress(double(row) / (double(transfer.GetPasses()) * height)))
                return kLeadToolsCancel;
        }
        return Platform::kRasterSuccess;
    } catch (...) {
        transfer.failure = MessageOfException(std::current_exception());
        return kLeadToolsCancel;
    }
}

// The save callback: fills each asked group of rows from the view.
int32_t LeadToolsSaveLines(CLineTransfer& transfer, const SRasterRows& rows, uint8_t* lines, int32_t firstRow,
                           int32_t rowCount)
{
    try {
        CLineFormat format;
        format.layout = rows.grey ? kLayoutPalette8 : rows.bitsPerPixel == 32 ? kLayoutRGBA8 : kLayoutRGB8;
        format.bitsPerPixel = GetLayoutBitsPerPixel(format.layout);
        format.width = rows.width;
        format.height = rows.height;
        format.bottomUp = rows.orientation == Platform::kRasterBottomUp;
        const int32_t passes = transfer.GetPasses();
        for (int32_t i = 0; i < rowCount; ++i)
            if (!transfer.WriteLines(format, std::span(lines + size_t(i) * rows.bytesPerLine, rows.bytesPerLine),
                                     firstRow + i, 0, rows.width))
                return kLeadToolsCancel;
        transfer.rowsDone += uint32_t(rowCount);
        if (transfer.progress && !transfer.progress->SetProgress(double(transfer.rowsDone) / (double(passes) * rows.height)))
            return kLeadToolsCancel;
        return Platform::kRasterSuccess;
    } catch (...) {
        transfer.failure = MessageOfException(std::current_exception());
        return kLeadToolsCancel;
    }
}

} // namespace

std::span<const CBitmapFileFormat* const> CBitmapIOLeadToolsLibrary::GetFormats() const
{
    return GetLeadToolsFormats();
}

bool CBitmapIOLeadToolsLibrary::GetFileInformation(const std::string& fileName, CBitmapFileInformation& information,
                                                   CError& errors)
{
    information.metadata = CTagMap();
    CError openErrors;
    const CUniqueFd fd = OpenRegularFileForReading(fileName, openErrors);
    if (!fd) {
        errors.Append(openErrors);
        return false;
    }
    Platform::SRasterInfo info;
    const int32_t code = Platform::ReadRasterInfo(fd.Get(), info);
    // Another library's file; TIFF files that cannot be read here are the TIFF library's to report.
    if (code == Platform::kRasterUnknownFormat ||
        (code != Platform::kRasterSuccess && Platform::IsRasterTiffFormat(info.format)))
        return false;
    if (code != Platform::kRasterSuccess) {
        errors.AddLibraryError(code);
        return false;
    }
    if (EqualsNoCase(info.compression, "LZW") || IsLeadToolsTiffWithoutJpeg(info.format, info.compression)) return false;

    const bool grey = IsLeadToolsGreyFile(info, fd.Get());
    const SLeadToolsSaveFormat& format = FindLeadToolsReadFormat(info.format);
    const bool alpha = (info.flags & Platform::kRasterFlagAlpha) != 0;
    information.SetFileName(fileName);
    information.grey = grey;
    information.alpha = alpha;
    information.bitsPerPixel = info.bitsPerPixel;
    information.channelCount = 1 + (alpha ? 1 : 0) + (grey ? 0 : 2);
    information.SetLibraryName(GetName());
    information.SetFormatName(format.format);
    information.SetCompressionName(format.compression);
    information.libraryFormatCode = info.format;
    information.colourOrder = info.colourOrder;
    information.width = info.width;
    information.height = info.height;
    information.horizontalDpi = info.horizontalDpi;
    information.verticalDpi = info.verticalDpi;
    information.bottomUp = info.orientation == Platform::kRasterBottomUp;

    if (IsLeadToolsJpegFormat(info.format)) {
        std::vector<Platform::SJpegSegment> segments;
        if (Platform::ReadJpegSegments(fd.Get(), segments) == Platform::kRasterSuccess || !segments.empty()) {
            for (const auto& [index, bytes] : ReadJpegComments(segments)) {
                if (index == 3 && std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()).starts_with("LEAD "))
                    continue;
                const uint32_t id = FindLeadToolsCommentTag(index);
                if (index < kLeadToolsFirstIptcComment || index > kLeadToolsLastIptcComment) {
                    information.metadata.SetTag(id, bytes.data(), bytes.size(), 0x102);
                    continue;
                }
                size_t start = 0;
                for (size_t i = 0; i <= bytes.size(); ++i) {
                    if (i < bytes.size() && bytes[i] != kLeadToolsValueSeparator) continue;
                    information.metadata.SetTag(id, bytes.data() + start, i - start, 0x102);
                    start = i + 1;
                }
            }
        }
        information.metadata.AddTag(ReadJpegIccProfile(fileName, errors));
    } else if (Platform::IsRasterTiffFormat(info.format)) {
        // The tags, EXIF and GPS directories and profile of a (JPEG-compressed) TIFF file.
        CTiffFile file(fileName, "rCLm");
        if (file.IsOpen()) ReadTiffMetadata(file, information.metadata, errors);
    }
    return true;
}

CSmartPtr<CMultiResolutionBitmap> CBitmapIOLeadToolsLibrary::Load(const std::string& fileName, CIntPoint /*wantedSize*/,
                                                                  IProgressNotifier2* progress,
                                                                  const CBitmapFileInformation& information,
                                                                  CTileMemoryManager* manager, int32_t creationFlags,
                                                                  CError& errors)
{
    // No format here stores further sizes: the bitmap has the file's size.
    const CIntPoint size(information.width, information.height);
    const int32_t bits = GetLoadBitsPerPixel(information);
    // A grey file with 16-bit alpha keeps its depth, so it needs the 16-bit grey kind.
    const PixelKind kind = !information.grey ? kPixelRGBA8 : bits == 0 && information.bitsPerPixel == 32 ? kPixelGrey16 : kPixelGrey8;
    CSmartPtr<CMultiResolutionBitmap> bitmap = CMultiResolutionBitmap::Create(size, kind, creationFlags, manager, errors);
    if (!bitmap) return nullptr;
    CLineTransfer transfer(bitmap->CreateView(0, CMultiResolutionBitmap::kCacheOneTileRow, 0), &errors, CIntPoint(0, 0),
                           size, 1);
    const CUniqueFd fd = OpenRegularFileForReading(fileName, errors);
    if (!fd) return nullptr;
    SLoadState state{&transfer, &information, progress};
    const int32_t code = Platform::LoadRaster(fd.Get(), bits, information.colourOrder,
                                              [&state](const SRasterRows& rows, const uint8_t* lines, int32_t first, int32_t count) {
                                                  return LeadToolsLoadLines(state, rows, lines, first, count);
                                              });
    if (transfer.failure) throw CException(transfer.failure);
    if (state.refused) return nullptr;
    if (code <= 0) {
        errors.AddLibraryError(code);
        return nullptr;
    }
    return bitmap;
}

bool CBitmapIOLeadToolsLibrary::AcceptsSaveArguments(const CBitmapFileSaveArguments& arguments)
{
    if (arguments.IsFormat("tif") && !EqualsNoCase(arguments.GetCompressionName(), "jpeg") &&
        (arguments.colourType == kColourTypeTrueColour || arguments.colourType == kColourTypeGrey))
        return false;
    return FindLeadToolsSaveFormat(arguments) != nullptr;
}

bool CBitmapIOLeadToolsLibrary::Save(CMultiResolutionBitmapView& view, CError& errors, CIntPoint origin, CIntPoint size,
                                     IProgressNotifier2* progress, const CBitmapFileSaveArguments& arguments,
                                     const CImageNumber* imageNumber)
{
    const SLeadToolsSaveFormat* entry = FindLeadToolsSaveFormat(arguments);
    const int32_t code = entry ? entry->code : 6;
    if (code == kLeadToolsPsdFormat) return SaveFlatPsd(view, errors, progress, arguments, imageNumber);
    SLeadToolsBitmap bitmap;
    SRasterRows& rows = bitmap.rows;
    rows.width = size.x;
    rows.height = size.y;
    rows.orientation = Platform::kRasterBottomUp;
    rows.colourOrder = Platform::kRasterOrderRGB;
    rows.grey = arguments.colourType == kColourTypeGrey;
    rows.bitsPerPixel = rows.grey ? 8 : arguments.alpha && arguments.colourType == kColourTypeTrueColour ? 32 : 24;
    rows.bytesPerLine = size_t(std::max(size.x, 0)) * size_t(rows.bitsPerPixel / 8);

    // The comments of the metadata; in JPEG files they become the EXIF and IPTC segments.
    const CTagMap* metadata = arguments.metadata;
    if (metadata && IsLeadToolsJpegFormat(code)) {
        CLeadToolsComments comments;
        for (const auto& [id, values] : *metadata) {
            if (id == kTagXmpPacket || id == kTagIccProfile || id == MakeTagId(kTagGroupExif, 0x9101) ||
                id == MakeTagId(kTagGroupExif, 0x9102) || id == MakeTagId(kTagGroupExif, 0xA002) ||
                id == MakeTagId(kTagGroupExif, 0xA003) || id == MakeTagId(kTagGroupExif, 0xA210) || values.empty())
                continue;
            const int32_t index = FindLeadToolsComment(id);
            if (index < 0 || !metadata->ShouldWriteTag(values.front().Get(), arguments.allMetadata, code == 98)) continue;
            std::vector<uint8_t>& joined = comments[index];
            for (size_t i = 0; i < values.size(); ++i) {
                if (i) joined.push_back(kLeadToolsValueSeparator);
                const auto bytes = values[i]->GetBytes();
                joined.insert(joined.end(), bytes.begin(), bytes.end());
            }
        }
        if (!MakeJpegCommentSegments(comments, bitmap.segments, errors)) return false;
    }

    bool saved = SaveWithLeadTools(bitmap, &view, errors, origin, size, progress, arguments, imageNumber);
    if (saved && metadata && IsLeadToolsJpegFormat(code))
        if (const CTag* profile = metadata->GetTag(kTagIccProfile))
            saved = InsertJpegIccProfile(arguments.fileName, errors, *profile);
    return saved;
}

CSmartPtr<CBitmapIOLibrary> GetLeadToolsLibrary()
{
    static const CSmartPtr<CBitmapIOLibrary> library = MakeCounted<CBitmapIOLeadToolsLibrary>();
    return library;
}

bool SaveWithLeadTools(const SLeadToolsBitmap& bitmap, CMultiResolutionBitmapView* view, CError& errors,
                       CIntPoint origin, CIntPoint size, IProgressNotifier2* progress,
                       const CBitmapFileSaveArguments& arguments, const CImageNumber* imageNumber)
{
    const SLeadToolsSaveFormat* entry = FindLeadToolsSaveFormat(arguments);
    Platform::SRasterSaveOptions options;
    options.format = entry ? entry->code : 6;
    options.bitsPerPixel = GetLeadToolsBitsPerPixel(arguments.colourType, arguments.alpha, options.format);
    options.qualityFactor = GetLeadToolsQualityFactor(arguments.quality, options.format);
    options.horizontalDpi = arguments.horizontalDpi;
    options.verticalDpi = arguments.verticalDpi;
    options.segments = bitmap.segments;
    if (progress) {
        if (imageNumber) progress->SetText(CMessageText(kMessageSavingImage, imageNumber->GetText()));
        else progress->SetProgress(0);
    }
    std::optional<CLineTransfer> transfer;
    if (view) {
        transfer.emplace(view, &errors, origin, size, 1);
        transfer->progress = progress;
    }
    const SRasterRows& rows = bitmap.rows;
    int32_t code = Platform::kRasterSuccess;
    const auto fill = [&](const SRasterRows& asked, uint8_t* lines, int32_t first, int32_t count) -> int32_t {
        if (transfer) return LeadToolsSaveLines(*transfer, asked, lines, first, count);
        const size_t offset = size_t(first) * rows.bytesPerLine, bytes = size_t(count) * rows.bytesPerLine;
        if (offset + bytes > bitmap.data.size()) return kLeadToolsCancel;
        std::memcpy(lines, bitmap.data.data() + offset, bytes);
        return Platform::kRasterSuccess;
    };
    // TIFF files carry the metadata the TIFF library writes; libtiff's writes go through our file.
    int systemError = 0;
    const bool tiff = Platform::IsRasterTiffFormat(options.format);
    if (tiff) {
        if (options.horizontalDpi == 0) options.horizontalDpi = 150;
        if (options.verticalDpi == 0) options.verticalDpi = 150;
    }
    const auto writeTiff = [&](int fd) {
        CTiffFile file;
        CUniqueFd own(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
        const uint64_t pixelBytes = uint64_t(std::max(size.x, 0)) * uint64_t(std::max(size.y, 0)) * 4;
        const bool big = NeedsBigTiff(pixelBytes, TiffMetadataBytes(arguments.metadata), kTiffCompressionNone);
        if (!own || !file.Open(std::move(own), arguments.fileName, big ? "w8m" : "wm")) {
            systemError = file.GetSystemError() ? file.GetSystemError() : errno ? errno : EIO;
            code = Platform::kRasterWriteFailed;
            return false;
        }
        options.tiffFields = [&](TIFF*) { return WriteTiffMetadata(file, arguments, errors); };
        code = Platform::SaveRasterIntoTiff(file.GetHandle(), rows, options, fill);
        const bool closed = file.Close();
        if (file.GetSystemError()) systemError = file.GetSystemError();
        if (code == Platform::kRasterSuccess && !closed) code = Platform::kRasterWriteFailed;
        return code == Platform::kRasterSuccess;
    };
    // Written into a new file that replaces the old one only when complete.
    const bool written = ReplaceFile(arguments.fileName, [&](int fd) {
        if (tiff) return writeTiff(fd);
        code = Platform::SaveRaster(fd, rows, options, fill);
        if (code == Platform::kRasterWriteFailed) systemError = errno;
        return code == Platform::kRasterSuccess;
    }, GetNewFileMode(arguments.fileName));
    if (transfer && transfer->failure) throw CException(transfer->failure);
    if (written) return true;
    if (systemError) {
        AddSystemError(errors, systemError);
        errors.AddError(kMessageFileNotWritten);
    } else if (code == Platform::kRasterSuccess) errors.AddLibraryError(errno ? errno : EIO);
    else if (code != kLeadToolsCancel || !errors.HasErrors()) errors.AddLibraryError(code);
    return false;
}

} // namespace Vantor::BitmapIOInternal
