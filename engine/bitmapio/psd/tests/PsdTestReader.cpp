/*
 * Parses a whole PSD/PSB file held in memory into an SFile, checking its structure on the way.
 * ReadPsd walks the sections in file order and hands each length-prefixed part to a CCursor
 * limited to that part, so a wrong length shows up as an overrun or as left-over bytes. Layer
 * records are read first and their channel data after them, using the sizes the records gave.
 * ReadChannels decodes both layer channels and the merged image. A failed Check throws SFailure,
 * which ReadPsd turns into false and a reason.
 */
#include "PsdTestReader.h"

#include <zlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace PsdTest {

namespace {

// A type of its own lets ReadPsd catch exactly the failures raised by Check.
struct SFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

void Check(bool condition, const std::string& what)
{
    if (!condition) throw SFailure(what);
}

// A read position with an end limit over bytes it does not own; the vector must outlive the cursor
// and everything made from it by Sub. Positions are offsets into the whole vector, also in a
// sub-cursor, so Pos values can be subtracted to measure padding.
class CCursor {
public:
    CCursor(const std::vector<uint8_t>& bytes, size_t begin, size_t end) : m_bytes(bytes), m_pos(begin), m_end(end) {}

    size_t Pos() const { return m_pos; }
    size_t End() const { return m_end; }
    size_t Left() const { return m_end - m_pos; }
    void Seek(size_t pos)
    {
        Check(pos <= m_end, "seek past the end");
        m_pos = pos;
    }
    const uint8_t* Take(size_t n)
    {
        // Comparing with Left, instead of adding n to the position, keeps a huge n from wrapping
        // around.
        Check(n <= Left(), "read past the end at " + std::to_string(m_pos));
        const uint8_t* p = m_bytes.data() + m_pos;
        m_pos += n;
        return p;
    }
    uint64_t Unsigned(size_t n)
    {
        const uint8_t* p = Take(n);
        uint64_t v = 0;
        // Big-endian: the bytes 01 02 give 1, then 1 << 8 | 2 = 258.
        for (size_t i = 0; i < n; ++i) v = v << 8 | p[i];
        return v;
    }
    uint8_t U8() { return uint8_t(Unsigned(1)); }
    uint16_t U16() { return uint16_t(Unsigned(2)); }
    int16_t I16() { return int16_t(U16()); }
    uint32_t U32() { return uint32_t(Unsigned(4)); }
    int32_t I32() { return int32_t(U32()); }
    std::string Text(size_t n)
    {
        const uint8_t* p = Take(n);
        return std::string(reinterpret_cast<const char*>(p), n);
    }
    void Zeros(size_t n)
    {
        const uint8_t* p = Take(n);
        for (size_t i = 0; i < n; ++i) Check(p[i] == 0, "padding byte not zero");
    }
    // Splits off the next length bytes as a cursor of their own and moves this one past them at
    // once, so the parent continues behind the section however much of it the caller reads.
    CCursor Sub(size_t length)
    {
        Check(length <= Left(), "section longer than its container");
        CCursor sub(m_bytes, m_pos, m_pos + length);
        m_pos += length;
        return sub;
    }

private:
    const std::vector<uint8_t>& m_bytes;
    size_t m_pos;
    size_t m_end;
};

// Widens 8-bit samples unchanged, so 255 stays 255, and joins 16-bit ones from high and low byte.
// Both depths then share one sample type.
std::vector<uint16_t> ToSamples(const std::vector<uint8_t>& bytes, int depth)
{
    std::vector<uint16_t> samples;
    if (depth == 8) samples.assign(bytes.begin(), bytes.end());
    else
        for (size_t i = 0; i + 1 < bytes.size(); i += 2) samples.push_back(uint16_t(bytes[i] << 8 | bytes[i + 1]));
    return samples;
}

// Decodes one row of n coded bytes. A header of 0 to 127 copies header + 1 literal bytes, so 2
// copies three; a negative header repeats the next byte 1 - header times, so 0xFD, which is -3,
// repeats it four times. Header -128 produces nothing and takes no data byte.
std::vector<uint8_t> UnpackBits(const uint8_t* p, size_t n, size_t expected)
{
    std::vector<uint8_t> out;
    size_t i = 0;
    while (i < n) {
        const int8_t header = int8_t(p[i++]);
        if (header >= 0) {
            const size_t count = size_t(header) + 1;
            Check(i + count <= n, "PackBits literal past the row");
            out.insert(out.end(), p + i, p + i + count);
            i += count;
        } else if (header != -128) {
            Check(i < n, "PackBits run past the row");
            out.insert(out.end(), size_t(1 - header), p[i++]);
        }
    }
    Check(out.size() == expected, "PackBits row decodes to " + std::to_string(out.size()) + " bytes, not " +
                                      std::to_string(expected));
    return out;
}

// One zlib stream from the cursor; the cursor moves past exactly the stream's bytes.
std::vector<uint8_t> Inflate(CCursor& in, size_t expected)
{
    std::vector<uint8_t> out(expected);
    z_stream z{};
    Check(inflateInit(&z) == Z_OK, "inflateInit");
    // Taking zero bytes yields the current address without moving; how far to move is known only
    // after inflating.
    const uint8_t* start = in.Take(0);
    z.next_in = const_cast<Bytef*>(start);
    z.avail_in = uInt(in.Left());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    // The output buffer has exactly the expected size, so a stream holding more cannot reach
    // Z_STREAM_END. One holding less does reach it and is caught by the check on produced.
    const int result = inflate(&z, Z_FINISH);
    const size_t used = z.total_in;
    const size_t produced = z.total_out;
    // Released before the checks, since a throwing Check would otherwise leak zlib's state.
    inflateEnd(&z);
    Check(result == Z_STREAM_END, "zlib stream does not end where the samples do (" + std::to_string(result) + ")");
    Check(produced == expected, "zlib stream holds the wrong number of bytes");
    in.Take(used);
    return out;
}

// Undoes the horizontal prediction in place: each sample is stored as the difference from its left
// neighbour, and the first of a row as itself. An 8-bit row 10, 5, 255 becomes 10, 15, 14, as sums
// wrap at 256. Going left to right matters because each step needs the neighbour already restored.
void Unpredict(std::vector<uint8_t>& bytes, int32_t width, int32_t height, int depth)
{
    for (int32_t row = 0; row < height; ++row) {
        if (depth == 8) {
            uint8_t* r = bytes.data() + size_t(row) * size_t(width);
            for (int32_t x = 1; x < width; ++x) r[x] = uint8_t(r[x] + r[x - 1]);
        } else {
            uint8_t* r = bytes.data() + size_t(row) * size_t(width) * 2;
            for (int32_t x = 1; x < width; ++x) {
                const uint16_t previous = uint16_t(r[2 * x - 2] << 8 | r[2 * x - 1]);
                // Added as whole 16-bit values because a carry must cross the bytes: 00 FF
                // followed by the difference 00 01 gives 01 00.
                const uint16_t value = uint16_t((r[2 * x] << 8 | r[2 * x + 1]) + previous);
                r[2 * x] = uint8_t(value >> 8);
                r[2 * x + 1] = uint8_t(value);
            }
        }
    }
}

// Decodes `channels` channels of width x height that share one compression code (already read).
// PackBits keeps one table for all of them before the data.
std::vector<std::vector<uint16_t>> ReadChannels(CCursor& in, uint16_t compression, int channels, int32_t width,
                                                int32_t height, int depth, bool psb)
{
    const size_t rowBytes = size_t(width) * size_t(depth / 8);
    std::vector<std::vector<uint16_t>> result;
    if (compression == 0) {
        for (int c = 0; c < channels; ++c) {
            const uint8_t* p = in.Take(rowBytes * size_t(height));
            result.push_back(ToSamples(std::vector<uint8_t>(p, p + rowBytes * size_t(height)), depth));
        }
    } else if (compression == 1) {
        Check(depth == 8, "PackBits in a 16-bit file");
        std::vector<uint32_t> counts;
        // Row byte counts are 32-bit in PSB and 16-bit in PSD.
        for (int i = 0; i < channels * height; ++i) counts.push_back(psb ? in.U32() : in.U16());
        for (int c = 0; c < channels; ++c) {
            std::vector<uint8_t> bytes;
            for (int32_t row = 0; row < height; ++row) {
                // The table runs channel by channel: with height 2, row 1 of channel 2 is entry 2
                // * 2 + 1 = 5.
                const uint32_t count = counts[size_t(c) * size_t(height) + size_t(row)];
                const std::vector<uint8_t> decoded = UnpackBits(in.Take(count), count, rowBytes);
                bytes.insert(bytes.end(), decoded.begin(), decoded.end());
            }
            result.push_back(ToSamples(bytes, depth));
        }
    } else if (compression == 3) {
        for (int c = 0; c < channels; ++c) {
            // Each channel is a separate zlib stream, and Inflate leaves the cursor at the start
            // of the next.
            std::vector<uint8_t> bytes = Inflate(in, rowBytes * size_t(height));
            Unpredict(bytes, width, height, depth);
            result.push_back(ToSamples(bytes, depth));
        }
    } else {
        Check(false, "unknown compression " + std::to_string(compression));
    }
    return result;
}

size_t LengthSize(bool psb)
{
    return psb ? 8 : 4;
}

void ReadLayerExtra(CCursor extra, SLayer& layer)
{
    const uint32_t maskLength = extra.U32();
    if (maskLength) {
        // 20 bytes are the four 32-bit edges, the default colour, the flags and two bytes of
        // padding.
        Check(maskLength == 20, "unexpected layer mask data length");
        layer.hasMask = true;
        // A braced list evaluates from left to right, so the edges are read in file order: top,
        // left, bottom, right.
        layer.maskRect = {extra.I32(), extra.I32(), extra.I32(), extra.I32()};
        layer.maskDefaultColour = extra.U8();
        extra.U8(); // flags
        extra.Zeros(2);
    }
    const uint32_t ranges = extra.U32();
    Check(ranges % 8 == 0, "blending ranges not in pairs");
    layer.blendingRangePairs = int(ranges / 8);
    extra.Take(ranges);
    const size_t nameStart = extra.Pos();
    const uint8_t nameLength = extra.U8();
    const uint8_t* name = extra.Take(nameLength);
    layer.pascalName.assign(name, name + nameLength);
    // Padding counts the length byte: a 2-byte name takes 3 bytes and gets one zero, a 3-byte name
    // fills 4 and gets none.
    extra.Zeros((4 - (extra.Pos() - nameStart) % 4) % 4);
    layer.pascalNameBytes = extra.Pos() - nameStart;
    while (extra.Left() > 0) {
        Check(extra.Text(4) == "8BIM", "layer block signature");
        const std::string key = extra.Text(4);
        const uint32_t length = extra.U32();
        // Blocks with other keys are skipped by this step too; only their key is recorded.
        CCursor data = extra.Sub(length);
        layer.blockKeys.push_back(key);
        if (key == "luni") {
            layer.unicodeBlockLength = length;
            const uint32_t n = data.U32();
            for (uint32_t i = 0; i < n; ++i) layer.unicodeName.push_back(char16_t(data.U16()));
            // Whatever follows the counted characters inside the block has to be zero.
            data.Zeros(data.Left());
        } else if (key == "lyid") {
            layer.layerId = data.I32();
        }
    }
}

// Serves both the plain layer info and the Lr16 block, which hold the same structure. Trailing
// padding is left to the caller.
void ReadLayerInfoBody(CCursor& in, SFile& file, bool psb)
{
    const int16_t count = in.I16();
    Check(count >= 0, "negative layer count");
    for (int i = 0; i < count; ++i) {
        SLayer layer;
        layer.rect = {in.I32(), in.I32(), in.I32(), in.I32()};
        const uint16_t channels = in.U16();
        for (uint16_t c = 0; c < channels; ++c) {
            SChannel channel;
            channel.id = in.I16();
            channel.length = in.Unsigned(LengthSize(psb));
            layer.channels.push_back(channel);
        }
        Check(in.Text(4) == "8BIM", "blend mode signature");
        layer.blendMode = in.Text(4);
        layer.opacity = in.U8();
        in.U8(); // clipping
        layer.flags = in.U8();
        in.Zeros(1);
        const uint32_t extraLength = in.U32();
        ReadLayerExtra(in.Sub(extraLength), layer);
        file.layers.push_back(std::move(layer));
    }
    // The channel data of all layers follows the last record, in the order of the records, hence a
    // second pass.
    for (SLayer& layer : file.layers) {
        for (SChannel& channel : layer.channels) {
            // The recorded length includes the 2-byte compression code read next.
            CCursor data = in.Sub(channel.length);
            channel.compression = data.U16();
            // Channel -2 holds the layer mask, which has a rectangle of its own and so may differ
            // in size from the layer.
            const int32_t height = channel.id == -2 && layer.hasMask ? layer.maskRect.bottom - layer.maskRect.top
                                                                     : layer.Height();
            const int32_t width = channel.id == -2 && layer.hasMask ? layer.maskRect.right - layer.maskRect.left
                                                                    : layer.Width();
            channel.samples =
                ReadChannels(data, channel.compression, 1, width, height, file.depth, psb).front();
            Check(data.Left() == 0, "channel data longer than its samples");
        }
    }
}

void ReadLayerAndMask(CCursor section, SFile& file, bool psb)
{
    file.layerInfoLength = section.Unsigned(LengthSize(psb));
    Check(file.layerInfoLength % 2 == 0, "layer info length is odd");
    {
        CCursor info = section.Sub(file.layerInfoLength);
        // An empty layer info has not even a layer count, so there is nothing to parse.
        if (info.Left()) {
            ReadLayerInfoBody(info, file, psb);
            // The length is even, so one filler byte may follow channel data of odd size; more
            // would mean a wrong length.
            Check(info.Left() <= 1, "stray bytes after the layer channels");
            info.Zeros(info.Left());
        }
    }
    const uint32_t globalMask = section.U32();
    section.Take(globalMask);
    while (section.Left() > 0) {
        const size_t blockStart = section.Pos();
        Check(section.Text(4) == "8BIM", "global block signature");
        const std::string key = section.Text(4);
        // In a PSB these keys carry a 64-bit length, while the remaining ones keep 32 bits.
        // Reading the wrong width would misplace everything after it.
        const bool wide = psb && (key == "LMsk" || key == "Lr16" || key == "Lr32" || key == "Layr" ||
                                  key == "Mt16" || key == "Mt32" || key == "Mtrn" || key == "Alph" ||
                                  key == "FMsk" || key == "lnk2" || key == "FEid" || key == "FXid" || key == "PxSD");
        SGlobalBlock block{key, section.Unsigned(wide ? 8 : 4), wide ? 8u : 4u};
        CCursor data = section.Sub(block.length);
        if (key == "Lr16") {
            file.layersInLr16 = true;
            ReadLayerInfoBody(data, file, psb);
            Check(data.Left() <= 1, "stray bytes after the Lr16 layer channels");
            data.Zeros(data.Left());
        }
        file.globalBlocks.push_back(block);
        // Global blocks are padded to a multiple of 4 bytes.
        section.Zeros((4 - (section.Pos() - blockStart) % 4) % 4);
    }
}

} // namespace

// Fills file as it goes, so after a failure it holds whatever was read before. Layers, resources
// and blocks are appended, so pass a fresh SFile for each read.
bool ReadPsd(const std::filesystem::path& path, SFile& file, std::string& error)
{
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        error = "cannot open " + path.string();
        return false;
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    try {
        CCursor in(bytes, 0, bytes.size());
        Check(in.Text(4) == "8BPS", "signature");
        file.version = in.U16();
        Check(file.version == 1 || file.version == 2, "version");
        const bool psb = file.version == 2;
        in.Zeros(6);
        file.channelCount = in.U16();
        // Height comes before width in the header.
        file.height = in.I32();
        file.width = in.I32();
        file.depth = in.U16();
        file.colourMode = in.U16();
        Check(file.depth == 8 || file.depth == 16, "depth");
        in.Take(in.U32()); // colour mode data

        CCursor resources = in.Sub(in.U32());
        while (resources.Left() > 0) {
            Check(resources.Text(4) == "8BIM", "resource signature");
            const uint16_t id = resources.U16();
            const uint8_t nameLength = resources.U8();
            resources.Take(nameLength);
            // The length byte and the name together take an even size: an empty name gets one zero
            // byte, a 3-byte name none.
            resources.Zeros((nameLength + 1) % 2);
            const uint32_t size = resources.U32();
            const uint8_t* data = resources.Take(size);
            file.resources.emplace_back(id, std::vector<uint8_t>(data, data + size));
            resources.Zeros(size % 2);
        }

        ReadLayerAndMask(in.Sub(in.Unsigned(LengthSize(psb))), file, psb);

        file.mergedCompression = in.U16();
        // The merged image has no length field; its extent follows from the header's size, depth
        // and channel count, and it must end exactly at the end of the file.
        file.merged = ReadChannels(in, file.mergedCompression, file.channelCount, file.width, file.height,
                                   file.depth, psb);
        Check(in.Left() == 0, "bytes after the merged image");
    } catch (const SFailure& failure) {
        error = failure.what();
        return false;
    }
    return true;
}

} // namespace PsdTest
