/*
 * Turns one channel of a bitmap into the bytes of a PSD or PSB channel, a row at a time. The
 * reader fills its row buffer, ExtractPsdSamples picks one component out of it into the writer's
 * sample buffer, and WriteRow codes that and sends it to the stream. The stream's compression
 * setting steers the writer and the layer code alike, so it has to stay the same from the first
 * row to Finish. Finish must follow the last row, as zip output may wait in a buffer until then.
 * PackBits counts are known only after coding, so their table is reserved first and filled
 * afterwards.
 */
#include "engine/bitmapio/psd/PsdChannelWriter.h"

#include "engine/bitmapio/psd/PackBits.h"
#include "engine/bitmapio/psd/PsdStream.h"
#include "engine/foundation/Error.h"
#include "engine/foundation/ProgressInterfaces.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace Vantor::BitmapIOInternal {

namespace {

constexpr int32_t kCachedTiles = 4;
constexpr size_t kZipOutputSize = 655360;
constexpr int kZipLevel = 6;

} // namespace

int32_t GetPsdComponentOffset(PixelKind kind, int16_t channel)
{
    const bool alpha = channel == kPsdChannelUserMask || channel == kPsdChannelTransparency;
    switch (kind) {
    case kPixelGrey8:
        return alpha ? 1 : channel == kPsdChannelRed ? 0 : -1;
    case kPixelGrey16:
        return alpha ? 2 : channel == kPsdChannelRed ? 0 : -1;
    case kPixelRGBA8:
        if (alpha) return 3;
        // Blue comes first in the pixel: red (0) gives 2, green (1) gives 1 and blue (2) gives 0.
        return channel >= 0 && channel <= 2 ? 2 - channel : -1;
    case kPixelRGBA16:
        if (alpha) return 6;
        return channel >= 0 && channel <= 2 ? 4 - 2 * channel : -1;
    default:
        return -1;
    }
}

// ---- CPsdRowReader ----

CPsdRowReader::CPsdRowReader(CMultiResolutionBitmap& bitmap, PixelKind kind) : m_kind(kind)
{
    m_view = bitmap.CreateView(0, kCachedTiles, 0);
    if (!m_view) return;
    m_width = m_view->GetWidth();
    m_height = m_view->GetHeight();
    m_sameKind = bitmap.GetPixelKind() == kind;
    m_converter = m_sameKind ? nullptr : GetPixelConverter(bitmap.GetPixelKind(), kind);
    m_sourceBytes = GetBytesPerPixel(bitmap.GetPixelKind());
    m_targetBytes = GetBytesPerPixel(kind);
    m_row.resize(size_t(m_width) * size_t(m_targetBytes));
}

CPsdRowReader::~CPsdRowReader() = default;

const uint8_t* CPsdRowReader::ReadRow(int32_t y)
{
    uint8_t* out = m_row.data();
    int32_t x = 0;
    while (x < m_width) {
        CTileNode* tile = m_view->LockTileAt(CIntPoint(x, y));
        // A tile ending at or before x would leave x where it is, and the loop would never end.
        if (!tile || tile->right <= x) {
            // Outside the tile grid: nothing to read, so the rest of the row stays void.
            for (; x < m_width; ++x) SetVoidPixel(out + size_t(x) * size_t(m_targetBytes), m_kind);
            break;
        }
        // A tile may reach past the picture: at a width of 1000 a tile ending at 1024 is read up
        // to 1000 only, which keeps the copy inside the row buffer.
        const int32_t end = tile->right < m_width ? tile->right : m_width;
        const uint8_t* source = tile->GetPixelAddressUnchecked(CIntPoint(x, y));
        uint8_t* target = out + size_t(x) * size_t(m_targetBytes);
        if (m_sameKind) {
            std::memcpy(target, source, size_t(end - x) * size_t(m_targetBytes));
        } else {
            for (int32_t i = x; i < end; ++i, source += m_sourceBytes, target += m_targetBytes)
                m_converter(source, target);
        }
        x = end;
    }
    return out;
}

// ---- CPsdChannelWriter ----

CPsdChannelWriter::CPsdChannelWriter(CPsdStream& stream, int32_t width, bool sixteenBits)
    : m_stream(stream), m_width(width), m_sixteenBits(sixteenBits),
      m_samples(size_t(width)), m_rowBytes(size_t(width) * (sixteenBits ? 2 : 1))
{
}

CPsdChannelWriter::~CPsdChannelWriter()
{
    if (m_zipOpen) deflateEnd(m_zip.get());
}

void CPsdChannelWriter::ToBigEndian()
{
    if (!m_sixteenBits) return;
    uint16_t* samples = GetSamples16();
    uint8_t* bytes = GetSamples8();
    for (int32_t x = 0; x < m_width; ++x) {
        // The sample is read whole before its own two bytes are overwritten, so the buffer can be
        // converted in place on any byte order: 0x1234 becomes 0x12, 0x34.
        const uint16_t v = samples[x];
        bytes[2 * x] = uint8_t(v >> 8);
        bytes[2 * x + 1] = uint8_t(v);
    }
}

// Runs deflate until the row is taken or, with Z_FINISH, the stream has ended, writing the output
// buffer only when it is full. A partly filled buffer is kept across calls, so many rows can share
// one write and Finish has to send the rest.
bool CPsdChannelWriter::DeflateSome(int flush)
{
    z_stream& z = *m_zip;
    for (;;) {
        const int result = deflate(&z, flush);
        if (result == Z_STREAM_ERROR) {
            AddUnexpectedError(m_stream.GetErrors(), "deflate");
            return false;
        }
        if (z.avail_out == 0) {
            if (!m_stream.WriteBytes(m_zipOutput.data(), m_zipOutput.size())) return false;
            z.next_out = m_zipOutput.data();
            z.avail_out = uInt(m_zipOutput.size());
        }
        // Never called again after the stream's end; without Z_FINISH, done once the row is taken.
        if (flush == Z_FINISH ? result == Z_STREAM_END : z.avail_in == 0) return true;
    }
}

bool CPsdChannelWriter::OpenZip()
{
    m_zip = std::make_unique<z_stream>();
    // Null allocator fields make deflateInit use zlib's own allocator.
    std::memset(m_zip.get(), 0, sizeof(z_stream));
    if (deflateInit(m_zip.get(), kZipLevel) != Z_OK) {
        AddUnexpectedError(m_stream.GetErrors(), "deflateInit");
        return false;
    }
    // Set only after deflateInit succeeded, so that the destructor ends no state that was never
    // set up.
    m_zipOpen = true;
    m_zipOutput.resize(kZipOutputSize);
    m_zip->next_out = m_zipOutput.data();
    m_zip->avail_out = uInt(m_zipOutput.size());
    return true;
}

bool CPsdChannelWriter::WriteRow()
{
    if (m_stream.Failed()) return false;
    switch (m_stream.compression) {
    case kPsdCompressionPackBits: {
        // PackBits codes bytes: only 8-bit channels are written this way.
        m_packed.clear();
        const size_t count = PackBitsEncode(std::span(GetSamples8(), m_rowBytes), m_packed);
        m_rowCounts.push_back(uint32_t(count));
        return m_stream.WriteBytes(m_packed);
    }
    case kPsdCompressionZipPrediction: {
        if (!m_zipOpen && !OpenZip()) return false;
        // Each sample minus its left neighbour, from the last back to the second.
        if (m_sixteenBits) {
            uint16_t* s = GetSamples16();
            // Going from right to left leaves each left neighbour unchanged until it has been
            // subtracted: 10 12 15 becomes 10 2 3. Differences wrap, so 7 5 becomes 7 65534.
            for (int32_t x = m_width - 1; x > 0; --x) s[x] = uint16_t(s[x] - s[x - 1]);
        } else {
            uint8_t* s = GetSamples8();
            for (int32_t x = m_width - 1; x > 0; --x) s[x] = uint8_t(s[x] - s[x - 1]);
        }
        ToBigEndian();
        m_zip->next_in = GetSamples8();
        m_zip->avail_in = uInt(m_rowBytes);
        // On success zlib has taken the whole row, so the caller may refill the sample buffer at
        // once.
        return DeflateSome(Z_NO_FLUSH);
    }
    default:
        ToBigEndian();
        return m_stream.WriteBytes(GetSamples8(), m_rowBytes);
    }
}

bool CPsdChannelWriter::Finish()
{
    if (m_stream.compression != kPsdCompressionZipPrediction) return !m_stream.Failed();
    // A channel without rows is still one (empty) zlib stream.
    if (!m_zipOpen && !OpenZip()) return false;
    m_zip->next_in = nullptr;
    m_zip->avail_in = 0;
    bool written = DeflateSome(Z_FINISH);
    // The buffer holds its size minus avail_out bytes; that is 0 when the stream ended just as
    // DeflateSome emptied a full buffer.
    if (written) written = m_stream.WriteBytes(m_zipOutput.data(), m_zipOutput.size() - m_zip->avail_out);
    deflateEnd(m_zip.get());
    // Keeps the destructor from ending the state twice. Another Finish would open and write a
    // second stream, so it is called once per channel.
    m_zipOpen = false;
    return written;
}

// ---- Channels ----

void ExtractPsdSamples(const uint8_t* row, PixelKind kind, int32_t offset, bool transparency,
                       CPsdChannelWriter& writer, int32_t width, bool sixteenBits)
{
    const size_t step = GetBytesPerPixel(kind);
    // A 16-bit alpha is tested on both bytes, since 0x0100 is not 0 although one of its bytes is.
    const bool wideSource = kind == kPixelGrey16 || kind == kPixelRGBA16;
    const uint8_t* p = row + offset;
    if (transparency) {
        if (sixteenBits) {
            uint16_t* out = writer.GetSamples16();
            for (int32_t x = 0; x < width; ++x, p += step)
                out[x] = (wideSource ? (p[0] | p[1]) : p[0]) ? 0xFFFF : 0;
        } else {
            uint8_t* out = writer.GetSamples8();
            for (int32_t x = 0; x < width; ++x, p += step) out[x] = (wideSource ? (p[0] | p[1]) : p[0]) ? 0xFF : 0;
        }
        return;
    }
    if (sixteenBits) {
        uint16_t* out = writer.GetSamples16();
        // Copies two bytes as they are, so the source kind must have 16-bit components here. With
        // memcpy, p does not have to be aligned.
        for (int32_t x = 0; x < width; ++x, p += step) std::memcpy(&out[x], p, 2);
    } else {
        uint8_t* out = writer.GetSamples8();
        for (int32_t x = 0; x < width; ++x, p += step) out[x] = *p;
    }
}

bool WritePsdChannelRows(CPsdRowReader* reader, int32_t offset, bool transparency, int32_t width, int32_t height,
                         bool sixteenBits, CPsdChannelWriter& writer, IProgressNotifier* progress)
{
    for (int32_t row = 0; row < height; ++row) {
        if (reader) {
            // The file starts with the top row while row 0 of the bitmap is the bottom one: with
            // 100 rows, the first one read is 99.
            ExtractPsdSamples(reader->ReadRow(height - 1 - row), reader->GetKind(), offset, transparency, writer,
                              width, sixteenBits);
        } else if (sixteenBits) {
            // Filled anew for each row because WriteRow may leave differences or swapped bytes in
            // the buffer.
            std::fill_n(writer.GetSamples16(), width, uint16_t(0xFFFF));
        } else {
            std::fill_n(writer.GetSamples8(), width, uint8_t(0xFF));
        }
        if (!writer.WriteRow()) return false;
        if (progress) progress->SetProgress(double(row + 1) / double(height));
    }
    return writer.Finish();
}

namespace {

bool WriteLayerChannel(CPsdStream& stream, CPsdRowReader& reader, int32_t offset, bool transparency,
                       IProgressNotifier* progress, uint64_t& dataLength)
{
    dataLength = 0;
    const int32_t width = reader.GetWidth();
    const int32_t height = reader.GetHeight();
    // Taken before the compression code so that the length includes it: 100 plain rows of 50 8-bit
    // samples give 2 + 5000 = 5002.
    const int64_t start = stream.Tell();
    if (start < 0 || !stream.WriteUInt16(stream.compression)) return false;
    const size_t entrySize = stream.psb ? 4 : 2;
    int64_t table = -1;
    if (stream.compression == kPsdCompressionPackBits) {
        table = stream.Tell();
        // Zeros hold the place of the table until the counts are known: 100 rows take 200 bytes in
        // PSD and 400 in PSB.
        if (table < 0 || !stream.WriteZeros(size_t(height) * entrySize)) return false;
    }
    CPsdChannelWriter writer(stream, width, stream.IsSixteenBits());
    if (!WritePsdChannelRows(&reader, offset, transparency, width, height, stream.IsSixteenBits(), writer, progress))
        return false;
    if (table >= 0 && !WritePsdRowCountTable(stream, table, writer.GetRowCounts())) return false;
    const int64_t end = stream.Tell();
    if (end < 0) return false;
    dataLength = uint64_t(end - start);
    return true;
}

} // namespace

bool WritePsdRowCountTable(CPsdStream& stream, int64_t position, std::span<const uint32_t> counts)
{
    const size_t entrySize = stream.psb ? 4 : 2;
    std::vector<uint8_t> bytes;
    bytes.reserve(counts.size() * entrySize);
    for (const uint32_t count : counts) {
        if (!stream.psb && count > 0xFFFF) {
            stream.GetErrors().AddError(kMessagePsdTooLarge);
            return false;
        }
        // High byte first: a count of 300 is stored as 01 2C in PSD and 00 00 01 2C in PSB.
        if (stream.psb) {
            bytes.push_back(uint8_t(count >> 24));
            bytes.push_back(uint8_t(count >> 16));
        }
        bytes.push_back(uint8_t(count >> 8));
        bytes.push_back(uint8_t(count));
    }
    return stream.WriteAt(position, bytes);
}

bool WritePsdChannels(CPsdStream& stream, CPsdRowReader& reader, int16_t channel, IProgressNotifier* progress,
                      uint64_t& dataLength)
{
    const int32_t offset = GetPsdComponentOffset(reader.GetKind(), channel);
    // Refused before anything is written, so no half channel is left in the stream; a grey kind
    // asked for green ends here.
    if (offset < 0) {
        dataLength = 0;
        AddUnexpectedError(stream.GetErrors(), "PSD channel");
        return false;
    }
    return WriteLayerChannel(stream, reader, offset, false, progress, dataLength);
}

bool WritePsdTransparencyChannel(CPsdStream& stream, CPsdRowReader& reader, IProgressNotifier* progress,
                                 uint64_t& dataLength)
{
    return WriteLayerChannel(stream, reader, GetPsdComponentOffset(reader.GetKind(), kPsdChannelTransparency), true,
                             progress, dataLength);
}

} // namespace Vantor::BitmapIOInternal
