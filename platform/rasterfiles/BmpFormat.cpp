// BMP files: the Windows form (information headers of 16 to 124 bytes: 1, 4 and 8 bits with a
// palette, run-length coded 4 and 8 bits, 16 and 32 bits with channel masks, 24 bits) and the
// OS/2 form (12-byte core header, 3-byte palette entries). Writes 1, 4 and 8 bits with a palette,
// 24 bits, and 32 bits with alpha through channel masks (Windows only).
#include "platform/rasterfiles/RasterCodec.h"
#include "platform/rasterfiles/RasterOutput.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>
#include <vector>

namespace Platform::RasterInternal {

namespace {

constexpr uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6;

int32_t DotsPerInch(int32_t perMetre) { return perMetre > 0 ? int32_t((int64_t(perMetre) * 254 + 5000) / 10000) : 0; }

// One channel of 16- and 32-bit pixels by its mask, scaled to 8 bits.
struct SChannel {
    uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    explicit SChannel(uint32_t m = 0) : mask(m)
    {
        if (!m) return;
        shift = std::countr_zero(m);
        bits = std::min(std::popcount(m >> shift), 16);
    }
    uint8_t Get(uint32_t pixel) const
    {
        if (!bits) return 0;
        const uint32_t v = (pixel & mask) >> shift;
        const uint32_t max = (1u << bits) - 1;
        return uint8_t((std::min(v, max) * 255 + max / 2) / max);
    }
};

class CBmpDecoder final : public CRowDecoder {
public:
    explicit CBmpDecoder(int fd) : m_in(fd) {}

    int32_t Start(SDecodedHeader& header) override
    {
        uint8_t file[14];
        uint32_t headerSize = 0;
        if (!m_in.Read(file, 14) || !m_in.U32LE(headerSize)) return m_in.ShortReadCode(kRasterTruncated);
        m_dataOffset = uint32_t(file[10]) | uint32_t(file[11]) << 8 | uint32_t(file[12]) << 16 | uint32_t(file[13]) << 24;
        SRasterInfo& info = header.info;
        int64_t width = 0, height = 0;
        uint16_t planes = 0, bits = 0;
        uint32_t compression = kRgb, colours = 0;
        int32_t xPerMetre = 0, yPerMetre = 0;
        bool core = headerSize == 12;
        if (core) {
            uint16_t w, h;
            if (!m_in.U16LE(w) || !m_in.U16LE(h) || !m_in.U16LE(planes) || !m_in.U16LE(bits))
                return m_in.ShortReadCode(kRasterTruncated);
            width = w, height = h;
        } else {
            if (headerSize < 16 || headerSize > 124) return kRasterBadHeader;
            uint8_t h[124] = {};
            if (!m_in.Read(h, headerSize - 4)) return m_in.ShortReadCode(kRasterTruncated);
            auto u32 = [&h](int at) {
                const uint8_t* b = h + at - 4;
                return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
            };
            auto u16 = [&h](int at) { return uint16_t(h[at - 4] | h[at - 3] << 8); };
            width = int32_t(u32(4));
            height = int32_t(u32(8));
            planes = u16(12);
            bits = u16(14);
            if (headerSize >= 20) compression = u32(16);
            if (headerSize >= 32) xPerMetre = int32_t(u32(24)), yPerMetre = int32_t(u32(28));
            if (headerSize >= 36) colours = u32(32);
            // OS/2 2.x headers share the first fields but code other compressions.
            core = headerSize == 16 || headerSize == 64;
            if (core && compression > kRle4) return kRasterCompressionUnsupported;
            if (headerSize >= 52) m_masks[0] = u32(40), m_masks[1] = u32(44), m_masks[2] = u32(48);
            if (headerSize >= 56) m_masks[3] = u32(52);
            if (headerSize == 40 && (compression == kBitFields || compression == kAlphaBitFields)) {
                const int count = compression == kBitFields ? 3 : 4;
                for (int i = 0; i < count; ++i)
                    if (!m_in.U32LE(m_masks[i])) return m_in.ShortReadCode(kRasterTruncated);
            }
        }
        info.format = core ? kRasterOs2Bmp : kRasterBmp;
        m_topDown = height < 0;
        height = height < 0 ? -height : height;
        if (!IsValidSide(width) || !IsValidSide(height) || planes != 1) return kRasterBadSize;
        m_width = int32_t(width);
        m_height = int32_t(height);
        m_bits = bits;
        m_compression = compression;
        switch (compression) {
        case kRgb:
            if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return kRasterBitsUnsupported;
            if (bits == 16) m_masks[0] = 0x7C00, m_masks[1] = 0x3E0, m_masks[2] = 0x1F, m_masks[3] = 0;
            if (bits == 32) m_masks[0] = 0xFF0000, m_masks[1] = 0xFF00, m_masks[2] = 0xFF, m_masks[3] = 0;
            break;
        case kRle8:
        case kRle4:
            if (bits != (compression == kRle8 ? 8 : 4)) return kRasterBitsUnsupported;
            if (m_topDown) return kRasterBadHeader;
            break;
        case kBitFields:
        case kAlphaBitFields:
            if (bits != 16 && bits != 32) return kRasterBitsUnsupported;
            if (compression == kBitFields && headerSize < 56) m_masks[3] = 0;
            break;
        default: return kRasterCompressionUnsupported;
        }
        info.width = m_width;
        info.height = m_height;
        info.bitsPerPixel = bits;
        std::strcpy(info.compression, compression == kRle8 || compression == kRle4 ? "rle" : "none");
        info.orientation = m_topDown ? kRasterTopDown : kRasterBottomUp;
        info.colourOrder = kRasterOrderBGR;
        info.horizontalDpi = DotsPerInch(xPerMetre);
        info.verticalDpi = DotsPerInch(yPerMetre);
        if (bits <= 8) {
            // The palette follows the headers (and the masks of a 40-byte header).
            const uint32_t count = colours ? colours : 1u << bits;
            if (count > 256) return kRasterBadColourTable;
            const int entry = core && headerSize == 12 ? 3 : 4;
            for (uint32_t i = 0; i < count; ++i) {
                uint8_t c[4] = {};
                if (!m_in.Read(c, size_t(entry))) return m_in.ShortReadCode(kRasterTruncated);
                header.palette[i][0] = c[0], header.palette[i][1] = c[1], header.palette[i][2] = c[2];
            }
            header.native = ENative::Index8;
            header.indexBits = bits;
            bool grey = true;
            for (uint32_t i = 0; i < count; ++i)
                grey = grey && header.palette[i][0] == header.palette[i][1] && header.palette[i][1] == header.palette[i][2];
            if (grey || bits == 1) info.flags |= kRasterFlagGrey;
        } else if (bits == 24) {
            header.native = ENative::BGR8;
        } else {
            for (int i = 0; i < 4; ++i) m_channels[i] = SChannel(m_masks[i]);
            const bool alpha = m_channels[3].bits > 0;
            header.native = alpha ? ENative::RGBA8 : ENative::RGB8;
            if (alpha) info.flags |= kRasterFlagAlpha;
        }
        m_stride = (uint64_t(m_width) * bits + 31) / 32 * 4;
        if (m_dataOffset > m_in.GetSize()) return kRasterTruncated;
        // Plain rows must all be there; run-length data has no such bound (one "end of picture"
        // code may end any picture).
        const bool plain = compression != kRle8 && compression != kRle4;
        if (plain && !FileCanHold(m_in.GetSize() - m_dataOffset, m_stride * uint64_t(m_height)))
            return kRasterTruncated;
        m_packed.resize(size_t(m_stride));
        return kRasterSuccess;
    }

    int32_t ReadRow(uint8_t* out) override
    {
        if (m_compression == kRle8 || m_compression == kRle4) return ReadRleRow(out);
        if (!m_in.Seek(m_dataOffset + uint64_t(m_row++) * m_stride) || !m_in.Read(m_packed.data(), m_packed.size()))
            return m_in.ShortReadCode(kRasterTruncated);
        const uint8_t* p = m_packed.data();
        if (m_bits <= 8) {
            UnpackIndices(p, m_width, m_bits, out);
        } else if (m_bits == 24) {
            std::memcpy(out, p, size_t(m_width) * 3);
        } else {
            const bool alpha = m_channels[3].bits > 0;
            for (int32_t x = 0; x < m_width; ++x) {
                const uint32_t v = m_bits == 16 ? uint32_t(p[0] | p[1] << 8)
                                                : uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
                p += m_bits / 8;
                for (int c = 0; c < 3; ++c) *out++ = m_channels[c].Get(v);
                if (alpha) *out++ = m_channels[3].Get(v);
            }
        }
        return kRasterSuccess;
    }

private:
    void Put(uint8_t* out, int32_t& x, uint8_t value)
    {
        if (x < m_width) out[x++] = value;
    }

    // Run-length rows: runs and literal groups, ended by an end of line, an end of the picture or
    // a move (rows and pixels skipped stay index 0).
    int32_t ReadRleRow(uint8_t* out)
    {
        std::memset(out, 0, size_t(m_width));
        if (m_row == 0 && !m_in.Seek(m_dataOffset)) return kRasterTruncated;
        ++m_row;
        if (m_ended) return kRasterSuccess;
        if (m_skipRows > 0) {
            --m_skipRows;
            return kRasterSuccess;
        }
        const bool four = m_compression == kRle4;
        int32_t x = std::exchange(m_nextX, 0);
        for (;;) {
            const int count = m_in.ReadByte(), value = m_in.ReadByte();
            if (count < 0 || value < 0) return m_in.ShortReadCode(kRasterTruncated);
            if (count > 0) {
                for (int i = 0; i < count; ++i) Put(out, x, uint8_t(four ? (i & 1 ? value & 15 : value >> 4) : value));
                continue;
            }
            if (value == 0) return kRasterSuccess;
            if (value == 1) {
                m_ended = true;
                return kRasterSuccess;
            }
            if (value == 2) {
                const int dx = m_in.ReadByte(), dy = m_in.ReadByte();
                if (dx < 0 || dy < 0) return m_in.ShortReadCode(kRasterTruncated);
                x = std::min(x + dx, m_width);
                if (dy == 0) continue;
                m_nextX = x;
                m_skipRows = dy - 1;
                return kRasterSuccess;
            }
            const int bytes = four ? (value + 1) / 2 : value;
            uint8_t literal[256];
            if (!m_in.Read(literal, size_t(bytes + (bytes & 1)))) return m_in.ShortReadCode(kRasterTruncated);
            for (int i = 0; i < value; ++i)
                Put(out, x, uint8_t(four ? (i & 1 ? literal[i / 2] & 15 : literal[i / 2] >> 4) : literal[i]));
        }
    }

    CRasterInput m_in;
    uint64_t m_dataOffset = 0;
    uint64_t m_stride = 0;
    int32_t m_width = 0, m_height = 0;
    int32_t m_bits = 0;
    uint32_t m_compression = kRgb;
    bool m_topDown = false;
    uint32_t m_masks[4] = {};
    SChannel m_channels[4];
    std::vector<uint8_t> m_packed;
    int32_t m_row = 0;
    // Run-length state between rows.
    bool m_ended = false;
    int32_t m_skipRows = 0;
    int32_t m_nextX = 0;
};

} // namespace

std::unique_ptr<CRowDecoder> MakeBmpDecoder(int fd) { return std::make_unique<CBmpDecoder>(fd); }

int32_t EncodeBmp(int fd, CRowSource& rows, const SRasterSaveOptions& options)
{
    const bool os2 = options.format == kRasterOs2Bmp;
    int32_t bits = 24;
    int32_t colours = 0;
    uint8_t palette[256][3] = {};
    switch (rows.form) {
    case EEncoded::Index:
        bits = rows.indexBits;
        colours = rows.paletteCount;
        std::memcpy(palette, rows.palette, sizeof palette);
        break;
    case EEncoded::Grey8:
        bits = 8;
        colours = 256;
        for (int i = 0; i < 256; ++i) std::memset(palette[i], i, 3);
        break;
    case EEncoded::RGB8: break;
    case EEncoded::RGBA8: bits = os2 ? 24 : 32; break;
    }
    const bool alpha = bits == 32;
    if (os2 && (rows.width > 0xFFFF || rows.height > 0xFFFF)) return kRasterBadSize;
    const uint32_t headerSize = os2 ? 12 : alpha ? 108 : 40;
    const uint32_t entry = os2 ? 3 : 4;
    // Palette pictures of OS/2 files carry every entry of their depth.
    const uint32_t entries = bits <= 8 ? (os2 ? 1u << bits : uint32_t(colours)) : 0;
    const uint64_t stride = (uint64_t(rows.width) * uint32_t(bits) + 31) / 32 * 4;
    const uint64_t offset = 14 + headerSize + entries * entry;
    const uint64_t total = offset + stride * uint64_t(rows.height);
    if (total > 0xFFFFFFFFu) return kRasterBadSize;

    CRasterOutput out(fd);
    out.Write("BM", 2);
    out.U32LE(uint32_t(total));
    out.U32LE(0);
    out.U32LE(uint32_t(offset));
    out.U32LE(headerSize);
    const auto perMetre = [](int32_t dpi) { return dpi > 0 ? uint32_t((int64_t(dpi) * 10000 + 127) / 254) : 0u; };
    if (os2) {
        out.U16LE(uint16_t(rows.width));
        out.U16LE(uint16_t(rows.height));
        out.U16LE(1);
        out.U16LE(uint16_t(bits));
    } else {
        out.U32LE(uint32_t(rows.width));
        out.U32LE(uint32_t(rows.height));
        out.U16LE(1);
        out.U16LE(uint16_t(bits));
        out.U32LE(alpha ? kBitFields : kRgb);
        out.U32LE(uint32_t(stride * uint64_t(rows.height)));
        out.U32LE(perMetre(rows.horizontalDpi));
        out.U32LE(perMetre(rows.verticalDpi));
        out.U32LE(entries);
        out.U32LE(0);
        if (alpha) {
            for (uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u}) out.U32LE(mask);
            out.U32LE(0x73524742); // sRGB
            const uint8_t unused[48] = {};
            out.Write(unused, sizeof unused);
        }
    }
    for (uint32_t i = 0; i < entries; ++i) {
        const uint8_t c[4] = {palette[i][2], palette[i][1], palette[i][0], 0};
        out.Write(c, entry);
    }
    std::vector<uint8_t> line(size_t(stride), 0);
    for (int32_t y = rows.height - 1; y >= 0; --y) {
        int32_t code;
        const uint8_t* row = rows.Row(y, code);
        if (!row) return code;
        switch (rows.form) {
        case EEncoded::Index: PackIndices(row, rows.width, bits, line.data()); break;
        case EEncoded::Grey8: std::memcpy(line.data(), row, size_t(rows.width)); break;
        case EEncoded::RGB8:
        case EEncoded::RGBA8: {
            const int step = rows.form == EEncoded::RGBA8 ? 4 : 3;
            uint8_t* p = line.data();
            for (int32_t x = 0; x < rows.width; ++x, row += step) {
                *p++ = row[2], *p++ = row[1], *p++ = row[0];
                if (alpha) *p++ = row[3];
            }
            break;
        }
        }
        if (!out.Write(line.data(), line.size())) break;
    }
    return out.Finish();
}

} // namespace Platform::RasterInternal
