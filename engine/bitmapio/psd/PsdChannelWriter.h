// The channel data of layered PSD/PSB files: one channel of a picture as rows from the top, each
// row plain (16-bit samples big-endian), PackBits coded (8-bit only) or, with zip and prediction,
// delta coded and fed to one zlib stream per channel.
//
// CPsdRowReader reads the rows of level 0 of a bitmap through a view of a few cached tiles,
// converted to one pixel kind, so that a channel far larger than memory is written a row at a
// time. CPsdChannelWriter compresses and writes the rows of one channel; the PackBits byte counts
// of its rows stay with it for the caller's table.
#pragma once

#include "engine/foundation/RefCount.h"
#include "engine/imagestore/PixelKind.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

typedef struct z_stream_s z_stream;

namespace Vantor {
class CMultiResolutionBitmap;
class CMultiResolutionBitmapView;
class IProgressNotifier;
} // namespace Vantor

namespace Vantor::BitmapIOInternal {

class CPsdStream;

// Channel ids of layer records and the merged image.
inline constexpr int16_t kPsdChannelRed = 0; // the grey of a grey file
inline constexpr int16_t kPsdChannelGreen = 1;
inline constexpr int16_t kPsdChannelBlue = 2;
inline constexpr int16_t kPsdChannelTransparency = -1;
inline constexpr int16_t kPsdChannelUserMask = -2; // carries the alpha

// The byte offset of a channel's sample in a pixel of the kind (the user mask and transparency
// read the alpha); -1 for a channel the kind does not have.
int32_t GetPsdComponentOffset(PixelKind kind, int16_t channel);

class CPsdRowReader {
public:
    // Rows of level 0 of the bitmap in the kind; invalid when no converter joins the two kinds.
    CPsdRowReader(CMultiResolutionBitmap& bitmap, PixelKind kind);
    ~CPsdRowReader();
    CPsdRowReader(const CPsdRowReader&) = delete;
    CPsdRowReader& operator=(const CPsdRowReader&) = delete;

    bool IsValid() const { return m_view && (m_converter || m_sameKind); }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    PixelKind GetKind() const { return m_kind; }
    // Row y of the bitmap (row 0 at the bottom), valid until the next call.
    const uint8_t* ReadRow(int32_t y);

private:
    CSmartPtr<CMultiResolutionBitmapView> m_view;
    PixelKind m_kind;
    PixelConverter m_converter = nullptr;
    bool m_sameKind = false;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_sourceBytes = 0;
    int32_t m_targetBytes = 0;
    std::vector<uint8_t> m_row;
};

class CPsdChannelWriter {
public:
    // Rows of width samples of one (8-bit) or two (16-bit) bytes, in the stream's compression.
    CPsdChannelWriter(CPsdStream& stream, int32_t width, bool sixteenBits);
    ~CPsdChannelWriter();
    CPsdChannelWriter(const CPsdChannelWriter&) = delete;
    CPsdChannelWriter& operator=(const CPsdChannelWriter&) = delete;

    // The samples of the next row in native order (uint8_t or uint16_t), filled by the caller.
    uint8_t* GetSamples8() { return reinterpret_cast<uint8_t*>(m_samples.data()); }
    uint16_t* GetSamples16() { return m_samples.data(); }
    // Compresses and writes the samples (which it uses as scratch).
    bool WriteRow();
    // Ends the channel: the zlib stream is finished and written out.
    bool Finish();
    // The byte count of each PackBits row written.
    const std::vector<uint32_t>& GetRowCounts() const { return m_rowCounts; }

private:
    bool OpenZip();
    bool DeflateSome(int flush);
    void ToBigEndian();

    CPsdStream& m_stream;
    int32_t m_width;
    bool m_sixteenBits;
    std::vector<uint16_t> m_samples; // 8-bit rows use its bytes
    size_t m_rowBytes;
    std::vector<uint8_t> m_packed;
    std::vector<uint32_t> m_rowCounts;
    std::unique_ptr<z_stream> m_zip;
    bool m_zipOpen = false;
    std::vector<uint8_t> m_zipOutput;
};

// The data of one layer channel: the compression code, for PackBits a table of the byte counts of
// all rows (16-bit in PSD, 32-bit in PSB), then the rows from the top. The reader delivers the
// stream's pixel kind; the channel is the component at its offset. Progress per row. The data's
// length (code, table and rows) goes to dataLength.
bool WritePsdChannels(CPsdStream& stream, CPsdRowReader& reader, int16_t channel, IProgressNotifier* progress,
                      uint64_t& dataLength);
// The transparency channel: the reader delivers the bitmap's own kind; a pixel whose alpha is not
// 0 becomes the largest sample (255 or 65535), else 0.
bool WritePsdTransparencyChannel(CPsdStream& stream, CPsdRowReader& reader, IProgressNotifier* progress,
                                 uint64_t& dataLength);

// Fills the writer's samples with the channel of one row (row bytes in the reader's kind): the
// component at the offset, or with transparency the opaque test of it.
void ExtractPsdSamples(const uint8_t* row, PixelKind kind, int32_t offset, bool transparency,
                       CPsdChannelWriter& writer, int32_t width, bool sixteenBits);

// Back-fills a PackBits table reserved at the position: one entry per row, 16-bit in PSD (a count
// above 65535 is refused) and 32-bit in PSB.
bool WritePsdRowCountTable(CPsdStream& stream, int64_t position, std::span<const uint32_t> counts);

// Writes the rows of the reader from the top through the writer (no code, no table); a null
// reader writes white rows. Progress per row.
bool WritePsdChannelRows(CPsdRowReader* reader, int32_t offset, bool transparency, int32_t width, int32_t height,
                         bool sixteenBits, CPsdChannelWriter& writer, IProgressNotifier* progress);

} // namespace Vantor::BitmapIOInternal
