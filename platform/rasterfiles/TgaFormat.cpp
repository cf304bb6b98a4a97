// TGA files: colour-mapped (8-bit indices), true colour (15, 16, 24, 32 bits) and grey (8 bits, 16
// with alpha), plain or run-length coded, from the top or the bottom, left or right. Writes plain
// files from the bottom: colour-mapped, grey, 24 and 32 bits.
#include "platform/rasterfiles/RasterCodec.h"
#include "platform/rasterfiles/RasterOutput.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Platform::RasterInternal {

namespace {

// Start reads the header, identification field and colour map in file order and leaves the input
// at the pixels. ReadRow then fills m_line with one row, plain or through ReadRleLine, and turns
// it into the native form with the leftmost pixel first. Rows are handed over in file order; a
// bottom-up file is only reported as such in the orientation.
class CTgaDecoder final : public CRowDecoder {
public:
    explicit CTgaDecoder(int fd) : m_in(fd) {}

    int32_t Start(SDecodedHeader& header) override
    {
        uint8_t h[18];
        if (!m_in.Read(h, sizeof h)) return m_in.ShortReadCode(kRasterTruncated);
        const uint8_t idLength = h[0], mapType = h[1], type = h[2], mapBits = h[7], descriptor = h[17];
        const uint16_t mapFirst = uint16_t(h[3] | h[4] << 8), mapLength = uint16_t(h[5] | h[6] << 8);
        m_width = h[12] | h[13] << 8;
        m_height = h[14] | h[15] << 8;
        m_depth = h[16];
        // Bit 3 marks run-length coding and the rest gives the kind of image: type 10 is 8 + 2,
        // run-coded true colour.
        m_rle = (type & 8) != 0;
        if (!IsValidSide(m_width) || !IsValidSide(m_height)) return kRasterBadSize;
        if (!m_in.Skip(idLength)) return m_in.ShortReadCode(kRasterTruncated);
        SRasterInfo& info = header.info;
        const uint8_t alphaBits = descriptor & 15;
        switch (type & ~8) {
        case 1:
            if (m_depth != 8) return kRasterBitsUnsupported;
            header.native = ENative::Index8;
            break;
        case 2:
            // 15 and 16 bits become RGB8 because ReadRow expands them itself; 24 and 32 bits keep
            // the file's byte order.
            if (m_depth == 15 || m_depth == 16) header.native = ENative::RGB8;
            else if (m_depth == 24) header.native = ENative::BGR8;
            else if (m_depth == 32) header.native = ENative::BGRA8;
            else return kRasterBitsUnsupported;
            // With fewer than 8 alpha bits the pixels still take four bytes, so the native form
            // stays BGRA8 and only the flag is left out.
            if (m_depth == 32 && alphaBits >= 8) info.flags |= kRasterFlagAlpha;
            break;
        case 3:
            if (m_depth != 8 && m_depth != 16) return kRasterBitsUnsupported;
            header.native = m_depth == 8 ? ENative::Grey8 : ENative::GreyAlpha8;
            info.flags |= kRasterFlagGrey | (m_depth == 16 ? kRasterFlagAlpha : 0);
            break;
        default: return kRasterLayoutUnsupported;
        }
        if (mapType == 1) {
            // Rounds up to whole bytes: 15 and 16 bits give 2, 24 gives 3, 32 gives 4. An 8-bit
            // entry gives 1 and is refused.
            const int entryBytes = (mapBits + 7) / 8;
            if (entryBytes < 2 || entryBytes > 4) return kRasterBadColourTable;
            const bool used = header.native == ENative::Index8;
            // Keeps the palette writes below inside 256 entries: first index 250 with 10 entries
            // gives 260 and is refused. A map that the image does not use may be longer, as its
            // entries are only read past.
            if (used && mapFirst + mapLength > 256) return kRasterBadColourTable;
            for (int i = 0; i < mapLength; ++i) {
                uint8_t c[4] = {};
                if (!m_in.Read(c, size_t(entryBytes))) return m_in.ShortReadCode(kRasterTruncated);
                if (!used) continue;
                uint8_t* p = header.palette[mapFirst + i];
                if (entryBytes == 2) {
                    const int v = c[0] | c[1] << 8;
                    // Five bits a channel are scaled so that 31 becomes 255 and 16 becomes 131;
                    // the top bit is ignored. Palette entries are blue, green, red, so red goes to
                    // p[2].
                    p[2] = uint8_t((v >> 10 & 31) * 255 / 31), p[1] = uint8_t((v >> 5 & 31) * 255 / 31), p[0] = uint8_t((v & 31) * 255 / 31);
                } else {
                    p[0] = c[0], p[1] = c[1], p[2] = c[2];
                }
            }
            if (used) {
                bool grey = true;
                for (int i = 0; i < 256; ++i) grey = grey && header.palette[i][0] == header.palette[i][1] && header.palette[i][1] == header.palette[i][2];
                if (grey) info.flags |= kRasterFlagGrey;
            }
        } else if (mapType != 0 || header.native == ENative::Index8) {
            return kRasterBadColourTable;
        }
        info.format = kRasterTga;
        info.width = m_width;
        info.height = m_height;
        info.bitsPerPixel = m_depth;
        std::strcpy(info.compression, m_rle ? "rle" : "none");
        info.orientation = descriptor & 0x20 ? kRasterTopDown : kRasterBottomUp;
        info.colourOrder = kRasterOrderBGR;
        m_pixelBytes = (m_depth + 7) / 8;
        m_rightToLeft = (descriptor & 0x10) != 0;
        m_native = header.native;
        // A run packet of at least two bytes gives at most 128 pixels.
        const uint64_t pixelBytes = uint64_t(m_width) * uint64_t(m_height) * uint64_t(m_pixelBytes);
        // The limit is in bytes: a run of 128 four-byte pixels takes 5 bytes in the file and gives
        // 512, about 102 for one, which is within 128. The product is 64-bit because the largest
        // sides exceed 32 bits, and the test comes before m_line is allocated.
        if (!FileCanHold(m_in.Remaining(), pixelBytes, m_rle ? 128 : 1)) return kRasterTruncated;
        m_line.resize(size_t(m_width) * size_t(m_pixelBytes));
        return kRasterSuccess;
    }

    int32_t ReadRow(uint8_t* out) override
    {
        const int32_t code = m_rle ? ReadRleLine() : m_in.Read(m_line.data(), m_line.size()) ? kRasterSuccess : m_in.ShortReadCode(kRasterTruncated);
        if (code != kRasterSuccess) return code;
        const size_t outBytes = GetNativeBytesPerPixel(m_native);
        for (int32_t x = 0; x < m_width; ++x) {
            // Right-to-left rows are mirrored here: with width 5, output pixel 0 comes from file
            // pixel 4. Input and output steps differ for 15 and 16 bits, where 2 bytes become 3.
            const uint8_t* p = m_line.data() + size_t(m_rightToLeft ? m_width - 1 - x : x) * size_t(m_pixelBytes);
            uint8_t* o = out + size_t(x) * outBytes;
            if (m_depth == 15 || m_depth == 16) {
                if (m_native == ENative::GreyAlpha8) {
                    o[0] = p[0], o[1] = p[1];
                } else {
                    const int v = p[0] | p[1] << 8;
                    // Red comes first here, unlike in the palette, to match the RGB8 form chosen
                    // in Start.
                    o[0] = uint8_t((v >> 10 & 31) * 255 / 31), o[1] = uint8_t((v >> 5 & 31) * 255 / 31), o[2] = uint8_t((v & 31) * 255 / 31);
                }
            } else {
                std::memcpy(o, p, size_t(m_pixelBytes));
            }
        }
        return kRasterSuccess;
    }

private:
    // Packets may run on from one line into the next.
    int32_t ReadRleLine()
    {
        uint8_t* p = m_line.data();
        for (int32_t x = 0; x < m_width; ++x, p += m_pixelBytes) {
            if (m_left == 0) {
                const int h = m_in.ReadByte();
                if (h < 0) return m_in.ShortReadCode(kRasterTruncated);
                // The low seven bits hold the count less one: 0x83 is a run of 4 equal pixels,
                // 0x05 is 6 separate ones. With width 3, the run of 4 leaves one pixel for the
                // next line.
                m_left = (h & 0x7F) + 1;
                m_repeat = (h & 0x80) != 0;
                if (m_repeat && !m_in.Read(m_pixel, size_t(m_pixelBytes))) return m_in.ShortReadCode(kRasterTruncated);
            }
            // Separate pixels are read one at a time, while a run keeps using the value read with
            // its packet header.
            if (!m_repeat && !m_in.Read(m_pixel, size_t(m_pixelBytes))) return m_in.ShortReadCode(kRasterTruncated);
            std::memcpy(p, m_pixel, size_t(m_pixelBytes));
            --m_left;
        }
        return kRasterSuccess;
    }

    CRasterInput m_in;
    int32_t m_width = 0, m_height = 0, m_depth = 0, m_pixelBytes = 0;
    bool m_rle = false, m_rightToLeft = false;
    ENative m_native = ENative::BGR8;
    std::vector<uint8_t> m_line;
    // Packet state kept between rows. m_pixel must be kept too, since a run that crosses a line
    // end does not read its value again.
    int32_t m_left = 0;
    bool m_repeat = false;
    uint8_t m_pixel[4] = {};
};

} // namespace

std::unique_ptr<CRowDecoder> MakeTgaDecoder(int fd) { return std::make_unique<CTgaDecoder>(fd); }

int32_t EncodeTga(int fd, CRowSource& rows, const SRasterSaveOptions&)
{
    // The header has 16 bits for each side.
    if (rows.width > 0xFFFF || rows.height > 0xFFFF) return kRasterBadSize;
    uint8_t h[18] = {};
    int pixelBytes = 3;
    switch (rows.form) {
    case EEncoded::Index:
        // Indices always take 8 bits here, even for a two-colour palette, so each row is one byte
        // a pixel.
        h[1] = 1, h[2] = 1, h[16] = 8, pixelBytes = 1;
        // The count is split low byte first: 256 is stored as 0 and 1.
        h[5] = uint8_t(rows.paletteCount), h[6] = uint8_t(rows.paletteCount >> 8), h[7] = 24;
        break;
    case EEncoded::Grey8: h[2] = 3, h[16] = 8, pixelBytes = 1; break;
    case EEncoded::RGB8: h[2] = 2, h[16] = 24; break;
    // The 8 in the descriptor is the number of alpha bits, which Start needs to see before it sets
    // the alpha flag.
    case EEncoded::RGBA8: h[2] = 2, h[16] = 32, h[17] = 8, pixelBytes = 4; break;
    }
    h[12] = uint8_t(rows.width), h[13] = uint8_t(rows.width >> 8);
    h[14] = uint8_t(rows.height), h[15] = uint8_t(rows.height >> 8);
    CRasterOutput out(fd);
    out.Write(h, sizeof h);
    if (rows.form == EEncoded::Index)
        for (int i = 0; i < rows.paletteCount; ++i) {
            const uint8_t c[3] = {rows.palette[i][2], rows.palette[i][1], rows.palette[i][0]};
            out.Write(c, 3);
        }
    std::vector<uint8_t> line(size_t(rows.width) * size_t(pixelBytes));
    // The descriptor leaves bit 0x20 clear, meaning bottom-up, so the row source is asked for its
    // last row first. Changing one without the other would turn the picture upside down.
    for (int32_t y = rows.height - 1; y >= 0; --y) {
        int32_t code;
        const uint8_t* row = rows.Row(y, code);
        // code is read only after a null row, so the source must have set it by then.
        if (!row) return code;
        if (pixelBytes == 1) {
            std::memcpy(line.data(), row, line.size());
        } else {
            uint8_t* p = line.data();
            for (int32_t x = 0; x < rows.width; ++x, row += pixelBytes, p += pixelBytes) {
                // Swaps red and blue for the file's order; alpha stays fourth.
                p[0] = row[2], p[1] = row[1], p[2] = row[0];
                if (pixelBytes == 4) p[3] = row[3];
            }
        }
        // A failed write stops asking for rows, and the result then comes from Finish.
        if (!out.Write(line.data(), line.size())) break;
    }
    return out.Finish();
}

} // namespace Platform::RasterInternal
