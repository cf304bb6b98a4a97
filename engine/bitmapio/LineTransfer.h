// CLineTransfer: moves image file lines into and out of a tiled bitmap, for the image file
// libraries that read and write a line of pixels at a time in the file's own layout.
//
// The transfer covers an area of a level-0 view (origin and size). Reading converts one file line
// (or a run of its columns) into the area's bitmap row: file row n goes to row n of the area when
// the format is bottom-up, else to row height - 1 - n (bitmap rows count from the bottom). While
// lines arrive, each finished row of tiles is folded into the pyramid at once, and the last line
// of the file folds what is left, so a full load leaves the whole pyramid complete. Writing
// produces a run of one file line from a bitmap row, the row number taken as it is.
//
// Each call checks its arguments (a layout that cannot be read or written, a bitmap of another
// kind than the layout reads, columns, rows or a buffer outside their bounds) and returns false
// with the reason in the error object instead of touching any pixel. The tile memory manager's
// exceptions pass through. One thread uses a transfer at a time.
#pragma once

#include "engine/bitmapio/LineLayout.h"
#include "engine/foundation/RefCount.h"
#include "engine/foundation/geometry/GeometryPoint.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Vantor {
class CError;
class IProgressNotifier;
} // namespace Vantor

namespace Vantor::BitmapIOInternal {

class CLineTransfer {
public:
    using CPalette = uint8_t[256][4]; // blue, green, red, unused

    // The view must be on level 0; it is held. passes: how many times each row is handed over.
    CLineTransfer(CMultiResolutionBitmapView* view, CError* error, CIntPoint origin, CIntPoint size,
                  int32_t passes = 1);

    // Converts columns [firstColumn, endColumn) of file row `row`; the line holds them from its
    // first byte on.
    bool ReadLines(const CLineFormat& format, std::span<const uint8_t> line, int32_t row, int32_t firstColumn,
                   int32_t endColumn);
    // Writes columns [firstColumn, endColumn) of bitmap row `row` into the buffer from its first
    // byte on, bringing other pixel kinds to the layout's kind first.
    bool WriteLines(const CLineFormat& format, std::span<uint8_t> buffer, int32_t row, int32_t firstColumn,
                    int32_t endColumn);

    // The colour table of palette lines; all zero until the reader fills it.
    CPalette& GetPalette() { return m_palette; }
    CMultiResolutionBitmapView* GetView() const { return m_view; }
    CError* GetError() const { return m_error; }
    CIntPoint GetOrigin() const { return {m_originX, m_originY}; }
    CIntPoint GetSize() const { return {m_width, m_height}; }
    int32_t GetPasses() const { return m_passes; }

    // Book-keeping of the libraries' callbacks.
    uint32_t rowsDone = 0;
    IProgressNotifier* progress = nullptr;
    int32_t failure = 0; // the message number a callback recorded on catching an exception

private:
    // The area's columns [first, end) in the view, or false with an error.
    bool CheckColumns(const CLineFormat& format, size_t bytes, int32_t firstColumn, int32_t endColumn);
    bool CheckRow(int32_t y);
    bool Refuse(int32_t message);
    // Folds the tiles [first, end) of level 0 into the pyramid.
    void FoldTiles(int32_t first, int32_t end);

    CPalette m_palette = {};
    CSmartPtr<CMultiResolutionBitmapView> m_view;
    CError* m_error;
    int32_t m_originX, m_originY;
    int32_t m_width, m_height;
    int32_t m_pendingFirstTile = 0, m_pendingEndTile = 0;
    int32_t m_passes;
    std::vector<uint8_t> m_converted; // one tile row of pixels brought to the layout's kind
};

} // namespace Vantor::BitmapIOInternal
