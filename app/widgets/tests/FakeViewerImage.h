// A small image of one level for the viewer's tests: kind-2 tiles of one colour each, made when
// first loaded. Tiles count as in memory once loaded; the test may drop them from memory again.
#pragma once

#include "app/widgets/BitmapViewerImage.h"

#include "engine/imagestore/TileAccess.h"
#include "engine/imagestore/TileMemoryManager.h"

#include <QColor>

#include <vector>

// Level geometry, tile memory and load counts live here and each level made by CreateLevel refers
// back to them. Levels of one image therefore share what is loaded, and the image must outlive
// them.
class CFakeViewerImage final : public IViewerImage {
public:
    // tileSize must be above zero. The divisions round up so that a partial tile at the edge
    // counts: width 100 with tiles of 64 gives (100 + 63) / 64 = 2 across. The tile count is asked
    // for once these fields are set, and sizes both per-tile vectors.
    CFakeViewerImage(int32_t width, int32_t height, int32_t tileSize) : m_width(width), m_height(height)
    {
        m_level.tileWidth = m_level.tileHeight = tileSize;
        m_level.width = width;
        m_level.height = height;
        m_level.tilesAcross = (width + tileSize - 1) / tileSize;
        m_level.tilesDown = (height + tileSize - 1) / tileSize;
        m_level.endTile = m_level.GetTileCount();
        loads.assign(size_t(m_level.endTile), 0);
        m_memory.resize(size_t(m_level.endTile));
    }

    // The colour of a tile: differs between neighbours.
    static QColor TileColour(int32_t index)
    {
        // Each channel stays within 40 to 239: tile 0 is (40, 40, 40), tile 1 is (93, 137, 69).
        // The colours repeat after 200 tiles.
        return QColor((index * 53) % 200 + 40, (index * 97) % 200 + 40, (index * 29) % 200 + 40);
    }
    int32_t TileIndexAtDisplay(int x, int y) const // at zoom 1
    {
        // Display rows count from the top, level rows from the bottom: with height 100, y = 0
        // becomes row 99.
        return m_level.GetTileIndexAt(Vantor::CIntPoint(x, m_height - 1 - y));
    }
    // Pixel pointers in tile records handed out earlier become invalid. The load counts stay, so a
    // tile loaded again afterwards counts 2.
    void DropFromMemory() { m_memory.assign(m_memory.size(), {}); }

    Vantor::CIntPoint GetSize() const override { return {m_width, m_height}; }
    int32_t GetLevelForScale(double) const override { return 0; }
    Vantor::CIntPoint GetLevelSize(int32_t level) const override
    {
        return level == 0 ? Vantor::CIntPoint(m_width, m_height) : Vantor::CIntPoint();
    }
    std::unique_ptr<IViewerLevel> CreateLevel(int32_t level) override;

    std::vector<int> loads; // per tile

private:
    friend class CFakeViewerLevel;
    int32_t m_width, m_height;
    Vantor::CBitmapLevel m_level;
    std::vector<std::vector<uint8_t>> m_memory; // per tile; empty while not in memory
};

class CFakeViewerLevel final : public IViewerLevel {
public:
    explicit CFakeViewerLevel(CFakeViewerImage& image) : m_image(image) {}
    const Vantor::CBitmapLevel& GetLevel() const override { return m_image.m_level; }
    // The result points to this level's one record, which the next successful call overwrites.
    // Without load, a tile that is not in memory gives null and leaves its count alone.
    const Vantor::CTileAccess* LockTileAt(Vantor::CIntPoint point, bool load) override
    {
        const Vantor::CBitmapLevel& level = m_image.m_level;
        // An edge tile can reach past the image: with width 100 and tiles of 64, x = 110 still
        // lies in the second column.
        if (point.x >= level.width || point.y >= level.height) return nullptr;
        const int32_t index = level.GetTileIndexAt(point);
        if (index == Vantor::kNoTile) return nullptr;
        std::vector<uint8_t>& memory = m_image.m_memory[size_t(index)];
        if (memory.empty()) {
            if (!load) return nullptr;
            ++m_image.loads[size_t(index)];
            const QColor colour = CFakeViewerImage::TileColour(index);
            // Edge tiles get a full-size buffer too, so rowLength is tileWidth for each tile.
            memory.resize(size_t(level.tileWidth) * size_t(level.tileHeight) * 4);
            for (size_t i = 0; i < memory.size(); i += 4) {
                memory[i] = uint8_t(colour.blue());
                memory[i + 1] = uint8_t(colour.green());
                memory[i + 2] = uint8_t(colour.red());
                memory[i + 3] = 255;
            }
        }
        Vantor::CIntPoint topLeft, bottomRight;
        level.GetTileBoundsOf(index, topLeft, bottomRight);
        m_tile.Clear();
        m_tile.kind = Vantor::kPixelRGBA8;
        m_tile.bytesPerPixel = 4;
        m_tile.rowLength = level.tileWidth;
        m_tile.left = topLeft.x;
        m_tile.top = topLeft.y;
        m_tile.right = bottomRight.x;
        m_tile.bottom = bottomRight.y;
        m_tile.width = bottomRight.x - topLeft.x;
        m_tile.height = bottomRight.y - topLeft.y;
        m_tile.index = index;
        m_tile.data = memory.data();
        return &m_tile;
    }

private:
    CFakeViewerImage& m_image;
    Vantor::CTileAccess m_tile;
};

inline std::unique_ptr<IViewerLevel> CFakeViewerImage::CreateLevel(int32_t level)
{
    if (level != 0) return nullptr;
    return std::make_unique<CFakeViewerLevel>(*this);
}
