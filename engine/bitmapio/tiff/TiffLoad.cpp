// Loading a TIFF file into a new tiled bitmap, strip by strip or tile by tile.
#include "engine/bitmapio/BitmapFileInformation.h"
#include "engine/bitmapio/LibraryRegistry.h"
#include "engine/bitmapio/LineTransfer.h"
#include "engine/bitmapio/tiff/TiffDataBounds.h"
#include "engine/bitmapio/tiff/TiffFile.h"
#include "engine/bitmapio/tiff/TiffLibrary.h"
#include "engine/foundation/Error.h"
#include "engine/foundation/ProgressInterfaces.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"
#include "engine/imagestore/TileMemoryManager.h"

#include <algorithm>
#include <new>
#include <vector>

namespace Vantor::BitmapIOInternal {

namespace {

constexpr int32_t kMessageNotEnoughMemory = 10085;

// The tags that decide how the pixels are read, gathered once so that the layout check, the
// bitmap's kind and the read loops all work from the same values.
struct SLoadFields {
    bool tiled = false;
    uint16_t photometric = 0, compression = 0, bitsPerSample = 0, samplesPerPixel = 0, extraCount = 0;
    uint16_t planar = 1, sampleFormat = 1, orientation = 1;
    uint32_t width = 0, height = 0, rowsPerStrip = 0, tileWidth = 0, tileLength = 0;
};

// Tags read with GetField stay 0 when absent, and the callers refuse a zero size. Those read with
// GetFieldDefaulted take libtiff's default instead; for RowsPerStrip that is the largest 32-bit
// value, meaning one strip for the whole picture, which RunStrips clamps.
SLoadFields ReadLoadFields(CTiffFile& file)
{
    SLoadFields f;
    const uint16_t* extraValues = nullptr;
    f.tiled = file.IsTiled();
    file.GetField(TIFFTAG_PHOTOMETRIC, &f.photometric);
    file.GetField(TIFFTAG_COMPRESSION, &f.compression);
    file.GetField(TIFFTAG_IMAGEWIDTH, &f.width);
    file.GetField(TIFFTAG_IMAGELENGTH, &f.height);
    file.GetFieldDefaulted(TIFFTAG_BITSPERSAMPLE, &f.bitsPerSample);
    file.GetFieldDefaulted(TIFFTAG_SAMPLESPERPIXEL, &f.samplesPerPixel);
    file.GetFieldDefaulted(TIFFTAG_ROWSPERSTRIP, &f.rowsPerStrip);
    file.GetFieldDefaulted(TIFFTAG_EXTRASAMPLES, &f.extraCount, &extraValues);
    file.GetFieldDefaulted(TIFFTAG_PLANARCONFIG, &f.planar);
    file.GetFieldDefaulted(TIFFTAG_SAMPLEFORMAT, &f.sampleFormat);
    file.GetFieldDefaulted(TIFFTAG_ORIENTATION, &f.orientation);
    if (f.tiled) {
        file.GetField(TIFFTAG_TILEWIDTH, &f.tileWidth);
        file.GetField(TIFFTAG_TILELENGTH, &f.tileLength);
    }
    return f;
}

// The message that refuses the file's sample layout for the chosen reader; 0 when it can be read.
int32_t CheckSampleLayout(CTiffFile& file, const SLoadFields& f, bool rgbaReader)
{
    // These two tests come first so that such files get their specific message rather than a
    // general one about their samples.
    if (f.photometric == 32844 || f.photometric == 32845) return kMessageTiffLogLuminance;
    if (f.compression == 32946 || f.compression == 34676 || f.compression == 34677)
        return kMessageTiffCompressionRefused;
    if (f.sampleFormat != SAMPLEFORMAT_UINT) return kMessageImageTypeNotSupported;
    if (f.bitsPerSample != 1 && f.bitsPerSample != 2 && f.bitsPerSample != 4 && f.bitsPerSample != 8 &&
        f.bitsPerSample != 16)
        return kMessageBitsPerPixelNotSupported;
    // RunTiles divides by both tile sizes, so zero must be refused before it runs.
    if (f.tiled && (f.tileWidth == 0 || f.tileLength == 0)) return kMessageImageTypeNotSupported;
    // libtiff judges the layout when its own reader does the work; the remaining tests describe
    // only what the direct reader takes.
    if (rgbaReader) return file.RGBAImageOK() ? 0 : kMessageImageTypeNotSupported;
    // The direct reader takes interleaved grey or RGB samples with at most one extra sample.
    const int32_t colours = int32_t(f.samplesPerPixel) - f.extraCount;
    // With a single sample per pixel the planar setting makes no difference, so it is ignored.
    if (f.planar != PLANARCONFIG_CONTIG && f.samplesPerPixel > 1) return kMessageImageTypeNotSupported;
    // Four samples with one extra leave 3 colours and pass, as do two samples with one extra. Four
    // samples with no extra declared leave 4 and are refused.
    if (f.extraCount > 1 || (colours != 1 && colours != 3)) return kMessageImageTypeNotSupported;
    // A 16-bit min-is-white or palette file ends here, since the direct path has no step that
    // inverts samples or looks them up.
    if ((colours == 1 && f.photometric != PHOTOMETRIC_MINISBLACK) || (colours == 3 && f.photometric != PHOTOMETRIC_RGB))
        return kMessageImageTypeNotSupported;
    return 0;
}

// Whether libtiff's RGBA raster holds the image's rows in reverse order (it puts its origin at the
// bottom left and turns top-down files over).
bool RgbaRasterReversed(uint16_t orientation)
{
    return orientation == ORIENTATION_TOPLEFT || orientation == ORIENTATION_TOPRIGHT ||
           orientation == ORIENTATION_LEFTTOP || orientation == ORIENTATION_RIGHTTOP;
}

// Performs one load: reads each strip or tile into a buffer and passes its rows to the line
// transfer. It keeps references to the file, transfer, format and fields, which must outlive it.
// After Run returns false, WasCancelled tells a cancelled load from a failed one.
class CLoadRun {
public:
    CLoadRun(CTiffFile& file, CLineTransfer& transfer, const CLineFormat& format, const SLoadFields& fields,
             bool rgbaReader, IProgressNotifier2* progress, CError& errors)
        : m_file(file), m_transfer(transfer), m_format(format), m_f(fields), m_rgba(rgbaReader), m_progress(progress),
          m_errors(errors)
    {
    }

    // False on a failed read or transfer (the reason in the report) or when cancelled.
    bool Run() { return m_f.tiled ? RunTiles() : RunStrips(); }
    bool WasCancelled() const { return m_cancelled; }

private:
    // Without a notifier the load cannot be cancelled. The flag is never reset, so once cancelled,
    // Report keeps answering false.
    bool Report(double fraction)
    {
        if (m_progress && !m_progress->SetProgress(fraction)) m_cancelled = true;
        return !m_cancelled;
    }

    // A large buffer takes its memory from the tile budget while it lives.
    CTileMemoryLoan LendFor(size_t bytes) const
    {
        // Buffers smaller than a tile slot borrow nothing. Callers declare the loan before the
        // buffer, so the buffer is freed before its memory goes back to the budget.
        CTileMemoryManager* manager = m_transfer.GetView()->GetBitmap()->GetTileStore().GetManager();
        return CTileMemoryLoan(manager, bytes >= CTileMemoryManager::kSlotBytes ? bytes : 0);
    }

    // Always answers false, so a caller can report the failure and leave in one statement.
    bool ReadFailed()
    {
        m_errors.AddErrorFormatted(kMessageFileNotRecognised, m_file.GetFileName());
        return false;
    }

    bool RunTiles()
    {
        const uint32_t tw = m_f.tileWidth, tl = m_f.tileLength;
        // The RGBA reader fills 4 bytes per pixel whatever the file holds; the direct reader needs
        // libtiff's own tile size. A negative size becomes 0 and is refused below instead of
        // turning into a huge unsigned number.
        const size_t bytes = m_rgba ? size_t(tw) * tl * 4 : size_t(std::max<tmsize_t>(m_file.TileSize(), 0));
        const size_t stride = m_rgba ? size_t(tw) * 4 : size_t(std::max<tmsize_t>(m_file.TileRowSize(), 0));
        if (bytes == 0 || stride == 0) return ReadFailed();
        const CTileMemoryLoan loan = LendFor(bytes);
        std::vector<uint8_t> buffer(bytes);
        // Rounds up so that a partly filled last column counts: a width of 1000 with tiles of 256
        // gives 4.
        const uint32_t across = (m_f.width + tw - 1) / tw;
        const uint32_t tiles = m_file.NumberOfTiles();
        const uint32_t tilesDown = (m_f.height + tl - 1) / tl;
        if (tiles < across * tilesDown) return ReadFailed(); // every pixel must come from the file
        const bool reversed = m_rgba && RgbaRasterReversed(m_f.orientation);
        // For separate planes libtiff counts the tiles of every plane. The second limit stops
        // after one plane's worth, because each RGBA read already joins the planes.
        for (uint32_t t = 0; t < tiles && t < across * tilesDown; ++t) {
            // Tiles are numbered row by row: with 4 across, tile 5 is column 1 of row 1.
            const uint32_t c = t % across, r = t / across;
            // The RGBA call wants the pixel position of the tile's corner, the direct call the
            // tile's index.
            const bool read = m_rgba ? m_file.ReadRGBATile(c * tw, r * tl, reinterpret_cast<uint32_t*>(buffer.data()))
                                     : m_file.ReadEncodedTile(t, buffer.data(), tmsize_t(bytes)) >= 0;
            if (!read) return ReadFailed();
            // Edge tiles are stored at full size but only the part inside the picture is used. At
            // height 1000 with tiles of 256, the last row of tiles supplies 232 rows.
            const uint32_t rows = std::min(tl, m_f.height - r * tl);
            // For a width of 1000, column 3 covers pixels 768 up to but not including 1000.
            const int32_t first = int32_t(c * tw), end = int32_t(std::min((c + 1) * tw, m_f.width));
            // With tiles 256 long and 232 rows in use, a reversed raster is read from row 255 down
            // to 24 and an unreversed one from 24 up to 255. The direct reader's rows start at 0.
            for (uint32_t i = 0; i < rows; ++i) {
                // The RGBA reader leaves a partial tile's rows at the end of its raster.
                const size_t at = !m_rgba ? i : reversed ? tl - i - 1 : tl - rows + i;
                const std::span<const uint8_t> line(buffer.data() + at * stride, stride);
                if (!m_transfer.ReadLines(m_format, line, int32_t(r * tl + i), first, end)) return false;
                if (!Report((t + double(i) / rows) / tiles)) return false;
            }
        }
        return true;
    }

    bool RunStrips()
    {
        // A missing tag gives a huge value that becomes the picture's height, and 0 becomes 1. The
        // clamp needs a height of at least 1, which Load has checked.
        const uint32_t rowsPerStrip = std::clamp<uint32_t>(m_f.rowsPerStrip, 1, m_f.height);
        const size_t bytes = m_rgba ? size_t(rowsPerStrip) * m_f.width * 4
                                    : size_t(std::max<tmsize_t>(m_file.StripSize(), 0));
        const size_t stride = m_rgba ? size_t(m_f.width) * 4 : size_t(std::max<tmsize_t>(m_file.ScanlineSize(), 0));
        if (bytes == 0 || stride == 0) return ReadFailed();
        const CTileMemoryLoan loan = LendFor(bytes);
        std::vector<uint8_t> buffer(bytes);
        const uint32_t strips = m_file.NumberOfStrips();
        const bool reversed = m_rgba && RgbaRasterReversed(m_f.orientation);
        uint32_t n = 0;
        // Here n counts the picture rows delivered so far. It also ends the loop after the first
        // plane's strips when the planes are stored separately.
        for (uint32_t s = 0; s < strips && n < m_f.height; ++s) {
            // The last strip may be shorter: 500 rows in strips of 144 give 144, 144, 144 and 68.
            const uint32_t rows = std::min(rowsPerStrip, m_f.height - n);
            // The RGBA call takes a row number that must be the first of a strip; n is, because
            // every strip before it was complete. Its yes or no is turned into a byte count or -1
            // to match the direct call.
            const tmsize_t got = m_rgba ? (m_file.ReadRGBAStrip(n, reinterpret_cast<uint32_t*>(buffer.data()))
                                               ? tmsize_t(bytes)
                                               : -1)
                                        : m_file.ReadEncodedStrip(s, buffer.data(), tmsize_t(bytes));
            // A direct read that returns fewer bytes than its rows need would leave the previous
            // strip's data in the buffer, to be taken for picture rows.
            if (got < 0 || (!m_rgba && size_t(got) < rows * stride)) return ReadFailed();
            for (uint32_t i = 0; i < rows; ++i, ++n) {
                // Unlike a partial tile, a short strip's raster starts at the beginning of the
                // buffer, so the reversal uses the strip's actual rows: in a last strip of 68,
                // picture row 0 of the strip is raster row 67.
                const size_t at = reversed ? rows - 1 - i : i;
                const std::span<const uint8_t> line(buffer.data() + at * stride, stride);
                if (!m_transfer.ReadLines(m_format, line, int32_t(n), 0, int32_t(m_f.width))) return false;
                if (!Report(double(n + 1) / m_f.height)) return false;
            }
        }
        // Catches a file with too few strips: three strips of 144 rows cover 432 of 500, and the
        // rest of the bitmap would never be written.
        if (n < m_f.height) return ReadFailed();
        return true;
    }

    CTiffFile& m_file;
    CLineTransfer& m_transfer;
    const CLineFormat& m_format;
    const SLoadFields& m_f;
    bool m_rgba;
    IProgressNotifier2* m_progress;
    CError& m_errors;
    bool m_cancelled = false;
};

} // namespace

// Makes every check on the tags before creating the bitmap, then lets CLoadRun fill it through a
// line transfer. The result is either a completely read bitmap or null.
CSmartPtr<CMultiResolutionBitmap> CBitmapIOTiffLibrary::Load(const std::string& fileName, CIntPoint,
                                                             IProgressNotifier2* progress,
                                                             const CBitmapFileInformation&,
                                                             CTileMemoryManager* manager, int32_t creationFlags,
                                                             CError& errors)
{
    // The file holds one size and the bitmap always has it; the file's own fields, not the
    // information record, decide how it is read.
    // No "H": libtiff would take the machine's bit order (lowest bit first here) as the native
    // one and reverse the bits of every ordinary file.
    CTiffFile file(fileName, "rCm");
    if (!file.IsOpen()) {
        errors.AddErrorFormatted(kMessageFileNotRecognised, fileName);
        return nullptr;
    }
    const SLoadFields fields = ReadLoadFields(file);
    // The sizes become signed 32-bit coordinates below, and RunStrips relies on a height above
    // zero.
    if (fields.width == 0 || fields.height == 0 || fields.width > uint32_t(INT32_MAX) ||
        fields.height > uint32_t(INT32_MAX)) {
        errors.AddErrorFormatted(kMessageFileNotRecognised, fileName);
        return nullptr;
    }
    // Planes of 8 bits and below are joined by the RGBA reader.
    const bool rgbaReader = UseTiffRgbaReader(fields.bitsPerSample, fields.compression, fields.photometric) ||
                            (fields.bitsPerSample <= 8 && fields.planar != PLANARCONFIG_CONTIG &&
                             fields.samplesPerPixel > 1);
    if (const int32_t refusal = CheckSampleLayout(file, fields, rgbaReader)) {
        errors.AddError(refusal);
        return nullptr;
    }
    const uint32_t planes = fields.planar == PLANARCONFIG_SEPARATE ? fields.samplesPerPixel : 1;
    // Done before the bitmap is created, so that a truncated file is refused before memory is set
    // up for the size it claims.
    if (!TiffFileCanHoldPicture(file, fields.compression, fields.height, planes)) {
        errors.AddError(kMessageImageDataMissing);
        return nullptr;
    }

    // Samples of 1 to 8 bits go into an 8-bit bitmap and 16-bit samples into a 16-bit one. Colour
    // files, palette ones included, get an RGBA bitmap whether or not they have alpha.
    const bool sixteen = fields.bitsPerSample > 8;
    const bool grey = IsGreyTiff(fields.photometric, fields.samplesPerPixel, fields.extraCount);
    const PixelKind kind = grey ? (sixteen ? kPixelGrey16 : kPixelGrey8)
                                            : (sixteen ? kPixelRGBA16 : kPixelRGBA8);
    const CIntPoint size(int32_t(fields.width), int32_t(fields.height));
    CSmartPtr<CMultiResolutionBitmap> bitmap = CMultiResolutionBitmap::Create(size, kind, creationFlags, manager, errors);
    if (!bitmap) return nullptr;

    // Every pixel is read from the file (a load that stops short drops the bitmap), so the tiles
    // need no void pixels first.
    CSmartPtr<CMultiResolutionBitmapView> view = bitmap->CreateView(0, CMultiResolutionBitmap::kCacheOneTileRow, 0);
    view->SetOverwriting(true);
    CLineTransfer transfer(view, &errors, CIntPoint(0, 0), size, 1);
    ReadPalette(file, fields.bitsPerSample, transfer);
    CLineFormat format;
    // The read loops pass rows in the file's order, and this flag tells the transfer that the
    // first one belongs at the bottom.
    format.bottomUp = fields.orientation == ORIENTATION_BOTLEFT;
    format.width = size.x;
    format.height = size.y;
    if (rgbaReader) {
        // The RGBA reader's output has one fixed form, 8 bits for each of three colours and alpha,
        // even when the file is grey or has 1 bit per sample.
        format.layout = GetLineLayout(8, 3, true, true, false);
        format.bitsPerPixel = 32;
    } else {
        format.layout = GetLineLayout(fields.bitsPerSample, fields.samplesPerPixel - fields.extraCount, true,
                                      fields.extraCount != 0, false);
        // Extra samples count towards the pixel's size: 16-bit RGB with alpha is 16 * 4 = 64 bits.
        format.bitsPerPixel = int32_t(fields.bitsPerSample) * fields.samplesPerPixel;
    }

    CLoadRun run(file, transfer, format, fields, rgbaReader, progress, errors);
    bool loaded = false;
    // The strip or tile buffer is allocated inside Run, with a size taken from the file, so
    // running out of memory is turned into an error message here.
    try {
        loaded = run.Run();
    } catch (const std::bad_alloc&) {
        errors.AddError(kMessageNotEnoughMemory);
    }
    // Report only sets a flag, so the cancel message is added here, once.
    if (run.WasCancelled()) errors.AddError(kMessageCancelled);
    if (!loaded) return nullptr;
    return bitmap;
}

} // namespace Vantor::BitmapIOInternal
