// IDrawingSurface: where the drawing of tiled bitmaps (BitmapDrawing.h) puts its pixels. The engine
// hands it rows of grey bytes or of blue, green, red, x pixels; the desktop fills it in with its
// painter, tests with a recorder.
//
// Rows are bottom-up: the first row in memory is the lowest line of the picture. The fourth byte
// of a B,G,R,x pixel is never shown: every pixel drawn is opaque. The rows are only valid during
// the call that hands them over.
#pragma once

#include "engine/foundation/geometry/IntRect.h"

#include <cstddef>
#include <cstdint>

namespace Vantor {

enum class ESurfaceRowFormat {
    Grey8, // one grey byte a pixel
    Bgrx8, // blue, green, red, x: four bytes a pixel
};

struct SSurfaceRows {
    ESurfaceRowFormat format = ESurfaceRowFormat::Bgrx8;
    const uint8_t* bits = nullptr; // the lowest line's row first
    int32_t width = 0;             // pixels a row
    int32_t height = 0;            // rows
    ptrdiff_t rowBytes = 0;        // from one row to the next
};

class IDrawingSurface {
public:
    // The area that needs drawing, in the surface's coordinates (y downward).
    virtual CIntRect GetClipBox() const = 0;
    // Draws the source rectangle of the rows (x to the right, y counted in rows from the first one
    // in memory) stretched into the destination rectangle (surface coordinates, y downward): the
    // source's first row lands along the destination's bottom edge, its last along the top edge.
    virtual void DrawRows(const SSurfaceRows& rows, const CIntRect& source, const CIntRect& destination) = 0;

protected:
    ~IDrawingSurface() = default;
};

} // namespace Vantor
