// Saving an area of a tiled bitmap as a TIFF file, in strips of 144 rows, with its metadata.
#include "engine/bitmapio/BitmapFileSaveArguments.h"
#include "engine/bitmapio/ImageNumber.h"
#include "engine/bitmapio/LineTransfer.h"
#include "engine/bitmapio/TagMap.h"
#include "engine/bitmapio/tiff/TiffFile.h"
#include "engine/bitmapio/tiff/TiffLibrary.h"
#include "engine/bitmapio/tiff/TiffMetadata.h"
#include "engine/bitmapio/tiff/TiffStripWriter.h"
#include "engine/foundation/Error.h"
#include "engine/foundation/files/NewFileMode.h"
#include "engine/foundation/files/ReplacementFile.h"
#include "engine/foundation/Messages.h"
#include "engine/foundation/ProgressInterfaces.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"
#include "engine/imagestore/TileMemoryManager.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Vantor::BitmapIOInternal {

namespace {

constexpr uint32_t kRowsPerStrip = 144;
constexpr int32_t kMessageNotEnoughMemory = 10085;
constexpr uint64_t kClassicTiffLimit = uint64_t(1) << 32;

// The save reads each tile once, its rows of tiles from the top of the picture down (bitmap rows
// count from the bottom): while one row of tiles is written out, the next is read from the
// scratch files. Only with a view whose cache holds a whole row of the area's tiles: a smaller
// cache lets go of tiles the next lines still need.
class CReadAhead {
public:
    CReadAhead(CMultiResolutionBitmapView& view, CIntPoint origin, CIntPoint size)
        : m_view(view), m_was(view.IsReadingOnce()), m_left(origin.x), m_right(origin.x + size.x), m_bottom(origin.y)
    {
        const CBitmapLevel& level = view.GetLevel();
        const int32_t across = (m_right - 1) / level.tileWidth - m_left / level.tileWidth + 1;
        m_on = view.GetLevelNumber() == 0 && view.GetCacheSize() >= across;
        if (m_on) view.SetReadingOnce(true);
    }
    ~CReadAhead()
    {
        if (!m_on) return;
        m_view.SetReadingOnce(m_was);
        m_view.EndPrefetching();
    }
    CReadAhead(const CReadAhead&) = delete;
    CReadAhead& operator=(const CReadAhead&) = delete;

    // After the row has been written: at the first row of a row of tiles, the next row of tiles
    // down is asked for.
    void RowWritten(int32_t y)
    {
        const int32_t tileHeight = m_view.GetLevel().tileHeight;
        if (!m_on || y / tileHeight == m_tileRow) return;
        m_tileRow = y / tileHeight;
        const int32_t next = m_tileRow * tileHeight - 1; // the top row of the next row of tiles
        if (next >= m_bottom) m_view.PrefetchTileRow(next, m_left, m_right);
    }

private:
    CMultiResolutionBitmapView& m_view;
    bool m_was;
    int32_t m_left, m_right, m_bottom;
    bool m_on = false;
    int32_t m_tileRow = -1;
};

bool ReportWriteFailure(CError& errors, const CTiffFile& file, int fallbackError)
{
    const int error = file.GetSystemError() ? file.GetSystemError() : fallbackError;
    if (error) AddSystemError(errors, error);
    errors.AddError(error ? kMessageFileNotWritten : kMessageInvalidMetadata);
    return false;
}

} // namespace

uint64_t TiffMetadataBytes(const CTagMap* map)
{
    uint64_t bytes = 0;
    if (map)
        for (const auto& [id, values] : *map)
            for (const auto& value : values) bytes += value->GetSize() + 32;
    return bytes;
}

bool NeedsBigTiff(uint64_t imageBytes, uint64_t metadataBytes, uint16_t compression)
{
    // Worst cases: LZW codes of up to 12 bits for each byte, PackBits one byte more per 128.
    uint64_t worst = imageBytes;
    if (compression == kTiffCompressionLzw) worst = imageBytes / 2 * 3 + 2;
    else if (compression == kTiffCompressionPackBits) worst = imageBytes + imageBytes / 128 + 1;
    const uint64_t strips = imageBytes / 64 + 1; // offsets and counts of the strip tables, generously
    const uint64_t overhead = 2 * metadataBytes + strips + (uint64_t(1) << 20);
    return worst >= kClassicTiffLimit || overhead >= kClassicTiffLimit - worst;
}

bool CBitmapIOTiffLibrary::Save(CMultiResolutionBitmapView& view, CError& errors, CIntPoint origin, CIntPoint size,
                                IProgressNotifier2* progress, const CBitmapFileSaveArguments& arguments,
                                const CImageNumber* imageNumber)
{
    return SaveTiffFile(view, errors, origin, size, progress, arguments, imageNumber, ETiffForm::Automatic);
}

bool SaveTiffFile(CMultiResolutionBitmapView& view, CError& errors, CIntPoint origin, CIntPoint size,
                  IProgressNotifier2* progress, const CBitmapFileSaveArguments& arguments,
                  const CImageNumber* imageNumber, ETiffForm form)
{
    const bool alpha = arguments.alpha;
    const uint16_t bitsPerSample = arguments.sixteenBits ? 16 : 8;
    const uint16_t colours = arguments.colourType == kColourTypeGrey ? 1 : 3;
    const uint16_t samplesPerPixel = uint16_t(colours + (alpha ? 1 : 0));
    const uint16_t compression = GetTiffCompressionCode(arguments.GetCompressionName());
    if (!GetTiffLibrary()->AcceptsSaveArguments(arguments)) {
        errors.AddError(kMessageImageTypeNotSupported);
        return false;
    }
    if (size.x <= 0 || size.y <= 0 || origin.x < 0 || origin.y < 0 || origin.x > view.GetWidth() - size.x ||
        origin.y > view.GetHeight() - size.y) {
        errors.AddError(kMessageInvalidParameter);
        return false;
    }
    const uint32_t width = uint32_t(size.x), height = uint32_t(size.y);
    const uint64_t rowBytes = (uint64_t(bitsPerSample) * samplesPerPixel * width + 7) / 8;
    const bool bigTiff = form == ETiffForm::Big ||
                         (form == ETiffForm::Automatic &&
                          NeedsBigTiff(rowBytes * height, TiffMetadataBytes(arguments.metadata), compression));

    // Without "H", as in loading: FillOrder 1 is then also the order the bytes are written in.
    const mode_t mode = GetNewFileMode(arguments.fileName);
    CReplacementFile output(arguments.fileName);
    CTiffFile file;
    if (output.GetDescriptor() < 0 || !file.Open(output.TakeDescriptor(), arguments.fileName, bigTiff ? "w8m" : "wm")) {
        AddSystemError(errors, output.GetError() ? output.GetError() : EIO);
        errors.AddError(kMessageFileNotWritten);
        return false;
    }

    const float xResolution = float(arguments.horizontalDpi ? arguments.horizontalDpi : 150);
    const float yResolution = float(arguments.verticalDpi ? arguments.verticalDpi : 150);
    bool fieldsSet = file.SetField(TIFFTAG_IMAGEWIDTH, width) && file.SetField(TIFFTAG_IMAGELENGTH, height) &&
                     file.SetField(TIFFTAG_BITSPERSAMPLE, int(bitsPerSample)) &&
                     file.SetField(TIFFTAG_SAMPLESPERPIXEL, int(samplesPerPixel)) &&
                     file.SetField(TIFFTAG_ROWSPERSTRIP, kRowsPerStrip) &&
                     file.SetField(TIFFTAG_COMPRESSION, int(compression));
    if (fieldsSet && compression == kTiffCompressionLzw) fieldsSet = file.SetField(TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    fieldsSet = fieldsSet &&
                file.SetField(TIFFTAG_PHOTOMETRIC, int(colours == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB)) &&
                file.SetField(TIFFTAG_FILLORDER, FILLORDER_MSB2LSB) &&
                file.SetField(TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
                file.SetField(TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    if (fieldsSet && alpha) {
        const uint16_t extra[1] = {EXTRASAMPLE_ASSOCALPHA};
        fieldsSet = file.SetField(TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    fieldsSet = fieldsSet && file.SetField(TIFFTAG_XRESOLUTION, double(xResolution)) &&
                file.SetField(TIFFTAG_YRESOLUTION, double(yResolution)) &&
                file.SetField(TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    if (!fieldsSet) return ReportWriteFailure(errors, file, EINVAL);

    CLineFormat format;
    format.layout = GetLineLayout(bitsPerSample, colours, true, alpha, false);
    format.bitsPerPixel = int32_t(bitsPerSample) * samplesPerPixel;
    format.width = size.x;
    format.height = size.y;
    CLineTransfer transfer(&view, &errors, origin, size, 1);

    if (progress) {
        if (imageNumber) progress->SetText(CMessageText(kMessageSavingImage, imageNumber->GetText(CImageNumber::kShortText)));
        else progress->SetProgress(0);
    }

    const tmsize_t stripSize = file.StripSize();
    const tmsize_t stride = file.ScanlineSize();
    const uint32_t strips = file.NumberOfStrips();
    if (stripSize <= 0 || stride <= 0 || uint64_t(stride) != rowBytes) return ReportWriteFailure(errors, file, EINVAL);
    // Two strips: one is converted while the other is written. Large ones take their memory, and
    // that of the file's run buffer, from the tile budget while they live.
    const size_t bufferBytes = size_t(stripSize) * (strips > 1 ? 2 : 1);
    const CTileMemoryLoan loan(view.GetBitmap()->GetTileStore().GetManager(),
                               bufferBytes >= CTileMemoryManager::kSlotBytes ? bufferBytes + CTiffFile::kRunBufferBytes : 0);
    std::vector<uint8_t> buffers[2];
    try {
        buffers[0].resize(size_t(stripSize));
        if (strips > 1) buffers[1].resize(size_t(stripSize));
    } catch (const std::bad_alloc&) {
        errors.AddError(kMessageNotEnoughMemory);
        return false;
    }

    if (!WriteTiffMetadata(file, arguments, errors)) return ReportWriteFailure(errors, file, 0);

    CReadAhead readAhead(view, origin, size);
    CTiffStripWriter writer(file); // ends before the file and the buffers
    uint32_t written = 0;
    bool cancelled = false;
    for (uint32_t s = 0; s < strips && written < height && !cancelled; ++s) {
        std::vector<uint8_t>& buffer = buffers[s % 2];
        const uint32_t rows = std::min(kRowsPerStrip, height - written);
        for (uint32_t k = 0; k < rows; ++k) {
            const std::span<uint8_t> line(buffer.data() + size_t(k) * size_t(stride), size_t(stride));
            const int32_t row = int32_t(height - 1 - written); // in the area
            if (!transfer.WriteLines(format, line, row, 0, size.x)) return false;
            readAhead.RowWritten(origin.y + row);
            ++written;
            if (progress && !progress->SetProgress(double(written) / height)) {
                cancelled = true;
                break;
            }
        }
        if (cancelled) break;
        if (!writer.Write(s, buffer.data(), tmsize_t(rows) * stride)) return ReportWriteFailure(errors, file, EIO);
    }
    if (!writer.Finish() && !cancelled) return ReportWriteFailure(errors, file, EIO);
    if (cancelled) {
        errors.AddError(kMessageCancelled);
        return false; // the partial file goes with the replacement
    }
    if (written < height) return ReportWriteFailure(errors, file, EIO);
    if (!file.Close()) return ReportWriteFailure(errors, file, EIO);
    if (!output.Commit(mode)) {
        AddSystemError(errors, output.GetError());
        errors.AddError(kMessageFileNotWritten);
        return false;
    }
    return true;
}

} // namespace Vantor::BitmapIOInternal
