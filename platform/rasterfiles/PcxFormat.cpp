// PCX files: 1-bit, 2-bit, 4-bit (packed or as 2 to 4 bit planes) and 8-bit palette pictures, and
// 24- or 32-bit pictures as 8-bit planes, run-length coded or plain. Writes run-length coded files:
// 1 bit, 16 colours as four bit planes, 256 colours and grey with the palette after the picture,
// and colour as three planes.
#include "platform/rasterfiles/RasterCodec.h"
#include "platform/rasterfiles/RasterOutput.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Platform::RasterInternal {

namespace {

constexpr size_t kHeaderSize = 128;
constexpr size_t kTrailingPaletteSize = 769; // 0x0C and 256 colours

// Start settles the layout and palette and sizes m_line for one row of all planes; ReadRow fills
// that line and turns it into pixels. Rows come strictly in file order, as the file position and
// an unfinished run carry over from one call to the next.
class CPcxDecoder final : public CRowDecoder {
public:
    explicit CPcxDecoder(int fd) : m_in(fd) {}

    int32_t Start(SDecodedHeader& header) override
    {
        uint8_t h[kHeaderSize];
        if (!m_in.Read(h, sizeof h)) return m_in.ShortReadCode(kRasterTruncated);
        auto u16 = [&h](int at) { return int32_t(h[at] | h[at + 1] << 8); };
        // The header holds the first and last column and row, both inclusive: 0 to 639 is 640
        // wide. Swapped corners give zero or a negative number.
        const int32_t width = u16(8) - u16(4) + 1, height = u16(10) - u16(6) + 1;
        m_bits = h[3];
        m_planes = h[65];
        m_planeBytes = u16(66);
        m_rle = h[2] == 1;
        if (!IsValidSide(width) || !IsValidSide(height)) return kRasterBadSize;
        // Each plane's line must cover the width, or the loops in ReadRow would run past it: 10
        // pixels of 1 bit need 2 bytes, and 1 byte is refused.
        if (m_planeBytes * 8 < int64_t(width) * m_bits) return kRasterBadHeader;
        m_width = width;
        SRasterInfo& info = header.info;
        info.format = kRasterPcx;
        info.width = width;
        info.height = height;
        info.bitsPerPixel = m_bits * m_planes;
        std::strcpy(info.compression, m_rle ? "rle" : "none");
        info.orientation = kRasterTopDown;
        info.colourOrder = kRasterOrderRGB;
        info.horizontalDpi = u16(12);
        info.verticalDpi = u16(14);
        // The file has red first, the palette here has red at index 2. The callers ask for at most
        // 16 colours, bytes 16 to 63 of the header.
        auto headerPalette = [&](int count) {
            for (int i = 0; i < count; ++i)
                header.palette[i][2] = h[16 + i * 3], header.palette[i][1] = h[17 + i * 3], header.palette[i][0] = h[18 + i * 3];
        };
        if (m_bits == 8 && (m_planes == 3 || m_planes == 4)) {
            header.native = m_planes == 3 ? ENative::RGB8 : ENative::RGBA8;
            if (m_planes == 4) info.flags |= kRasterFlagAlpha;
        } else if (m_planes == 1 && (m_bits == 1 || m_bits == 2 || m_bits == 4 || m_bits == 8)) {
            header.native = ENative::Index8;
            header.indexBits = m_bits;
            if (m_bits == 1) {
                // Two-colour pictures take black and white, whatever the header's palette says.
                SetGreyPalette(header.palette, 2);
            } else if (m_bits < 8) {
                headerPalette(1 << m_bits);
            } else {
                // The 256 colours follow the picture, after a byte 0x0C; without them the picture is grey.
                SetGreyPalette(header.palette, 256);
                const uint64_t size = m_in.GetSize();
                uint8_t tail[kTrailingPaletteSize];
                // The grey palette set above stays when the version is too low, the file too
                // short, the read fails or the mark is missing.
                if (h[1] >= 5 && size >= kHeaderSize + kTrailingPaletteSize && m_in.Seek(size - kTrailingPaletteSize) &&
                    m_in.Read(tail, sizeof tail) && tail[0] == 0x0C) {
                    for (int i = 0; i < 256; ++i)
                        header.palette[i][2] = tail[1 + i * 3], header.palette[i][1] = tail[2 + i * 3], header.palette[i][0] = tail[3 + i * 3];
                }
                // Looking for the palette may have moved the position to the end of the file; the
                // rows start right after the header.
                if (!m_in.Seek(kHeaderSize)) return kRasterTruncated;
            }
        } else if (m_bits == 1 && m_planes >= 2 && m_planes <= 4) {
            header.native = ENative::Index8;
            // Each plane gives one bit of the index, so 4 planes make 16 colours.
            header.indexBits = m_planes;
            headerPalette(1 << m_planes);
        } else {
            return kRasterLayoutUnsupported;
        }
        if (header.native == ENative::Index8) {
            bool grey = true;
            for (int i = 0; i < 256; ++i) grey = grey && header.palette[i][0] == header.palette[i][1] && header.palette[i][1] == header.palette[i][2];
            if (grey || m_bits * m_planes == 1) info.flags |= kRasterFlagGrey;
        }
        // A run of two bytes gives at most 63.
        const uint64_t lineBytes = uint64_t(m_planes) * uint64_t(m_planeBytes);
        // 32 is 63 / 2 rounded up, the most picture bytes one file byte can stand for. The check
        // comes before the line is allocated.
        if (!FileCanHold(m_in.Remaining(), lineBytes * uint64_t(height), m_rle ? 32 : 1)) return kRasterTruncated;
        m_line.resize(size_t(lineBytes));
        return kRasterSuccess;
    }

    int32_t ReadRow(uint8_t* out) override
    {
        if (m_rle) {
            // Fills all planes and their padding in one go. A run may cross the end of a plane or
            // of the row, so what is left of it stays in m_left and m_value.
            for (uint8_t& byte : m_line) {
                while (m_left == 0) { // a run of none takes the next byte afresh
                    const int b = m_in.ReadByte();
                    if (b < 0) return m_in.ShortReadCode(kRasterTruncated);
                    // The top two bits mark a count: 0xC5 0x07 gives five bytes of 7, while 0x07
                    // alone gives one. A value of 0xC0 or more can only come as a run.
                    if ((b & 0xC0) == 0xC0) {
                        m_left = b & 0x3F;
                        const int v = m_in.ReadByte();
                        if (v < 0) return m_in.ShortReadCode(kRasterTruncated);
                        m_value = uint8_t(v);
                    } else {
                        m_left = 1;
                        m_value = uint8_t(b);
                    }
                }
                byte = m_value;
                --m_left;
            }
        } else if (!m_in.Read(m_line.data(), m_line.size())) {
            return m_in.ShortReadCode(kRasterTruncated);
        }
        const uint8_t* line = m_line.data();
        // Planes lie one after the other in the line and are interleaved here: with 3 planes of
        // 100 bytes, pixel 2 of plane 1 goes from line[102] to out[7].
        if (m_bits == 8 && m_planes > 1) {
            for (int32_t x = 0; x < m_width; ++x)
                for (int p = 0; p < m_planes; ++p) out[size_t(x) * size_t(m_planes) + size_t(p)] = line[size_t(p) * size_t(m_planeBytes) + size_t(x)];
        } else if (m_planes == 1) {
            UnpackIndices(line, m_width, m_bits, out);
        } else {
            // The leftmost pixel is the highest bit, and plane 0 gives the lowest bit of the
            // index. Pixel 10 is bit 5 of byte 1 in each plane; set in planes 0 and 2, it gives
            // index 5.
            for (int32_t x = 0; x < m_width; ++x) {
                uint8_t index = 0;
                for (int p = 0; p < m_planes; ++p)
                    index |= uint8_t((line[size_t(p) * size_t(m_planeBytes) + size_t(x / 8)] >> (7 - x % 8) & 1) << p);
                out[x] = index;
            }
        }
        return kRasterSuccess;
    }

private:
    CRasterInput m_in;
    int32_t m_width = 0, m_bits = 0, m_planes = 0, m_planeBytes = 0;
    bool m_rle = true;
    std::vector<uint8_t> m_line;
    int m_left = 0;
    uint8_t m_value = 0;
};

// Codes one plane's line by itself. A hundred zeros become 0xFF 0x00 (63) and 0xE5 0x00 (37).
void WriteRun(CRasterOutput& out, const uint8_t* bytes, size_t count)
{
    for (size_t i = 0; i < count;) {
        size_t run = 1;
        while (i + run < count && run < 63 && bytes[i + run] == bytes[i]) ++run;
        // A single byte of 0xC0 or more needs a count of one before it, or a reader would take it
        // for a count.
        if (run > 1 || bytes[i] >= 0xC0) out.U8(uint8_t(0xC0 | run));
        out.U8(bytes[i]);
        i += run;
    }
}

} // namespace

std::unique_ptr<CRowDecoder> MakePcxDecoder(int fd) { return std::make_unique<CPcxDecoder>(fd); }

int32_t EncodePcx(int fd, CRowSource& rows, const SRasterSaveOptions&)
{
    if (rows.width > 0xFFFF || rows.height > 0xFFFF) return kRasterBadSize;
    // The defaults serve grey and 256-colour pictures; the other forms change them below.
    int bits = 8, planes = 1;
    const bool index = rows.form == EEncoded::Index;
    if (index && rows.indexBits == 1) bits = 1;
    else if (index && rows.indexBits == 4) bits = 1, planes = 4;
    else if (rows.form == EEncoded::RGB8 || rows.form == EEncoded::RGBA8) planes = 3;
    // Rounds up to an even number of bytes: 17 pixels of 1 bit take 4 bytes, 5 pixels of 8 bits
    // take 6.
    const int32_t planeBytes = int32_t((int64_t(rows.width) * bits + 15) / 16 * 2);
    // The rounding can pass the 16-bit field although the width fits: 65535 pixels of 8 bits need
    // 65536 bytes.
    if (planeBytes > 0xFFFF) return kRasterBadSize;

    // The other bytes are zero, which puts the first column and row at 0. Version 5 is what makes
    // the decoder above look for a palette at the end.
    uint8_t h[kHeaderSize] = {0x0A, 5, 1, uint8_t(bits)};
    auto put16 = [&h](int at, int32_t v) { h[at] = uint8_t(v), h[at + 1] = uint8_t(v >> 8); };
    put16(8, rows.width - 1);
    put16(10, rows.height - 1);
    put16(12, rows.horizontalDpi);
    put16(14, rows.verticalDpi);
    if (index && rows.indexBits < 8) std::memcpy(h + 16, rows.palette, size_t(rows.paletteCount) * 3);
    h[65] = uint8_t(planes);
    put16(66, planeBytes);
    put16(68, rows.form == EEncoded::Grey8 ? 2 : 1);

    CRasterOutput out(fd);
    out.Write(h, sizeof h);
    std::vector<uint8_t> line(size_t(planes) * size_t(planeBytes));
    for (int32_t y = 0; y < rows.height; ++y) {
        int32_t code;
        const uint8_t* row = rows.Row(y, code);
        if (!row) return code;
        // The four-plane branch only sets bits, so those of the row before must go; padding bytes
        // are zero as well.
        std::fill(line.begin(), line.end(), uint8_t(0));
        if (planes == 3) {
            // With RGBA rows the step of 4 passes over alpha, which is not written.
            const int step = rows.form == EEncoded::RGBA8 ? 4 : 3;
            for (int32_t x = 0; x < rows.width; ++x)
                for (int p = 0; p < 3; ++p) line[size_t(p) * size_t(planeBytes) + size_t(x)] = row[size_t(x) * step + p];
        } else if (planes == 4) {
            for (int32_t x = 0; x < rows.width; ++x)
                for (int p = 0; p < 4; ++p)
                    if (row[x] >> p & 1) line[size_t(p) * size_t(planeBytes) + size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
        } else {
            PackIndices(row, rows.width, bits, line.data());
        }
        // Each plane is coded separately, so no run crosses from one plane into the next.
        for (int p = 0; p < planes; ++p) WriteRun(out, line.data() + size_t(p) * size_t(planeBytes), size_t(planeBytes));
        if (out.Failed()) break;
    }
    // Must be the last thing written, as the decoder finds the palette by counting 769 bytes back
    // from the end. Grey pictures get the ramp 0,0,0 to 255,255,255.
    if (bits == 8 && planes == 1) {
        uint8_t tail[kTrailingPaletteSize] = {0x0C};
        for (int i = 0; i < 256; ++i) {
            if (index) std::memcpy(tail + 1 + i * 3, rows.palette[i], 3);
            else std::memset(tail + 1 + i * 3, i, 3);
        }
        out.Write(tail, sizeof tail);
    }
    return out.Finish();
}

} // namespace Platform::RasterInternal
