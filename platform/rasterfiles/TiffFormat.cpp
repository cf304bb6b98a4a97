// TIFF files through libtiff. Reading goes through libtiff's RGBA reader, so every photometric
// and compression it knows is read (JPEG, old-style JPEG and YCbCr among them), strip by strip or
// tile row by tile row, at 8 bits a channel. Writing: uncompressed, PackBits, JPEG (grey, or
// colour as YCbCr) and CCITT group 4 (black and white) in strips of 144 rows; palette pictures of
// 1 bit are written black and white, of 4 and 8 bits with a colour map.
#include "platform/rasterfiles/RasterCodec.h"
#include "platform/rasterfiles/TiffDescriptor.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace Platform::RasterInternal {

namespace {

constexpr uint32_t kRowsPerStrip = 144; // a multiple of every JPEG YCbCr block height
// The most pixels a strip or a row of tiles may hold (1 GiB of RGBA); larger ones are refused.
constexpr uint64_t kLargestBand = uint64_t(1) << 28;
// The most bytes one strip or tile may decode to: libtiff's RGBA reader takes a buffer of that
// size for it before the file's data is looked at.
constexpr uint64_t kLargestDecodedStrip = uint64_t(1) << 28;

// The text is copied into SRasterInfo::compression with strcpy, so a new one must fit that array.
// The three CCITT schemes share one text.
const char* CompressionText(uint16_t compression)
{
    switch (compression) {
    case COMPRESSION_NONE: return "none";
    case COMPRESSION_CCITTRLE: case COMPRESSION_CCITTFAX3: case COMPRESSION_CCITTFAX4: return "ccitt4";
    case COMPRESSION_LZW: return "LZW";
    case COMPRESSION_OJPEG: case COMPRESSION_JPEG: return "jpeg";
    case COMPRESSION_PACKBITS: return "packbits";
    case COMPRESSION_ADOBE_DEFLATE: case COMPRESSION_DEFLATE: return "deflate";
    default: return "other";
    }
}

// Compressions without a format of their own, such as LZW and deflate, are reported as plain
// kRasterTiff.
int32_t FormatOfCompression(uint16_t compression)
{
    switch (compression) {
    case COMPRESSION_OJPEG: case COMPRESSION_JPEG: return kRasterTiffJpeg;
    case COMPRESSION_CCITTRLE: case COMPRESSION_CCITTFAX3: case COMPRESSION_CCITTFAX4: return kRasterTiffCcitt4;
    case COMPRESSION_PACKBITS: return kRasterTiffPackBits;
    default: return kRasterTiff;
    }
}

// Decodes a band at a time, a band being one strip or one row of tiles. Start checks the header
// and sets the band's geometry; ReadRow then hands out rows from the top and calls ReadBand
// whenever the next row lies outside the band held. Before Start m_height is 0, so ReadRow
// refuses.
class CTiffDecoder final : public CRowDecoder {
public:
    explicit CTiffDecoder(int fd) : m_file(fd, "r") {}

    int32_t Start(SDecodedHeader& header) override
    {
        TIFF* tiff = m_file.Get();
        // Without a handle, a recorded system error means the file could not be read; otherwise
        // its contents were not accepted as TIFF.
        if (!tiff) return m_file.GetError() ? kRasterReadFailed : kRasterDamaged;
        uint32_t width = 0, height = 0;
        // TIFFGetField leaves its argument untouched when the tag is missing, so these starting
        // values count: a missing width stays 0 and goes to IsValidSide like that.
        uint16_t bits = 1, samples = 1, photometric = 0, compression = COMPRESSION_NONE, extraCount = 0, unit = 0;
        const uint16_t* extra = nullptr;
        float xResolution = 0, yResolution = 0;
        TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
        TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
        TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
        TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
        TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
        TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
        TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
        if (!IsValidSide(width) || !IsValidSide(height)) return kRasterBadSize;
        // TIFFRGBAImageOK needs room for 1024 characters. The text is not passed on, only the
        // refusal.
        char message[1024];
        if (!TIFFRGBAImageOK(tiff, message)) return kRasterLayoutUnsupported;

        SRasterInfo& info = header.info;
        info.format = FormatOfCompression(compression);
        info.width = int32_t(width);
        info.height = int32_t(height);
        info.bitsPerPixel = int32_t(bits) * samples;
        std::strcpy(info.compression, CompressionText(compression));
        info.orientation = kRasterTopDown;
        const bool alpha = extraCount > 0;
        // Grey needs exactly one sample besides the extra ones: 1 sample with no extra, or 2 with
        // one extra. Palette, CMYK and YCbCr pictures therefore come out as RGB.
        const bool grey = (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE) &&
                          samples == extraCount + 1;
        info.colourOrder = grey ? kRasterOrderGrey : kRasterOrderRGB;
        if (alpha) info.flags |= kRasterFlagAlpha;
        if (grey) info.flags |= kRasterFlagGrey;
        if (TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &xResolution) && TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &yResolution)) {
            // 118.11 dots per centimetre give 118.11 × 2.54 + 0.5 = 300.4994, cut to 300 dpi. With
            // no absolute unit the scale is 0, the tests below fail and the dpi fields are left
            // alone.
            const float scale = unit == RESUNIT_CENTIMETER ? 2.54f : unit == RESUNIT_INCH ? 1.0f : 0.0f;
            // The upper bound keeps the conversion to int32_t in range, and a NaN fails both
            // comparisons.
            if (xResolution * scale > 0 && xResolution * scale < 1e6f) info.horizontalDpi = int32_t(xResolution * scale + 0.5f);
            if (yResolution * scale > 0 && yResolution * scale < 1e6f) info.verticalDpi = int32_t(yResolution * scale + 0.5f);
        }
        header.native = grey ? (alpha ? ENative::GreyAlpha8 : ENative::Grey8) : (alpha ? ENative::RGBA8 : ENative::RGB8);
        m_native = header.native;
        m_width = width;
        m_height = height;
        m_tiled = TIFFIsTiled(tiff) != 0;
        if (m_tiled) {
            TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &m_tileWidth);
            TIFFGetField(tiff, TIFFTAG_TILELENGTH, &m_bandRows);
            // A tile width of 0 would keep the loop in ReadBand from advancing, and a length of 0
            // would make its modulo divide by zero.
            if (m_tileWidth == 0 || m_bandRows == 0 || m_tileWidth > kRasterMaxSide || m_bandRows > kRasterMaxSide)
                return kRasterLayoutUnsupported;
        } else {
            m_bandRows = height;
            TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &m_bandRows);
            // libtiff's default for a missing tag is the largest 32-bit number, meaning a single
            // strip; the clamp turns it into the picture's height. It also lifts 0 to 1, as
            // ReadBand divides by this value.
            m_bandRows = std::clamp<uint32_t>(m_bandRows, 1, height);
        }
        // The buffers are made by the first read.
        const uint64_t bandWidth = m_tiled ? std::max<uint64_t>(width, m_tileWidth) : width;
        // The wider of picture and tile is used, so one test bounds both m_band and m_tile. 20000
        // pixels by 10000 rows are 200,000,000 and pass 2^28 = 268,435,456; 20000 by 20000 do not.
        if (bandWidth * m_bandRows > kLargestBand) return kRasterNoMemory;
        // Few pixels can still decode to much: 2 × 31234 pixels of 5632 samples of 2 bytes are
        // only 62,468 pixels but 703,639,552 bytes, which the limit refuses. This comes before the
        // codec check, so such a file gives kRasterNoMemory even when libtiff lacks its
        // compression.
        const uint64_t decoded = m_tiled ? TIFFTileSize64(tiff) : TIFFVStripSize64(tiff, m_bandRows);
        if (decoded == 0 || decoded > kLargestDecodedStrip) return kRasterNoMemory;
        if (!TIFFIsCODECConfigured(compression)) return kRasterCompressionUnsupported;
        return kRasterSuccess;
    }

    // Writes one row of m_width pixels at 1 to 4 bytes each, as header.native says, so out must
    // hold that much. A call after the last row is refused.
    int32_t ReadRow(uint8_t* out) override
    {
        if (m_row >= m_height) return kRasterInvalidParameter;
        // Start and count are both 0 at first, so the first call loads a band.
        if (m_row >= m_bandStart + m_bandCount || m_bandCount == 0) {
            const int32_t code = ReadBand(m_row);
            if (code != kRasterSuccess) return code;
        }
        // Strips come from libtiff bottom row first; tile rows are put together from the top.
        const uint32_t i = m_row - m_bandStart;
        // The flip counts from the rows the strip really has. With 500 rows in strips of 144 the
        // last strip starts at row 432 and holds 68, so its top row is buffer row 67, not 143.
        const uint32_t* pixels = m_band.data() + size_t(m_tiled ? i : m_bandCount - 1 - i) * m_width;
        for (uint32_t x = 0; x < m_width; ++x) {
            const uint32_t p = pixels[x];
            switch (m_native) {
            // For grey pictures the RGBA reader gives the same value in red, green and blue, so
            // red is enough.
            case ENative::Grey8: *out++ = uint8_t(TIFFGetR(p)); break;
            case ENative::GreyAlpha8: *out++ = uint8_t(TIFFGetR(p)), *out++ = uint8_t(TIFFGetA(p)); break;
            case ENative::RGBA8: *out++ = uint8_t(TIFFGetR(p)), *out++ = uint8_t(TIFFGetG(p)), *out++ = uint8_t(TIFFGetB(p)), *out++ = uint8_t(TIFFGetA(p)); break;
            default: *out++ = uint8_t(TIFFGetR(p)), *out++ = uint8_t(TIFFGetG(p)), *out++ = uint8_t(TIFFGetB(p)); break;
            }
        }
        ++m_row;
        return kRasterSuccess;
    }

private:
    // Loads the band that holds the given row into m_band and sets m_bandStart and m_bandCount to
    // match.
    int32_t ReadBand(uint32_t row)
    {
        TIFF* tiff = m_file.Get();
        // The size is the same for each band, so only the first call allocates. Start has already
        // held it to kLargestBand.
        m_band.resize(size_t(m_width) * m_bandRows);
        if (m_tiled) m_tile.resize(size_t(m_tileWidth) * m_bandRows);
        // Rounded down to a band's first row (row 200 in bands of 144 gives 144), because
        // libtiff's strip and tile readers refuse a row that does not begin one.
        m_bandStart = row - row % m_bandRows;
        m_bandCount = std::min(m_bandRows, m_height - m_bandStart);
        if (!m_tiled) return TIFFReadRGBAStrip(tiff, m_bandStart, m_band.data()) ? kRasterSuccess : Failure();
        for (uint32_t x = 0; x < m_width; x += m_tileWidth) {
            if (!TIFFReadRGBATile(tiff, x, m_bandStart, m_tile.data())) return Failure();
            // Tiles reach past the right edge: at width 1000 with tiles of 256, the last starts at
            // 768 and only 232 of its columns are copied.
            const uint32_t columns = std::min(m_tileWidth, m_width - x);
            // Row i of the tile is at raster row (tile length - 1 - i).
            for (uint32_t i = 0; i < m_bandCount; ++i)
                std::memcpy(m_band.data() + size_t(i) * m_width + x, m_tile.data() + size_t(m_bandRows - 1 - i) * m_tileWidth,
                            columns * sizeof(uint32_t));
        }
        return kRasterSuccess;
    }

    // Tells a system read error, kept by the descriptor's Read, from data libtiff could not
    // decode.
    int32_t Failure() const { return m_file.GetError() ? kRasterReadFailed : kRasterDamaged; }

    CTiffDescriptor m_file;
    ENative m_native = ENative::RGB8;
    uint32_t m_width = 0, m_height = 0;
    bool m_tiled = false;
    uint32_t m_tileWidth = 0;
    uint32_t m_bandRows = 0;  // rows per strip, or the tile length
    // m_band holds the rows from m_bandStart up to, but not including, m_bandStart + m_bandCount.
    uint32_t m_bandStart = 0, m_bandCount = 0;
    // The row the next ReadRow gives.
    uint32_t m_row = 0;
    std::vector<uint32_t> m_band; // ABGR pixels of the strip or tile row read last
    // One whole tile as libtiff delivers it; stays empty for files in strips.
    std::vector<uint32_t> m_tile;
};

// Writes into a libtiff file of its own over a descriptor, or into one the caller opened (whose
// closing, and the report of its failed writes, are the caller's).
class CTiffEncoder {
public:
    // m_tiff is taken from m_file, so m_file must stay declared before it. The rows and options
    // are held by reference and must outlive the encoder.
    CTiffEncoder(int fd, CRowSource& rows, const SRasterSaveOptions& options, const char* mode)
        : m_file(std::in_place, fd, mode), m_tiff(m_file->Get()), m_rows(rows), m_options(options)
    {
    }
    // Leaves m_file empty, which is how Run knows that the file is the caller's.
    CTiffEncoder(TIFF* tiff, CRowSource& rows, const SRasterSaveOptions& options)
        : m_tiff(tiff), m_rows(rows), m_options(options)
    {
    }

    // Sets all tags, then writes the rows from the top. The tags must come first, since libtiff
    // fixes the layout with the first line written.
    int32_t Run()
    {
        TIFF* tiff = m_tiff;
        if (!tiff) return m_file && m_file->GetError() ? kRasterWriteFailed : kRasterNoMemory;
        const int32_t format = m_options.format;
        const bool jpeg = format == kRasterTiffJpeg || format == kRasterTiffJpeg411 || format == kRasterTiffJpeg422;
        const bool ccitt = format == kRasterTiffCcitt4 || format == kRasterCcitt4;
        const EEncoded form = m_rows.form;
        const bool bilevel = form == EEncoded::Index && m_rows.indexBits == 1;
        // Group 4 takes only 1-bit indices and JPEG only 8-bit grey or RGB rows; other pairs are
        // refused before a tag is set.
        if ((ccitt && !bilevel) || (jpeg && form != EEncoded::Grey8 && form != EEncoded::RGB8))
            return kRasterInvalidParameter;

        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(m_rows.width));
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(m_rows.height));
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, kRowsPerStrip);
        const uint16_t compression = jpeg ? COMPRESSION_JPEG : ccitt ? COMPRESSION_CCITTFAX4
                                     : format == kRasterTiffPackBits ? COMPRESSION_PACKBITS : COMPRESSION_NONE;
        // Must come before the JPEG quality and colour mode tags, which libtiff knows only once
        // that codec is chosen.
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, compression);
        uint16_t samples = 1;
        if (bilevel) {
            TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
            // Group 4 files are min-is-white by custom; the indices (0 black, 1 white) are inverted.
            m_invert = ccitt;
            TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, ccitt ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK);
            if (ccitt) TIFFSetField(tiff, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
        } else if (form == EEncoded::Index) {
            TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(m_rows.indexBits));
            TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
            const size_t entries = size_t(1) << m_rows.indexBits;
            // libtiff wants all reds, then all greens, then all blues. With 4 bits there are 16
            // entries and 48 values, and the blue of index 2 is at 2 × 16 + 2 = 34. Entries the
            // palette lacks stay black.
            m_map.assign(entries * 3, 0);
            // Multiplying by 257 spreads 8 bits over 16: 255 becomes 65535. Palette entries beyond
            // what the indices can reach are dropped.
            for (size_t i = 0; i < entries && i < size_t(m_rows.paletteCount); ++i)
                for (size_t c = 0; c < 3; ++c) m_map[c * entries + i] = uint16_t(m_rows.palette[i][c] * 257);
            TIFFSetField(tiff, TIFFTAG_COLORMAP, m_map.data(), m_map.data() + entries, m_map.data() + 2 * entries);
        } else {
            samples = form == EEncoded::Grey8 ? 1 : form == EEncoded::RGB8 ? 3 : 4;
            TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
            // JPEG colour is left out here, as its photometric is set to YCbCr further down.
            if (form == EEncoded::Grey8) TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
            else if (!jpeg) TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
            if (form == EEncoded::RGBA8) {
                // Declares the fourth sample as alpha that the colours are not multiplied by.
                const uint16_t unassociated = EXTRASAMPLE_UNASSALPHA;
                TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &unassociated);
            }
        }
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
        if (jpeg) {
            const int32_t factor = std::clamp(m_options.qualityFactor, 2, 255);
            // Turns the factor, where 2 is best and 255 worst, into libtiff's quality from 100
            // down to 1. Factor 128 gives 100 - 126 × 99 / 253 = 100 - 49 = 51.
            TIFFSetField(tiff, TIFFTAG_JPEGQUALITY, 100 - (factor - 2) * 99 / 253);
            if (form == EEncoded::RGB8) {
                // Colour goes in as RGB rows and is stored as subsampled YCbCr.
                TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
                // The 4:1:1 format halves nothing vertically and stores one chroma sample for 4 ×
                // 1 pixels, 4:2:2 one for 2 × 1, and plain JPEG one for 2 × 2.
                const uint16_t horizontal = format == kRasterTiffJpeg411 ? 4 : 2;
                const uint16_t vertical = format == kRasterTiffJpeg ? 2 : 1;
                TIFFSetField(tiff, TIFFTAG_YCBCRSUBSAMPLING, horizontal, vertical);
                // Makes the codec convert from RGB itself. libtiff then also counts a line as
                // three full bytes a pixel, which the size check below relies on.
                TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
            }
        }
        if (m_rows.horizontalDpi > 0 && m_rows.verticalDpi > 0) {
            TIFFSetField(tiff, TIFFTAG_XRESOLUTION, float(m_rows.horizontalDpi));
            TIFFSetField(tiff, TIFFTAG_YRESOLUTION, float(m_rows.verticalDpi));
            TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        }

        // Runs after the picture's own tags and before the first line, while tags can still be
        // added. A change it makes to the line's length is caught by the size check.
        if (m_options.tiffFields && !m_options.tiffFields(tiff)) return kRasterMetadataInvalid;

        // Packed indices are rounded up to whole bytes: 10 pixels of 1 bit take (10 + 7) / 8 = 2
        // bytes.
        const size_t lineBytes = form == EEncoded::Index ? (size_t(m_rows.width) * size_t(m_rows.indexBits) + 7) / 8
                                                         : size_t(m_rows.width) * samples;
        // TIFFWriteScanline reads as many bytes as libtiff computes from the tags, so a longer
        // line than m_line would be read past its end.
        if (TIFFScanlineSize64(tiff) != uint64_t(lineBytes)) return kRasterInvalidParameter;
        m_line.resize(lineBytes);
        for (int32_t y = 0; y < m_rows.height; ++y) {
            int32_t code = kRasterSuccess;
            const uint8_t* row = m_rows.Row(y, code);
            // The row source has put the reason into code, which is passed on unchanged.
            if (!row) return code;
            if (form == EEncoded::Index) {
                PackIndices(row, m_rows.width, m_rows.indexBits, m_line.data());
                if (m_invert)
                    for (uint8_t& byte : m_line) byte = uint8_t(~byte);
            } else {
                // The source's row is const, while TIFFWriteScanline takes a buffer it may change.
                std::memcpy(m_line.data(), row, lineBytes);
            }
            if (TIFFWriteScanline(tiff, m_line.data(), uint32_t(y), 0) < 0)
                return !m_file || m_file->WriteFailed() ? kRasterWriteFailed : kRasterInvalidParameter;
        }
        // Writes out the last strip's data but not the directory, which is left to the caller
        // along with the closing.
        if (!m_file) return TIFFFlushData(tiff) == 1 ? kRasterSuccess : kRasterWriteFailed;
        return m_file->Close() ? kRasterSuccess : kRasterWriteFailed;
    }

private:
    // Empty when the TIFF was opened by the caller.
    std::optional<CTiffDescriptor> m_file;
    TIFF* m_tiff;
    CRowSource& m_rows;
    const SRasterSaveOptions& m_options;
    bool m_invert = false;
    // The colour map in three planes of 16-bit values.
    std::vector<uint16_t> m_map;
    std::vector<uint8_t> m_line;
};

} // namespace

std::unique_ptr<CRowDecoder> MakeTiffDecoder(int fd) { return std::make_unique<CTiffDecoder>(fd); }

int32_t EncodeTiff(int fd, CRowSource& rows, const SRasterSaveOptions& options)
{
    // Classic TIFF addresses 4 GiB; larger uncompressed pictures are written as BigTIFF.
    const uint64_t bytes = uint64_t(rows.width) * uint64_t(rows.height) * 4;
    // The estimate takes 4 bytes a pixel whatever the format, and the limit of 3 GiB leaves room
    // below 4 GiB. 20000 × 20000 pixels count as 1.6 billion bytes and stay classic; 30000 × 30000
    // count as 3.6 billion and become BigTIFF, even when compressed.
    CTiffEncoder encoder(fd, rows, options, bytes > (uint64_t(3) << 30) ? "w8" : "w");
    return encoder.Run();
}

int32_t EncodeIntoTiff(TIFF* tiff, CRowSource& rows, const SRasterSaveOptions& options)
{
    CTiffEncoder encoder(tiff, rows, options);
    return encoder.Run();
}

} // namespace Platform::RasterInternal
