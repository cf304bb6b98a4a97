// Quadrilateral extraction: the map and the target range are worked out once; the pixel loop is a
// template over the sampler (bicubic or nearest) and the store (a fixed-size copy for one kind, the
// kind converter otherwise), chosen before the first tile.
#include "engine/render/crop/QuadrilateralExtraction.h"

#include "engine/bitmapio/ImageNumber.h"
#include "engine/foundation/Error.h"
#include "engine/foundation/ProgressInterfaces.h"
#include "engine/foundation/geometry/LinearFunction.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Vantor {

namespace {

// Fills the target pixels inside the box of the target corners, looking each one up in the source
// through an affine map. ExtractQuadrilateral calls Extract, which fits the map, turns down pixel
// kinds it cannot handle, puts the clipped range into an SExtraction and chooses the sampler.
// FillWithStore then chooses the store, and FillRange does the tile and pixel loops. A false from
// the notifier goes back up the same chain, and ExtractQuadrilateral ensures the report holds an
// error.
constexpr int32_t kRowMajorDirection = 3;
constexpr int32_t kProgressReports = 200;

// Truncates toward zero into [low, high]; NaN gives low.
int32_t ClampTruncate(double v, int32_t low, int32_t high)
{
    // The negated test is also true for NaN. Both range tests must precede the cast, since
    // converting an out-of-range double to int32_t is undefined.
    if (!(v > double(low))) return low;
    if (v >= double(high)) return high;
    return int32_t(v);
}

// Where a stored pixel keeps its alpha: one byte, or two bytes of a 16-bit value (read bytewise, as
// tile memory need not be aligned for a 16-bit load at every pixel).
struct SAlphaPlace {
    int32_t offset = 0;
    bool wide = false;

    static SAlphaPlace Of(PixelKind kind)
    {
        switch (kind) {
        case kPixelGrey8: return {1, false};
        case kPixelRGBA8: return {3, false};
        case kPixelGrey16: return {2, true};
        default: return {6, true};
        }
    }
    bool IsVoid(const uint8_t* pixel) const
    {
        // Both bytes must be zero, so byte order does not matter: 0x0100 has one zero byte but is
        // not void.
        return wide ? (pixel[offset] | pixel[offset + 1]) == 0 : pixel[offset] == 0;
    }
};

// The source pixel for a position inside the source, in the source's kind, or null.
struct SBicubicSampler {
    CMultiResolutionBitmapView& view;
    PixelConverter fromWorking;
    float working[4];
    // Each call overwrites this buffer, so the returned pointer must be used before the next
    // sample; FillRange stores it at once.
    uint8_t pixel[8];

    const uint8_t* operator()(double sx, double sy)
    {
        view.SampleBicubic(sx, sy, working);
        fromWorking(working, pixel);
        return pixel;
    }
};

struct SNearestSampler {
    CMultiResolutionBitmapView& view;

    const uint8_t* operator()(double sx, double sy)
    {
        // FillRange passes only positions from 0 to below the source size, so truncation acts as
        // floor (12.9 gives 12) and the index stays inside.
        return view.GetPixelAddressFast(CIntPoint(int32_t(sx), int32_t(sy)));
    }
};

// Valid only when source and target kinds are equal, as the bytes are copied unchanged.
template <size_t Bytes>
struct SCopyStore {
    void operator()(const uint8_t* pixel, uint8_t* target) const { std::memcpy(target, pixel, Bytes); }
};

struct SConvertStore {
    PixelConverter convert;
    void operator()(const uint8_t* pixel, uint8_t* target) const { convert(pixel, target); }
};

// The target pixels [x0, x1) x [y0, y1) and the map from a target pixel to its source position.
struct SExtraction {
    CMultiResolutionBitmap& target;
    SAffineCoefficients map;
    double sourceWidth, sourceHeight;
    SAlphaPlace alpha;
    int32_t x0, x1, y0, y1;
    int32_t interval; // rows between progress reports
    IProgressNotifier* progress;
};

// Fills the range tile by tile; false when the notifier answered stop.
template <typename Sampler, typename Store>
bool FillRange(const SExtraction& e, Sampler& sample, const Store& store)
{
    const CBitmapLevel& level = e.target.GetLevel(0);
    const int32_t bpp = e.target.GetBytesPerPixel();
    // Multiplied as doubles because a range of 50000 x 50000 pixels exceeds int32_t.
    const double total = double(e.x1 - e.x0) * double(e.y1 - e.y0);
    const SAffineCoefficients& m = e.map;
    double done = 0;
    CTileAccess tile;
    // The range end is exclusive, hence the - 1: with tiles 256 high, rows 100 to 512 touch tile
    // rows 0 and 1, and row 2 is not locked. The range must not be empty here.
    for (int32_t row = e.y0 / level.tileHeight; row <= (e.y1 - 1) / level.tileHeight; ++row) {
        for (int32_t column = e.x0 / level.tileWidth; column <= (e.x1 - 1) / level.tileWidth; ++column) {
            e.target.LockTile(level.GetTileIndex(row, column), tile, true);
            // Pixels of a skipped tile are not added to done, so progress can end below 1 in this
            // loop.
            if (!tile.data) continue;
            const int32_t xa = std::max(e.x0, tile.left), xb = std::min(e.x1, tile.right);
            const int32_t ya = std::max(e.y0, tile.top), yb = std::min(e.y1, tile.bottom);
            bool written = false;
            for (int32_t y = ya; y < yb; ++y) {
                uint8_t* target = tile.GetPixelAddressUnchecked(CIntPoint(xa, y));
                const double rowX = m.b * y + m.c, rowY = m.e * y + m.f;
                for (int32_t x = xa; x < xb; ++x, target += bpp) {
                    const double sx = m.a * x + rowX, sy = m.d * x + rowY;
                    // Written as a negation so that a NaN position is skipped too.
                    if (!(sx >= 0 && sx < e.sourceWidth && sy >= 0 && sy < e.sourceHeight)) continue;
                    const uint8_t* pixel = sample(sx, sy);
                    if (!pixel || e.alpha.IsVoid(pixel)) continue;
                    store(pixel, target);
                    written = true;
                }
                // Marked row by row, so rows written before a stop are already flagged as modified
                // when the function returns early.
                if (written) tile.MarkDirty();
                done += xb - xa;
                if (e.progress && y % e.interval == 0 && !e.progress->SetProgress(done / total)) return false;
            }
            // Runs once per tile after its last row, and only if some pixel changed.
            if (written && e.target.KeepsPyramid()) e.target.PropagateTile(0, tile.slot, nullptr);
        }
    }
    return true;
}

template <typename Sampler>
bool FillWithStore(const SExtraction& e, Sampler& sample, PixelKind sourceKind)
{
    const PixelKind targetKind = e.target.GetPixelKind();
    // Extract has already checked that this converter exists.
    if (sourceKind != targetKind) return FillRange(e, sample, SConvertStore{GetPixelConverter(sourceKind, targetKind)});
    // Only the size matters for a plain copy, so different kinds of 4 bytes share one instance.
    switch (GetBytesPerPixel(targetKind)) {
    case 2: return FillRange(e, sample, SCopyStore<2>{});
    case 4: return FillRange(e, sample, SCopyStore<4>{});
    default: return FillRange(e, sample, SCopyStore<8>{});
    }
}

bool Extract(CError& report, IProgressNotifier* progress, CMultiResolutionBitmapView& targetView,
             CMultiResolutionBitmapView& source, const CQuadrilateral& t, const CQuadrilateral& s, bool bicubic)
{
    CLinearFunction map;
    // Fitted from target to source, so every visited target pixel gets its own lookup. Three
    // corner pairs fix the six coefficients; the target's top-right corner only widens the box
    // below, and the source's is not used.
    if (!map.FitAffine(report, t.topLeft, t.bottomLeft, t.bottomRight, s.topLeft, s.bottomLeft, s.bottomRight))
        return false;

    CMultiResolutionBitmap& target = *targetView.GetBitmap();
    const PixelKind sourceKind = source.GetPixelKind(), targetKind = target.GetPixelKind();
    // Checked before any pixel is written; FillRange needs a real pixel size and FillWithStore a
    // converter for differing kinds.
    if (GetBytesPerPixel(sourceKind) == 0 || GetBytesPerPixel(targetKind) == 0 ||
        (sourceKind != targetKind && !GetPixelConverter(sourceKind, targetKind)))
        return false;

    const double minX = std::min({t.topLeft.x, t.topRight.x, t.bottomLeft.x, t.bottomRight.x});
    const double maxX = std::max({t.topLeft.x, t.topRight.x, t.bottomLeft.x, t.bottomRight.x});
    const double minY = std::min({t.topLeft.y, t.topRight.y, t.bottomLeft.y, t.bottomRight.y});
    const double maxY = std::max({t.topLeft.y, t.topRight.y, t.bottomLeft.y, t.bottomRight.y});
    const int32_t width = target.GetWidth(), height = target.GetHeight();
    // Starts are clamped to [0, size] and last pixels to [-1, size - 1], then 1 makes the end
    // exclusive. With width 100, x from 10.6 to 200 gives [10, 100). A box wholly to the right
    // gives [100, 100), and one ending at -5 gives [0, 0), both empty.
    SExtraction e{target,
                  map.GetForward(),
                  double(source.GetWidth()),
                  double(source.GetHeight()),
                  SAlphaPlace::Of(sourceKind),
                  ClampTruncate(minX, 0, width),
                  ClampTruncate(maxX, -1, width - 1) + 1,
                  ClampTruncate(minY, 0, height),
                  ClampTruncate(maxY, -1, height - 1) + 1,
                  1,
                  progress};
    const bool empty = e.x1 <= e.x0 || e.y1 <= e.y0;
    if (!empty) {
        const int64_t tileWidth = target.GetTileSize().x, rangeWidth = e.x1 - e.x0, rangeHeight = e.y1 - e.y0;
        const int64_t tileColumns = (tileWidth + rangeWidth - 1) / tileWidth;
        // Spreads the row segments of all tile columns over the wanted reports: 1000 rows across 4
        // tile columns are 4000 segments, so every 20th row reports. The lower bound of 1 keeps
        // the modulo in FillRange from dividing by zero.
        e.interval = int32_t(std::max<int64_t>(
            1, std::min<int64_t>(target.GetTileSize().y, rangeHeight * tileColumns / kProgressReports)));
    }

    // A stop here leaves the target untouched.
    if (progress && !progress->SetProgress(0)) return false;
    if (!empty) {
        bool completed;
        if (bicubic) {
            // Samples are converted back to the source's stored kind, so the alpha test and the
            // store work the same for both samplers.
            SBicubicSampler sampler{source, source.GetFromWorkingConverter(), {}, {}};
            completed = FillWithStore(e, sampler, sourceKind);
        } else {
            SNearestSampler sampler{source};
            completed = FillWithStore(e, sampler, sourceKind);
        }
        if (!completed) return false;
        // Reports completion explicitly, since the last report in the loop may fall short of 1. A
        // stop here still returns false, although all pixels have been visited.
        if (progress && !progress->SetProgress(1)) return false;
    }
    target.SetLastDirection(kRowMajorDirection);
    source.GetBitmap()->SetLastDirection(kRowMajorDirection);
    return true;
}

} // namespace

bool ExtractQuadrilateral(CError& report, IProgressNotifier* progress, CMultiResolutionBitmapView& target,
                          CMultiResolutionBitmapView& source, const CQuadrilateral& targetCorners,
                          const CQuadrilateral& sourceCorners, const CImageNumber& imageNumber, bool bicubic)
{
    if (Extract(report, progress, target, source, targetCorners, sourceCorners, bicubic)) return true;
    // A failed fit brings its own message, but a stop or an unsupported kind adds none in Extract.
    // An unknown image number passes null instead of a name.
    AddUnexpectedErrorIfNone(report,
                             imageNumber.GetKind() == EImageNumberKind::Unknown ? nullptr : imageNumber.GetText());
    return false;
}

} // namespace Vantor
