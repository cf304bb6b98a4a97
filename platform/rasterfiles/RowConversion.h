// Conversions between the pixel forms of readers and writers and the rows of the callers.
//
// Loading: CLoadRows picks the rows a load hands over from the file's native form and the bits
// per pixel asked for, and converts each native row. Saving: CSaveRows is the row source of the
// writers over the caller's callback: it asks the caller for each row, brings it to the writer's
// encoded form and reduces colours to a palette by error diffusion where the save asks for one.
#pragma once

#include "platform/rasterfiles/RasterCodec.h"

#include <vector>

namespace Platform::RasterInternal {

class CLoadRows {
public:
    // kRasterSuccess, or kRasterBitsUnsupported for a depth that cannot be given.
    int32_t Prepare(const SDecodedHeader& header, int32_t bitsPerPixel, int32_t colourOrder);
    const SRasterRows& GetRows() const { return m_rows; }
    // Converts one native row into out (GetRows().bytesPerLine bytes).
    void Convert(const uint8_t* native, uint8_t* out);

private:
    enum class EOutput { Index, Bits, Grey16, GreyAlpha16, Grey8, GreyAlpha8, Colour, ColourAlpha };

    void Widen(const uint8_t* native); // native row to m_wide (RGBA, 16 bits a channel)

    SRasterRows m_rows;
    ENative m_native = ENative::RGB8;
    EOutput m_output = EOutput::Colour;
    uint8_t m_palette[256][4] = {};
    std::vector<uint16_t> m_wide;
};

class CSaveRows final : public CRowSource {
public:
    // kRasterSuccess, or kRasterInvalidParameter for a source or depth this cannot give.
    int32_t Prepare(const SRasterRows& source, const SRasterSaveOptions& options, const RasterSaveCallback& callback);
    const uint8_t* Row(int32_t y, int32_t& code) override;

private:
    void Reduce(uint8_t* indices);
    uint8_t Nearest(int32_t r, int32_t g, int32_t b) const;

    SRasterRows m_source;
    const RasterSaveCallback* m_callback = nullptr;
    std::vector<uint8_t> m_sourceRow;
    std::vector<uint8_t> m_out;
    std::vector<int32_t> m_rgb;       // the asked row as red, green, blue
    std::vector<int32_t> m_error[2];  // diffused error of this and the next row
    bool m_cube = false;              // the 256-entry palette: a 6x6x6 cube and greys
};

} // namespace Platform::RasterInternal
