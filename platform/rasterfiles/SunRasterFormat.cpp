// Sun raster files: 1 and 8 bits with or without a colour map, 24 and 32 bits in blue-green-red
// or (type 3) red-green-blue order, plain or byte-run coded. Writes plain files: 1 and 8 bits with
// a colour map, 24 bits.
#include "platform/rasterfiles/RasterCodec.h"
#include "platform/rasterfiles/RasterOutput.h"

#include <cstring>
#include <vector>

namespace Platform::RasterInternal {

namespace {

constexpr uint32_t kMagic = 0x59A66A95;
// Old and standard files are read alike. Run-coded turns on m_rle, while the RGB type only changes
// the channel order reported to the caller, so its rows are read plain.
constexpr uint32_t kTypeOld = 0, kTypeStandard = 1, kTypeRunCoded = 2, kTypeRgb = 3;
constexpr uint32_t kMapNone = 0, kMapRgb = 1, kMapRaw = 2;

// Start reads the eight-word header and the colour map, fills in the caller's header and leaves
// the input at the first pixel row. ReadRow reads on from there, so rows come in file order, and
// Start must have succeeded first because it sets the depth and sizes m_line.
class CSunRasterDecoder final : public CRowDecoder {
public:
    explicit CSunRasterDecoder(int fd) : m_in(fd) {}

    int32_t Start(SDecodedHeader& header) override
    {
        uint32_t h[8];
        for (uint32_t& v : h)
            if (!m_in.U32BE(v)) return m_in.ShortReadCode(kRasterTruncated);
        // The fifth word, where EncodeSunRaster puts the data length, is not used here; the size
        // check at the end works from width, depth and height.
        const uint32_t width = h[1], height = h[2], type = h[5], mapType = h[6], mapLength = h[7];
        m_depth = int32_t(h[3]);
        if (h[0] != kMagic) return kRasterBadHeader;
        if (!IsValidSide(width) || !IsValidSide(height)) return kRasterBadSize;
        if (type != kTypeOld && type != kTypeStandard && type != kTypeRunCoded && type != kTypeRgb)
            return kRasterCompressionUnsupported;
        if (m_depth != 1 && m_depth != 8 && m_depth != 24 && m_depth != 32) return kRasterBitsUnsupported;
        m_width = int32_t(width);
        m_rle = type == kTypeRunCoded;
        SRasterInfo& info = header.info;
        info.format = kRasterSunRaster;
        info.width = m_width;
        info.height = int32_t(height);
        info.bitsPerPixel = m_depth;
        std::strcpy(info.compression, m_rle ? "rle" : "none");
        info.orientation = kRasterTopDown;
        info.colourOrder = type == kTypeRgb ? kRasterOrderRGB : kRasterOrderBGR;
        m_rgb = type == kTypeRgb;
        if (m_depth <= 8) {
            header.native = ENative::Index8;
            header.indexBits = m_depth;
            if (m_depth == 1) { // without a map, 1 is black
                std::memset(header.palette[0], 255, 3);
            } else {
                SetGreyPalette(header.palette, 256);
            }
        } else {
            header.native = m_rgb ? ENative::RGB8 : ENative::BGR8;
        }
        // The map lies before the pixels, so it is read for 24 and 32 bits as well and then
        // dropped. An RGB map of length 0 reaches the last branch and is refused.
        if (mapType == kMapRgb && mapLength > 0) {
            const uint32_t count = mapLength / 3;
            // Must come before the read: 256 entries of three bytes exactly fill the 768 bytes of
            // map.
            if (mapLength % 3 || count > 256) return kRasterBadColourTable;
            uint8_t map[768];
            if (!m_in.Read(map, mapLength)) return m_in.ShortReadCode(kRasterTruncated);
            if (m_depth <= 8) {
                // Clears the default palette first, so that indices past the end of a short map
                // give black.
                std::memset(header.palette, 0, sizeof header.palette);
                // The file holds all reds, then all greens, then all blues, while a palette entry
                // is blue, green, red. With count 2, entry 1 takes red from map[1], green from
                // map[3] and blue from map[5].
                for (uint32_t i = 0; i < count; ++i)
                    header.palette[i][2] = map[i], header.palette[i][1] = map[count + i], header.palette[i][0] = map[2 * count + i];
            }
        } else if (mapType == kMapNone || mapType == kMapRaw) {
            if (!m_in.Skip(mapLength)) return m_in.ShortReadCode(kRasterTruncated);
        } else {
            return kRasterBadColourTable;
        }
        if (m_depth <= 8) {
            bool grey = true;
            for (int i = 0; i < 256; ++i) grey = grey && header.palette[i][0] == header.palette[i][1] && header.palette[i][1] == header.palette[i][2];
            if (grey || m_depth == 1) info.flags |= kRasterFlagGrey;
        }
        // A run of three bytes gives at most 256.
        const uint64_t lineBytes = (uint64_t(m_width) * uint32_t(m_depth) + 15) / 16 * 2;
        // Rows are padded to whole 16-bit units: 3 pixels of 24 bits are 72 bits, and (72 + 15) /
        // 16 * 2 gives 10 bytes. The test precedes the resize, so a header with sides too large
        // for its file fails before the row is allocated.
        if (!FileCanHold(m_in.Remaining(), lineBytes * height, m_rle ? 86 : 1)) return kRasterTruncated;
        m_line.resize(size_t(lineBytes));
        return kRasterSuccess;
    }

    int32_t ReadRow(uint8_t* out) override
    {
        if (m_rle) {
            for (uint8_t& byte : m_line) {
                // A new code is read only when the last run is used up. A run may end inside the
                // padding or go on into the next row.
                if (m_left == 0) {
                    const int b = m_in.ReadByte();
                    if (b < 0) return m_in.ShortReadCode(kRasterTruncated);
                    m_left = 1;
                    m_value = uint8_t(b);
                    // 0x80 starts a run: 0x80 5 7 gives six bytes of 7. 0x80 0 is a single literal
                    // 0x80, which m_left and m_value already hold at this point.
                    if (b == 0x80) {
                        const int n = m_in.ReadByte();
                        if (n < 0) return m_in.ShortReadCode(kRasterTruncated);
                        if (n > 0) {
                            const int v = m_in.ReadByte();
                            if (v < 0) return m_in.ShortReadCode(kRasterTruncated);
                            m_left = n + 1;
                            m_value = uint8_t(v);
                        }
                    }
                }
                byte = m_value;
                --m_left;
            }
        } else if (!m_in.Read(m_line.data(), m_line.size())) {
            return m_in.ShortReadCode(kRasterTruncated);
        }
        if (m_depth <= 8) {
            UnpackIndices(m_line.data(), m_width, m_depth, out);
        } else if (m_depth == 24) {
            // No channel swap is needed, since Start has reported the file's own order in
            // header.native. The padding byte of an odd width stays behind in m_line.
            std::memcpy(out, m_line.data(), size_t(m_width) * 3);
        } else {
            // Each pixel leads with a pad byte.
            const uint8_t* p = m_line.data();
            for (int32_t x = 0; x < m_width; ++x, p += 4, out += 3) out[0] = p[1], out[1] = p[2], out[2] = p[3];
        }
        return kRasterSuccess;
    }

private:
    CRasterInput m_in;
    int32_t m_width = 0, m_depth = 0;
    bool m_rle = false, m_rgb = false;
    std::vector<uint8_t> m_line;
    // Bytes still owed by the current run and their value; they outlive a ReadRow call because
    // runs cross rows.
    int m_left = 0;
    uint8_t m_value = 0;
};

} // namespace

std::unique_ptr<CRowDecoder> MakeSunRasterDecoder(int fd) { return std::make_unique<CSunRasterDecoder>(fd); }

int32_t EncodeSunRaster(int fd, CRowSource& rows, const SRasterSaveOptions&)
{
    int32_t depth = 24;
    int32_t colours = 0;
    uint8_t palette[256][3] = {};
    if (rows.form == EEncoded::Index) {
        depth = rows.indexBits == 1 ? 1 : 8;
        colours = rows.paletteCount;
        std::memcpy(palette, rows.palette, sizeof palette);
    } else if (rows.form == EEncoded::Grey8) {
        // Grey is written as 8-bit indices into a ramp where entry i is (i, i, i), so the grey
        // bytes serve as indices unchanged.
        depth = 8;
        colours = 256;
        for (int i = 0; i < 256; ++i) std::memset(palette[i], i, 3);
    }
    const uint64_t stride = (uint64_t(rows.width) * uint32_t(depth) + 15) / 16 * 2;
    const uint64_t length = stride * uint64_t(rows.height);
    // The header field for the length has 32 bits. 40000 by 40000 at 24 bits needs 120000 * 40000
    // = 4800000000 bytes and is refused before anything is written.
    if (length > 0xFFFFFFFFu) return kRasterBadSize;
    CRasterOutput out(fd);
    for (uint32_t v : {kMagic, uint32_t(rows.width), uint32_t(rows.height), uint32_t(depth), uint32_t(length),
                       kTypeStandard, colours ? kMapRgb : kMapNone, uint32_t(colours * 3)})
        out.U32BE(v);
    // Written plane by plane, red first, as Start reads it. The writer's palette is red, green,
    // blue, unlike the decoder's.
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < colours; ++i) out.U8(palette[i][c]);
    // Zeroed once, so the padding byte of a 24-bit row, which the loop never sets, is written as
    // 0.
    std::vector<uint8_t> line(size_t(stride), 0);
    for (int32_t y = 0; y < rows.height; ++y) {
        int32_t code;
        const uint8_t* row = rows.Row(y, code);
        if (!row) return code;
        if (depth <= 8) {
            PackIndices(row, rows.width, depth, line.data());
        } else {
            // Alpha is stepped over and lost, as the file gets three bytes a pixel.
            const int step = rows.form == EEncoded::RGBA8 ? 4 : 3;
            for (int32_t x = 0; x < rows.width; ++x, row += step)
                line[size_t(x) * 3] = row[2], line[size_t(x) * 3 + 1] = row[1], line[size_t(x) * 3 + 2] = row[0];
        }
        if (!out.Write(line.data(), line.size())) break;
    }
    return out.Finish();
}

} // namespace Platform::RasterInternal
