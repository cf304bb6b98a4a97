/*
 * Converts rows in both directions between the pixel forms of files and those of callbacks. For
 * loading, CLoadRows::Prepare picks an output form from the header and the wanted depth, then
 * Convert copies index rows or widens each pixel to four 16-bit channels and narrows these to the
 * output. For saving, CSaveRows::Prepare checks the source and sets up the encoded form and any
 * palette, then Row fetches one row from the callback and reorders it or reduces it to palette
 * indices. Prepare has to succeed first in both classes, as it sizes the buffers. Palette
 * reduction carries errors from row to row, so its rows must be asked in order.
 */
#include "platform/rasterfiles/RowConversion.h"

#include <algorithm>
#include <cstring>

namespace Platform::RasterInternal {

namespace {

// The weights add up to 1000 and 500 rounds, so equal channels come back unchanged. The largest
// sum, 65535 * 1000 + 500, fits 32 bits, so both 8- and 16-bit channels may be passed.
inline uint16_t Luminance(uint32_t r, uint32_t g, uint32_t b)
{
    return uint16_t((r * 299 + g * 587 + b * 114 + 500) / 1000);
}

// Looks at all 256 entries; unused ones are black and so do not spoil a grey palette.
bool IsGreyPalette(const uint8_t (*palette)[4])
{
    for (int i = 0; i < 256; ++i)
        if (palette[i][0] != palette[i][1] || palette[i][1] != palette[i][2]) return false;
    return true;
}

// The 16 colours of palette saves of 4 bits.
constexpr uint8_t kSixteenColours[16][3] = {
    {0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0}, {0, 0, 128},   {128, 0, 128},
    {0, 128, 128}, {192, 192, 192}, {128, 128, 128}, {255, 0, 0}, {0, 255, 0}, {255, 255, 0},
    {0, 0, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};

// Six levels a channel, 51 apart, reach from 0 to 255 exactly.
constexpr int32_t kCubeLevels = 6;
constexpr int32_t kCubeEntries = kCubeLevels * kCubeLevels * kCubeLevels; // 216, then 40 greys
constexpr int32_t kExtraGreys = 256 - kCubeEntries;

} // namespace

size_t GetNativeBytesPerPixel(ENative native)
{
    switch (native) {
    case ENative::Index8:
    case ENative::Grey8: return 1;
    case ENative::GreyAlpha8:
    case ENative::Grey16: return 2;
    case ENative::RGB8:
    case ENative::BGR8: return 3;
    case ENative::GreyAlpha16:
    case ENative::RGBA8:
    case ENative::BGRA8: return 4;
    }
    return 0;
}

// The limit on the width keeps the product at 4 MiB or less. A result of 0 means the width is out
// of range, not an empty row.
size_t GetNativeRowBytes(ENative native, int32_t width)
{
    return width > 0 && width <= kRasterMaxSide ? GetNativeBytesPerPixel(native) * size_t(width) : 0;
}

void UnpackIndices(const uint8_t* packed, int32_t width, int32_t bits, uint8_t* out)
{
    if (bits == 8) {
        std::memcpy(out, packed, size_t(width));
        return;
    }
    // Holds only for depths that divide 8. With 4 bits, byte 0xA7 gives 0xA for the first pixel
    // (shift 4) and 7 for the second (shift 0).
    const int32_t perByte = 8 / bits;
    const uint8_t mask = uint8_t((1 << bits) - 1);
    for (int32_t x = 0; x < width; ++x)
        out[x] = uint8_t(packed[x / perByte] >> (8 - bits * (x % perByte + 1)) & mask);
}

void PackIndices(const uint8_t* indices, int32_t width, int32_t bits, uint8_t* out)
{
    if (bits == 8) {
        std::memcpy(out, indices, size_t(width));
        return;
    }
    const int32_t perByte = 8 / bits;
    const uint8_t mask = uint8_t((1 << bits) - 1);
    // The pixels are put in with OR, so the bytes must start at zero; this also clears the unused
    // bits at the end. Three pixels of 4 bits take (12 + 7) / 8 = 2 bytes.
    std::memset(out, 0, size_t((int64_t(width) * bits + 7) / 8));
    for (int32_t x = 0; x < width; ++x)
        out[x / perByte] |= uint8_t((indices[x] & mask) << (8 - bits * (x % perByte + 1)));
}

void SetGreyPalette(uint8_t (*palette)[4], int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        // Four entries give 0, 85, 170 and 255. A single entry is black, which avoids a division
        // by zero.
        const auto v = uint8_t(count > 1 ? i * 255 / (count - 1) : 0);
        palette[i][0] = palette[i][1] = palette[i][2] = v;
        palette[i][3] = 0;
    }
}

// Chooses the output form and describes it in m_rows, which the callback gets with each row. Depth
// 0 follows the native form; other depths force a form whatever the file holds.
int32_t CLoadRows::Prepare(const SDecodedHeader& header, int32_t bitsPerPixel, int32_t colourOrder)
{
    m_native = header.native;
    std::memcpy(m_palette, header.palette, sizeof m_palette);
    const bool alpha = (header.info.flags & kRasterFlagAlpha) != 0;
    m_rows = SRasterRows();
    m_rows.width = header.info.width;
    m_rows.height = header.info.height;
    m_rows.orientation = header.info.orientation;
    m_rows.colourOrder = colourOrder == kRasterOrderBGR ? kRasterOrderBGR : kRasterOrderRGB;
    switch (bitsPerPixel) {
    case 0:
        switch (m_native) {
        // Only 1-bit files stay packed; indices of 2 and 4 bits are handed out as one byte each.
        case ENative::Index8: m_output = header.indexBits == 1 ? EOutput::Bits : EOutput::Index; break;
        case ENative::Grey8: m_output = EOutput::Grey8; break;
        case ENative::GreyAlpha8: m_output = EOutput::GreyAlpha8; break;
        case ENative::Grey16: m_output = EOutput::Grey16; break;
        case ENative::GreyAlpha16: m_output = EOutput::GreyAlpha16; break;
        default: m_output = alpha ? EOutput::ColourAlpha : EOutput::Colour; break;
        }
        break;
    case 8: m_output = EOutput::Grey8; break;
    case 16: m_output = EOutput::GreyAlpha8; break;
    case 24: m_output = EOutput::Colour; break;
    case 32: m_output = EOutput::ColourAlpha; break;
    default: return kRasterBitsUnsupported;
    }
    // Indexed by the numeric value of EOutput, so the two must change together.
    static constexpr int32_t kBits[] = {8, 1, 16, 32, 8, 16, 24, 32};
    m_rows.bitsPerPixel = kBits[int(m_output)];
    // Rounded up to whole bytes without further padding: 10 pixels of 1 bit take 2 bytes.
    m_rows.bytesPerLine = (size_t(m_rows.width) * size_t(m_rows.bitsPerPixel) + 7) / 8;
    switch (m_output) {
    case EOutput::Index:
    case EOutput::Bits:
        std::memcpy(m_rows.palette, m_palette, sizeof m_palette);
        m_rows.grey = IsGreyPalette(m_palette);
        m_rows.colourOrder = kRasterOrderRGB; // bits come highest first
        break;
    case EOutput::Colour:
    case EOutput::ColourAlpha: break;
    default:
        // Grey rows: values in palette order; 16-bit values keep the machine's order.
        SetGreyPalette(m_rows.palette, 256);
        m_rows.grey = true;
        m_rows.colourOrder = kRasterOrderRGB;
        break;
    }
    // Sized once here, four channels a pixel, so that Convert allocates nothing per row.
    m_wide.assign(size_t(m_rows.width) * 4, 0);
    return kRasterSuccess;
}

// Brings each native form to red, green, blue and alpha of 16 bits, so the output forms need no
// case per input form. Forms without alpha become opaque.
void CLoadRows::Widen(const uint8_t* p)
{
    uint16_t* w = m_wide.data();
    const int32_t n = m_rows.width;
    // Multiplying by 257 repeats the byte, 0x80 becoming 0x8080 and 255 becoming 65535. Taking the
    // high byte later gives the same 8-bit value back without loss.
    auto w8 = [](uint8_t v) { return uint16_t(v * 257); };
    switch (m_native) {
    case ENative::Index8:
        for (int32_t x = 0; x < n; ++x, w += 4) {
            // Palette entries are stored blue first, so red is c[2]. A byte index cannot leave the
            // 256 entries.
            const uint8_t* c = m_palette[p[x]];
            w[0] = w8(c[2]), w[1] = w8(c[1]), w[2] = w8(c[0]), w[3] = 65535;
        }
        break;
    case ENative::Grey8:
        for (int32_t x = 0; x < n; ++x, w += 4) w[0] = w[1] = w[2] = w8(p[x]), w[3] = 65535;
        break;
    case ENative::GreyAlpha8:
        for (int32_t x = 0; x < n; ++x, w += 4, p += 2) w[0] = w[1] = w[2] = w8(p[0]), w[3] = w8(p[1]);
        break;
    case ENative::Grey16:
        for (int32_t x = 0; x < n; ++x, w += 4, p += 2) {
            uint16_t v;
            // Copied bytewise because a row of bytes need not be aligned for 16-bit access.
            std::memcpy(&v, p, 2);
            w[0] = w[1] = w[2] = v, w[3] = 65535;
        }
        break;
    case ENative::GreyAlpha16:
        for (int32_t x = 0; x < n; ++x, w += 4, p += 4) {
            uint16_t v[2];
            std::memcpy(v, p, 4);
            w[0] = w[1] = w[2] = v[0], w[3] = v[1];
        }
        break;
    case ENative::RGB8:
        for (int32_t x = 0; x < n; ++x, w += 4, p += 3) w[0] = w8(p[0]), w[1] = w8(p[1]), w[2] = w8(p[2]), w[3] = 65535;
        break;
    case ENative::RGBA8:
        for (int32_t x = 0; x < n; ++x, w += 4, p += 4) w[0] = w8(p[0]), w[1] = w8(p[1]), w[2] = w8(p[2]), w[3] = w8(p[3]);
        break;
    case ENative::BGR8:
        for (int32_t x = 0; x < n; ++x, w += 4, p += 3) w[0] = w8(p[2]), w[1] = w8(p[1]), w[2] = w8(p[0]), w[3] = 65535;
        break;
    case ENative::BGRA8:
        for (int32_t x = 0; x < n; ++x, w += 4, p += 4) w[0] = w8(p[2]), w[1] = w8(p[1]), w[2] = w8(p[0]), w[3] = w8(p[3]);
        break;
    }
}

void CLoadRows::Convert(const uint8_t* native, uint8_t* out)
{
    const int32_t n = m_rows.width;
    // Indices and bits skip the widening: their colours travel in the palette of m_rows.
    if (m_output == EOutput::Index) {
        std::memcpy(out, native, size_t(n));
        return;
    }
    if (m_output == EOutput::Bits) {
        std::memset(out, 0, m_rows.bytesPerLine);
        // Pixel 10 goes to byte 1 with mask 0x20, the highest bit being the leftmost pixel.
        for (int32_t x = 0; x < n; ++x)
            if (native[x] & 1) out[x >> 3] |= uint8_t(0x80 >> (x & 7));
        return;
    }
    Widen(native);
    const uint16_t* w = m_wide.data();
    const bool bgr = m_rows.colourOrder == kRasterOrderBGR;
    switch (m_output) {
    case EOutput::Grey16:
    case EOutput::GreyAlpha16: {
        const bool alpha = m_output == EOutput::GreyAlpha16;
        for (int32_t x = 0; x < n; ++x, w += 4) {
            // Grey pixels have three equal channels, which Luminance returns as they are, so
            // 16-bit values keep full precision.
            const uint16_t v[2] = {Luminance(w[0], w[1], w[2]), w[3]};
            std::memcpy(out, v, alpha ? 4 : 2);
            out += alpha ? 4 : 2;
        }
        break;
    }
    case EOutput::Grey8:
        for (int32_t x = 0; x < n; ++x, w += 4) *out++ = uint8_t(Luminance(w[0], w[1], w[2]) >> 8);
        break;
    case EOutput::GreyAlpha8:
        for (int32_t x = 0; x < n; ++x, w += 4) *out++ = uint8_t(Luminance(w[0], w[1], w[2]) >> 8), *out++ = uint8_t(w[3] >> 8);
        break;
    case EOutput::Colour:
    case EOutput::ColourAlpha: {
        const bool alpha = m_output == EOutput::ColourAlpha;
        for (int32_t x = 0; x < n; ++x, w += 4) {
            // Green is in the middle of both orders; only the outer two channels change places.
            out[0] = uint8_t(w[bgr ? 2 : 0] >> 8);
            out[1] = uint8_t(w[1] >> 8);
            out[2] = uint8_t(w[bgr ? 0 : 2] >> 8);
            if (alpha) out[3] = uint8_t(w[3] >> 8);
            out += alpha ? 4 : 3;
        }
        break;
    }
    default: break;
    }
}

int32_t CSaveRows::Prepare(const SRasterRows& source, const SRasterSaveOptions& options,
                           const RasterSaveCallback& callback)
{
    m_source = source;
    // Only the address is kept, so the callback object must live until the last Row call.
    m_callback = &callback;
    const bool greySource = source.grey;
    // Grey sources must have 8 bits and colour ones 24 or 32; palette and 1-bit rows are not
    // accepted.
    if (greySource ? source.bitsPerPixel != 8 : source.bitsPerPixel != 24 && source.bitsPerPixel != 32)
        return kRasterInvalidParameter;
    if (!IsValidSide(source.width) || !IsValidSide(source.height)) return kRasterInvalidParameter;
    // The caller's value is replaced: the callback has to fill rows without padding, of the length
    // it is told here.
    m_source.bytesPerLine = size_t(source.width) * size_t(source.bitsPerPixel / 8);
    width = source.width;
    height = source.height;
    horizontalDpi = options.horizontalDpi;
    verticalDpi = options.verticalDpi;
    switch (options.bitsPerPixel) {
    case 0: form = greySource ? EEncoded::Grey8 : EEncoded::RGB8; break;
    // Grey rows need no reduction at 8 bits, so they stay grey and do not go through the colour
    // cube.
    case 8: form = greySource ? EEncoded::Grey8 : EEncoded::Index; break;
    case 1:
    case 4: form = EEncoded::Index; break;
    case 24: form = EEncoded::RGB8; break;
    case 32: form = EEncoded::RGBA8; break;
    default: return kRasterInvalidParameter;
    }
    if (form == EEncoded::Index) {
        indexBits = options.bitsPerPixel;
        m_cube = indexBits == 8;
        if (indexBits == 1) {
            paletteCount = 2;
            // Entry 0 keeps the black the palette starts with, so index 1 is white.
            std::memset(palette[1], 255, 3);
        } else if (indexBits == 4) {
            paletteCount = 16;
            std::memcpy(palette, kSixteenColours, sizeof kSixteenColours);
        } else {
            paletteCount = 256;
            // Red changes slowest, the order Nearest counts on. Entry 100 is 2, 4, 4 in levels,
            // thus the colour 102, 204, 204.
            for (int32_t i = 0; i < kCubeEntries; ++i) {
                palette[i][0] = uint8_t(i / 36 * 51);
                palette[i][1] = uint8_t(i / 6 % 6 * 51);
                palette[i][2] = uint8_t(i % 6 * 51);
            }
            // The greys run from 6 to 248; black and white are left out because the cube has them
            // as entries 0 and 215.
            for (int32_t i = 0; i < kExtraGreys; ++i)
                std::memset(palette[kCubeEntries + i], (i + 1) * 255 / (kExtraGreys + 1), 3);
        }
        m_rgb.assign(size_t(width) * 3, 0);
        // Two pixels more than the width, so that Reduce can spread errors past both ends without
        // a test.
        for (auto& e : m_error) e.assign((size_t(width) + 2) * 3, 0);
    }
    // In the order of EEncoded: index, grey, RGB, RGBA.
    static constexpr size_t kBytes[] = {1, 1, 3, 4};
    m_sourceRow.assign(m_source.bytesPerLine, 0);
    m_out.assign(size_t(width) * kBytes[int(form)], 0);
    return kRasterSuccess;
}

// Finds the palette entry with the smallest squared distance. Small palettes are searched in full;
// for the cube the entry is computed and compared with one grey, which spares 256 distances a
// pixel.
uint8_t CSaveRows::Nearest(int32_t r, int32_t g, int32_t b) const
{
    auto distance = [&](const uint8_t* c) {
        const int32_t dr = r - c[0], dg = g - c[1], db = b - c[2];
        return dr * dr + dg * dg + db * db;
    };
    if (!m_cube) {
        int32_t best = 0, bestDistance = distance(palette[0]);
        for (int32_t i = 1; i < paletteCount; ++i) {
            const int32_t d = distance(palette[i]);
            // On a tie the lower index stays.
            if (d < bestDistance) best = i, bestDistance = d;
        }
        return uint8_t(best);
    }
    // Rounds to the nearest multiple of 51: 25 gives level 0 and 26 gives level 1.
    auto level = [](int32_t v) { return std::clamp((v + 25) / 51, 0, kCubeLevels - 1); };
    const int32_t cube = level(r) * 36 + level(g) * 6 + level(b);
    // The grey nearest to the mean, among the extra greys and the cube's own.
    const int32_t mean = std::clamp((r + g + b) / 3, 0, 255);
    const int32_t step = kExtraGreys + 1;
    // Places the mean on a scale of 41 steps, whose ends are the cube's black and white. A mean of
    // 100 gives k = 16, entry 231 with value 99, which for grey 100 beats the cube's 102.
    const int32_t k = std::clamp((mean * step + 127) / 255, 0, step);
    const int32_t grey = k == 0 ? 0 : k == step ? kCubeEntries - 1 : kCubeEntries + k - 1;
    return uint8_t(distance(palette[grey]) < distance(palette[cube]) ? grey : cube);
}

void CSaveRows::Reduce(uint8_t* indices)
{
    // Floyd-Steinberg error diffusion along the rows in the order they are asked.
    std::swap(m_error[0], m_error[1]);
    // The row below starts without errors, while the errors gathered for it by the previous call
    // are now in m_error[0].
    std::fill(m_error[1].begin(), m_error[1].end(), 0);
    // At x = 0 the share for the pixel to the left falls into the guard, as does the right one at
    // the last pixel; these shares are lost.
    int32_t* here = m_error[0].data() + 3; // one guard pixel on each side
    int32_t* below = m_error[1].data() + 3;
    for (int32_t x = 0; x < width; ++x) {
        int32_t v[3];
        // Errors are kept in sixteenths and divided only here, so small shares add up before
        // rounding.
        for (int c = 0; c < 3; ++c) v[c] = std::clamp(m_rgb[size_t(x) * 3 + c] + here[x * 3 + c] / 16, 0, 255);
        const uint8_t index = Nearest(v[0], v[1], v[2]);
        indices[x] = index;
        for (int c = 0; c < 3; ++c) {
            const int32_t e = v[c] - palette[index][c];
            // The shares 7, 3, 5 and 1 make 16, the whole error. In a first row of grey 100 at 1
            // bit, the first pixel turns black with error 100, the next gets 700 / 16 = 43,
            // becomes 143 and turns white.
            here[(x + 1) * 3 + c] += e * 7;
            below[(x - 1) * 3 + c] += e * 3;
            below[x * 3 + c] += e * 5;
            below[(x + 1) * 3 + c] += e;
        }
    }
}

// The returned row lies in m_out and holds until the next call.
const uint8_t* CSaveRows::Row(int32_t y, int32_t& code)
{
    if (y < 0 || y >= height) {
        code = kRasterInvalidParameter;
        return nullptr;
    }
    // Writers count from the top, the source in its own order: for a bottom-up source of 100 rows,
    // y = 0 asks for row 99.
    const int32_t row = m_source.orientation == kRasterBottomUp ? height - 1 - y : y;
    code = (*m_callback)(m_source, m_sourceRow.data(), row, 1);
    if (code < 0) return nullptr;
    // Any answer that is not negative counts as success, so the writer sees a single success code.
    code = kRasterSuccess;
    const uint8_t* s = m_sourceRow.data();
    uint8_t* out = m_out.data();
    const int32_t n = width;
    if (m_source.grey) {
        switch (form) {
        case EEncoded::Grey8: std::memcpy(out, s, size_t(n)); break;
        case EEncoded::RGB8:
            for (int32_t x = 0; x < n; ++x) std::memset(out + x * 3, s[x], 3);
            break;
        case EEncoded::RGBA8:
            for (int32_t x = 0; x < n; ++x) std::memset(out + x * 4, s[x], 3), out[x * 4 + 3] = 255;
            break;
        case EEncoded::Index:
            // Grey is spread over three channels so that Reduce serves both kinds of source.
            for (int32_t x = 0; x < n; ++x) m_rgb[size_t(x) * 3] = m_rgb[size_t(x) * 3 + 1] = m_rgb[size_t(x) * 3 + 2] = s[x];
            Reduce(out);
            break;
        }
        return out;
    }
    // Steps over the fourth byte of 32-bit pixels, so their alpha is dropped unless RGBA is
    // written.
    const size_t step = size_t(m_source.bitsPerPixel / 8);
    const bool bgr = m_source.colourOrder == kRasterOrderBGR;
    const int ri = bgr ? 2 : 0, bi = bgr ? 0 : 2;
    switch (form) {
    case EEncoded::Grey8:
        for (int32_t x = 0; x < n; ++x, s += step) out[x] = uint8_t(Luminance(s[ri], s[1], s[bi]));
        break;
    case EEncoded::RGB8:
        for (int32_t x = 0; x < n; ++x, s += step, out += 3) out[0] = s[ri], out[1] = s[1], out[2] = s[bi];
        break;
    case EEncoded::RGBA8:
        for (int32_t x = 0; x < n; ++x, s += step, out += 4)
            out[0] = s[ri], out[1] = s[1], out[2] = s[bi], out[3] = step == 4 ? s[3] : 255;
        break;
    case EEncoded::Index:
        for (int32_t x = 0; x < n; ++x, s += step) {
            m_rgb[size_t(x) * 3] = s[ri];
            m_rgb[size_t(x) * 3 + 1] = s[1];
            m_rgb[size_t(x) * 3 + 2] = s[bi];
        }
        Reduce(out);
        break;
    }
    // Not out, which the RGB and RGBA loops have moved to the end of the row.
    return m_out.data();
}

} // namespace Platform::RasterInternal
