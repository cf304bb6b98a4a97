// CBlockScanner: the grid of blocks over which the overlap of two images is measured. At most
// maxColumns x maxRows blocks of about blockSize pixels; the last column and row end at the
// area's edge. Scan visits the blocks row by row, columns increasing within a row.
#pragma once

#include <cstdint>

namespace Vantor {

class CBlockScanner {
public:
    // One block as Scan hands it over: its grid position and its pixel ranges [x0, x1) x [y0, y1)
    // relative to the scanned area.
    struct CScannerState {
        uint32_t column = 0;
        uint32_t row = 0;
        int32_t x0 = 0, x1 = 0;
        int32_t y0 = 0, y1 = 0;
    };

    // columns = width / blockSize within 1..maxColumns, block width (width + blockSize - 1) / columns;
    // rows likewise.
    CBlockScanner(uint32_t width, uint32_t height, uint32_t blockSize = 16, uint32_t maxColumns = 80,
                  uint32_t maxRows = 80);

    template <class F>
    void Scan(F&& functor) const
    {
        CScannerState state;
        for (state.row = 0; state.row < m_rows; ++state.row) {
            state.y0 = int32_t(state.row * m_blockHeight);
            state.y1 = state.row + 1 == m_rows ? int32_t(m_height) : int32_t((state.row + 1) * m_blockHeight);
            for (state.column = 0; state.column < m_columns; ++state.column) {
                state.x0 = int32_t(state.column * m_blockWidth);
                state.x1 = state.column + 1 == m_columns ? int32_t(m_width)
                                                          : int32_t((state.column + 1) * m_blockWidth);
                functor(const_cast<const CScannerState&>(state));
            }
        }
    }

    uint32_t GetWidth() const { return m_width; }
    uint32_t GetHeight() const { return m_height; }
    uint32_t GetColumns() const { return m_columns; }
    uint32_t GetRows() const { return m_rows; }
    uint32_t GetBlockCount() const { return m_blocks; }
    uint32_t GetBlockWidth() const { return m_blockWidth; }
    uint32_t GetBlockHeight() const { return m_blockHeight; }
    // The block's number in grid order.
    uint32_t GetBlockIndex(const CScannerState& state) const { return state.row * m_columns + state.column; }

private:
    uint32_t m_width;
    uint32_t m_height;
    uint32_t m_columns;
    uint32_t m_rows;
    uint32_t m_blocks;
    uint32_t m_blockWidth;
    uint32_t m_blockHeight;
};

} // namespace Vantor
