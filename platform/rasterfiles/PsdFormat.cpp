// Flat PSD and PSB files: the merged image (the whole picture) of bitmap, grey, indexed and RGB
// documents of 1, 8 and 16 bits, uncompressed or PackBits coded; an alpha channel after the colour
// channels is read as alpha. Layers are skipped. Written files come from the engine's PSD writer.
#include "platform/rasterfiles/RasterCodec.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Platform::RasterInternal {

namespace {

constexpr uint16_t kModeBitmap = 0;
constexpr uint16_t kModeGrey = 1;
constexpr uint16_t kModeIndexed = 2;
constexpr uint16_t kModeRgb = 3;
constexpr uint16_t kCompressionRaw = 0;
constexpr uint16_t kCompressionPackBits = 1;

class CPsdDecoder final : public CRowDecoder {
public:
    explicit CPsdDecoder(int fd) : m_in(fd) {}

    int32_t Start(SDecodedHeader& header) override
    {
        uint8_t signature[4];
        uint16_t version = 0, channels = 0, depth = 0, mode = 0;
        uint32_t height = 0, width = 0, length = 0;
        if (!m_in.Read(signature, 4) || std::memcmp(signature, "8BPS", 4) != 0 || !m_in.U16BE(version) ||
            !m_in.Skip(6) || !m_in.U16BE(channels) || !m_in.U32BE(height) || !m_in.U32BE(width) ||
            !m_in.U16BE(depth) || !m_in.U16BE(mode))
            return m_in.ShortReadCode(kRasterTruncated);
        if ((version != 1 && version != 2) || channels < 1 || channels > 56) return kRasterBadHeader;
        if (!IsValidSide(width) || !IsValidSide(height)) return kRasterBadSize;
        m_psb = version == 2;
        m_width = int32_t(width);
        m_height = int32_t(height);
        m_depth = depth;

        int32_t colourChannels = 0;
        switch (mode) {
        case kModeBitmap: colourChannels = 1; if (depth != 1) return kRasterBitsUnsupported; break;
        case kModeGrey: colourChannels = 1; break;
        case kModeIndexed: colourChannels = 1; if (depth != 8) return kRasterBitsUnsupported; break;
        case kModeRgb: colourChannels = 3; break;
        default: return kRasterColourSpaceUnsupported;
        }
        if (mode != kModeBitmap && depth != 8 && depth != 16) return kRasterBitsUnsupported;
        if (channels < colourChannels) return kRasterBadHeader;
        const bool alpha = (mode == kModeGrey || mode == kModeRgb) && channels > colourChannels;
        m_channels = colourChannels + (alpha ? 1 : 0);
        m_fileChannels = channels;

        // Colour mode data: the palette of indexed documents.
        if (!m_in.U32BE(length)) return m_in.ShortReadCode(kRasterTruncated);
        if (mode == kModeIndexed) {
            uint8_t colours[768];
            if (length < sizeof colours || !m_in.Read(colours, sizeof colours) || !m_in.Skip(length - sizeof colours))
                return length < sizeof colours ? kRasterBadColourTable : m_in.ShortReadCode(kRasterTruncated);
            for (int i = 0; i < 256; ++i)
                header.palette[i][2] = colours[i], header.palette[i][1] = colours[256 + i],
                header.palette[i][0] = colours[512 + i];
        } else if (!m_in.Skip(length)) {
            return m_in.ShortReadCode(kRasterTruncated);
        }
        // Image resources, then the layer and mask information (a 64-bit length in PSB files).
        uint64_t layers = 0;
        if (!m_in.U32BE(length) || !m_in.Skip(length) || !ReadLength(layers) || !m_in.Skip(layers) ||
            !m_in.U16BE(m_compression))
            return m_in.ShortReadCode(kRasterTruncated);
        if (m_compression != kCompressionRaw && m_compression != kCompressionPackBits) return kRasterCompressionUnsupported;

        m_rowBytes = (size_t(width) * depth + 7) / 8;
        const int32_t code = m_compression == kCompressionPackBits ? StartPackBits() : StartRaw();
        if (code != kRasterSuccess) return code;

        SRasterInfo& info = header.info;
        info.format = kRasterPsd;
        info.width = m_width;
        info.height = m_height;
        info.bitsPerPixel = depth * m_channels;
        std::strcpy(info.compression, m_compression == kCompressionRaw ? "none" : "rle");
        info.orientation = kRasterTopDown;
        info.colourOrder = mode == kModeRgb || mode == kModeIndexed ? kRasterOrderRGB : kRasterOrderGrey;
        if (alpha) info.flags |= kRasterFlagAlpha;
        if (mode == kModeGrey || mode == kModeBitmap) info.flags |= kRasterFlagGrey;
        if (mode == kModeBitmap) {
            header.native = ENative::Index8;
            header.indexBits = 1;
            std::memset(header.palette[0], 255, 3); // bits set are black
        } else if (mode == kModeIndexed) {
            header.native = ENative::Index8;
            header.indexBits = 8;
        } else if (mode == kModeGrey) {
            header.native = depth == 16 ? (alpha ? ENative::GreyAlpha16 : ENative::Grey16)
                                        : (alpha ? ENative::GreyAlpha8 : ENative::Grey8);
        } else {
            header.native = alpha ? ENative::RGBA8 : ENative::RGB8;
        }
        m_native = header.native;
        m_planes.resize(size_t(m_channels));
        for (auto& plane : m_planes) plane.resize(m_rowBytes);
        return kRasterSuccess;
    }

    int32_t ReadRow(uint8_t* out) override
    {
        if (m_row >= m_height) return kRasterInvalidParameter;
        for (int32_t c = 0; c < m_channels; ++c)
            if (const int32_t code = ReadPlaneRow(c, m_planes[size_t(c)].data()); code != kRasterSuccess) return code;
        const int32_t n = m_width;
        const bool wide = m_depth == 16;
        // 16-bit samples are big-endian: the high byte comes first.
        auto sample8 = [&](int32_t c, int32_t x) { return m_planes[size_t(c)][size_t(x) << (wide ? 1 : 0)]; };
        switch (m_native) {
        case ENative::Index8:
            UnpackIndices(m_planes[0].data(), n, m_depth == 1 ? 1 : 8, out);
            break;
        case ENative::Grey16:
        case ENative::GreyAlpha16: {
            auto* values = reinterpret_cast<uint16_t*>(out);
            for (int32_t x = 0; x < n; ++x)
                for (int32_t c = 0; c < m_channels; ++c) {
                    const uint8_t* s = m_planes[size_t(c)].data() + size_t(x) * 2;
                    const uint16_t v = uint16_t(s[0] << 8 | s[1]);
                    std::memcpy(values++, &v, 2);
                }
            break;
        }
        default:
            for (int32_t x = 0; x < n; ++x)
                for (int32_t c = 0; c < m_channels; ++c) *out++ = sample8(c, x);
            break;
        }
        ++m_row;
        return kRasterSuccess;
    }

private:
    // Plain rows: every row of every channel, one after the other.
    int32_t StartRaw()
    {
        m_dataStart = m_in.Tell();
        const uint64_t rows = uint64_t(m_height) * uint64_t(m_fileChannels);
        return FileCanHold(m_in.Remaining(), uint64_t(m_rowBytes) * rows) ? kRasterSuccess : kRasterTruncated;
    }

    // PackBits: the byte counts of every row of every channel (2 bytes each, 4 in PSB files), then
    // the rows. The counts of the channels read are kept as they are in the file, so the table
    // takes no more memory than its bytes; each channel's rows start after the rows before them.
    int32_t StartPackBits()
    {
        const uint64_t entry = m_psb ? 4 : 2;
        const uint64_t rows = uint64_t(m_height) * uint64_t(m_fileChannels);
        const uint64_t kept = uint64_t(m_height) * uint64_t(m_channels);
        if (rows * entry > m_in.Remaining()) return kRasterTruncated;
        m_counts.resize(size_t(kept * entry));
        if (!m_in.Read(m_counts.data(), m_counts.size())) return m_in.ShortReadCode(kRasterTruncated);
        if (!m_in.Skip((rows - kept) * entry)) return m_in.ShortReadCode(kRasterTruncated);
        // A run of two bytes gives at most 128 bytes; a row coded byte by byte takes twice its bytes.
        const uint64_t fewest = (m_rowBytes + 127) / 128 * 2, most = uint64_t(m_rowBytes) * 2 + 2;
        uint64_t offset = m_in.Tell(), largest = 0;
        for (int32_t c = 0; c < m_channels; ++c) {
            m_next[size_t(c)] = offset;
            for (int32_t y = 0; y < m_height; ++y) {
                const uint64_t count = RowCount(c, y);
                if (count < fewest || count > most) return kRasterDamaged;
                largest = std::max(largest, count);
                offset += count;
            }
        }
        // The rows of the channels read must all be in the file.
        if (offset > m_in.GetSize()) return kRasterTruncated;
        m_packed.resize(size_t(largest));
        return kRasterSuccess;
    }

    // The byte count of row y of channel c from the table kept.
    uint64_t RowCount(int32_t c, int32_t y) const
    {
        const uint8_t* p = m_counts.data() + (size_t(c) * size_t(m_height) + size_t(y)) * (m_psb ? 4 : 2);
        if (!m_psb) return uint64_t(p[0]) << 8 | p[1];
        return uint64_t(p[0]) << 24 | uint64_t(p[1]) << 16 | uint64_t(p[2]) << 8 | p[3];
    }

    bool ReadLength(uint64_t& value)
    {
        if (m_psb) {
            uint32_t high = 0, low = 0;
            if (!m_in.U32BE(high) || !m_in.U32BE(low)) return false;
            value = uint64_t(high) << 32 | low;
            return true;
        }
        uint32_t low = 0;
        if (!m_in.U32BE(low)) return false;
        value = low;
        return true;
    }

    int32_t ReadPlaneRow(int32_t channel, uint8_t* row)
    {
        const uint64_t index = uint64_t(channel) * uint64_t(m_height) + uint64_t(m_row);
        if (m_compression == kCompressionRaw) {
            if (!m_in.ReadAt(m_dataStart + index * m_rowBytes, row, m_rowBytes))
                return m_in.ShortReadCode(kRasterTruncated);
            return kRasterSuccess;
        }
        const uint64_t start = m_next[size_t(channel)], count = RowCount(channel, m_row);
        m_next[size_t(channel)] += count;
        if (!m_in.ReadAt(start, m_packed.data(), size_t(count))) return m_in.ShortReadCode(kRasterTruncated);
        // PackBits: n < 128 copies n + 1 bytes, n > 128 repeats the next byte 257 - n times.
        size_t in = 0, done = 0;
        while (in < count && done < m_rowBytes) {
            const uint8_t n = m_packed[in++];
            if (n < 128) {
                const size_t run = size_t(n) + 1;
                if (in + run > count || done + run > m_rowBytes) return kRasterDamaged;
                std::memcpy(row + done, m_packed.data() + in, run);
                in += run, done += run;
            } else if (n > 128) {
                const size_t run = 257 - size_t(n);
                if (in >= count || done + run > m_rowBytes) return kRasterDamaged;
                std::memset(row + done, m_packed[in++], run);
                done += run;
            }
        }
        return done == m_rowBytes ? kRasterSuccess : kRasterDamaged;
    }

    CRasterInput m_in;
    bool m_psb = false;
    int32_t m_width = 0, m_height = 0;
    uint16_t m_depth = 8;
    int32_t m_channels = 0;     // read: the colour channels and alpha
    int32_t m_fileChannels = 0; // in the file
    uint16_t m_compression = kCompressionRaw;
    size_t m_rowBytes = 0;
    uint64_t m_dataStart = 0;
    std::vector<uint8_t> m_counts;   // PackBits: the byte counts of the channels read, as in the file
    uint64_t m_next[4] = {};         // PackBits: where each channel's next row starts
    std::vector<uint8_t> m_packed;
    std::vector<std::vector<uint8_t>> m_planes;
    ENative m_native = ENative::RGB8;
    int32_t m_row = 0;
};

} // namespace

std::unique_ptr<CRowDecoder> MakePsdDecoder(int fd) { return std::make_unique<CPsdDecoder>(fd); }

} // namespace Platform::RasterInternal
