// CTileTraversalOrder: the order in which a whole-level pass visits the tiles of one level.
//
// Direction codes: 3 rows from the top, each from the left; 2 the exact reverse of 3; 0 columns
// from the right, each from the top; 1 the exact reverse of 0. Passes alternate their direction
// (CMultiResolutionBitmap::GetNextTraversalDirection) so that the tiles the previous pass left in
// memory come first. Positions run from 0 to GetCount(); outside that GetTile gives kNoTile.
#pragma once

#include "engine/imagestore/BitmapLevel.h"

#include <cstdint>

namespace Vantor {

class CTileTraversalOrder {
public:
    CTileTraversalOrder(int32_t direction, const CBitmapLevel& level)
        : m_direction(direction), m_columns(level.tilesAcross), m_rows(level.tilesDown), m_first(level.firstTile)
    {
    }

    int32_t GetDirection() const { return m_direction; }
    int32_t GetCount() const { return m_columns * m_rows; }

    // The number of the tile at position n.
    int32_t GetTile(int32_t n) const
    {
        if (n < 0 || n >= GetCount()) return kNoTile;
        int32_t r, c;
        switch (m_direction) {
        case 3: r = n / m_columns; c = n % m_columns; break;
        case 2: r = m_rows - 1 - n / m_columns; c = m_columns - 1 - n % m_columns; break;
        case 0: r = n % m_rows; c = m_columns - 1 - n / m_rows; break;
        case 1: r = m_rows - 1 - n % m_rows; c = n / m_rows; break;
        default: return kNoTile;
        }
        return m_first + r * m_columns + c;
    }

    // The current position: its tile, a step on, and whether the sequence has ended.
    int32_t GetTile() const { return GetTile(m_position); }
    void Next() { ++m_position; }
    bool IsAtEnd() const { return m_position >= GetCount(); }
    int32_t GetPosition() const { return m_position; }

private:
    int32_t m_direction;
    int32_t m_columns;
    int32_t m_rows;
    int32_t m_first;
    int32_t m_position = 0;
};

} // namespace Vantor
