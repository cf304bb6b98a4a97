/*
 * Fixes the grid once, with at least one column and row even for an area smaller than a block.
 */
#include "engine/render/colour/BlockScanner.h"

#include <algorithm>

namespace Vantor {

CBlockScanner::CBlockScanner(uint32_t width, uint32_t height, uint32_t blockSize, uint32_t maxColumns,
                             uint32_t maxRows)
    : m_width(width), m_height(height)
{
    blockSize = std::max(blockSize, 1u);
    m_columns = std::clamp(width / blockSize, 1u, std::max(maxColumns, 1u));
    m_rows = std::clamp(height / blockSize, 1u, std::max(maxRows, 1u));
    m_blocks = m_columns * m_rows;
    // A width of 100 in blocks of 16 gives 6 columns of 115 / 6 = 19 pixels; the last spans 95 to
    // 100.
    m_blockWidth = (width + blockSize - 1) / m_columns;
    m_blockHeight = (height + blockSize - 1) / m_rows;
}

} // namespace Vantor
