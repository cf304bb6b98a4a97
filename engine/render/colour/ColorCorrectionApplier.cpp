/*
 * Collects the anchors that can influence one warped image and rewrites its pixels as a
 * distance-weighted mean of the anchors' table look-ups. Compute clears the state, derives the
 * offsets from bitmap pixels to result pixels, then gathers anchors, which needs those offsets.
 * AddAnchor prepares each correction and stores it twice: as a counted reference that keeps it
 * alive and as bare table pointers for the pixel loop. ProcessTile picks the typed loop once per
 * tile, and that loop reads the gathered anchors without changing them.
 */
#include "engine/render/colour/ColorCorrectionApplier.h"

#include "engine/foundation/ProgressInterfaces.h"
#include "engine/imagestore/TileAccess.h"
#include "engine/render/colour/OverlapPixelPairs.h"

#include <cmath>

namespace Vantor {

namespace {

// Halves go up for both signs: 2.5 gives 3 and -2.5 gives -2, where std::round would give -3.
double Round(double v)
{
    return std::floor(v + 0.5);
}

// An undefined entry would turn the pixel's mean into NaN, whose conversion to an integer is
// undefined: such an entry leaves its value unchanged instead.
bool HasUndefinedEntry(const CColorCorrection& correction)
{
    // Void curves give an empty span, so for a grey kind just the luminance table is searched.
    for (uint32_t c = 0; c < kColorCurveCount; ++c)
        for (float v : correction.GetCurve(c).Table())
            if (std::isnan(v)) return true;
    return false;
}

// Writes into the tables, so the caller must pass an object that nobody else holds.
void DefineEveryEntry(CColorCorrection& correction)
{
    for (uint32_t c = 0; c < kColorCurveCount; ++c) {
        std::span<float> table = correction.GetCurve(c).Table();
        for (size_t i = 0; i < table.size(); ++i)
            if (std::isnan(table[i])) table[i] = float(i);
    }
}

} // namespace

void CColorCorrectionApplier::SetUp(PixelKind kind, double radius, double offsetX, double offsetY)
{
    // Clearing first lets one applier be set up again, and it means an early return from Compute
    // leaves no anchors and an inactive applier.
    m_anchors.clear();
    m_tables.clear();
    m_active = false;
    m_kind = kind;
    m_radius = radius;
    m_offsetX = offsetX;
    m_offsetY = offsetY;
}

void CColorCorrectionApplier::AddAnchor(double x, double y, CColorCorrection* correction, bool otherImage)
{
    if (!correction || correction->GetPixelKind() != m_kind) return;
    CSmartPtr<CColorCorrection> prepared = correction->PrepareForApplication();
    if (!prepared) return;
    if (HasUndefinedEntry(*prepared)) {
        // The shared or the caller's object is never changed.
        if (prepared.Get() == correction) prepared = correction->Clone();
        DefineEveryEntry(*prepared);
    }
    // The bare pointers refer to tables inside the prepared object. The reference pushed into
    // m_anchors below keeps them valid, so both vectors must be filled and cleared together.
    CAnchorTables tables{x, y, {}};
    if (IsGrayPixelKind(m_kind)) {
        tables.table[0] = prepared->GetCurve(kLuminanceCurve).table;
    } else {
        // Stored blue, green, red.
        tables.table[0] = prepared->GetCurve(kBlueCurve).table;
        tables.table[1] = prepared->GetCurve(kGreenCurve).table;
        tables.table[2] = prepared->GetCurve(kRedCurve).table;
    }
    m_anchors.push_back({x, y, prepared});
    m_tables.push_back(tables);
    // An anchor of the image itself does not activate the applier: alone it would just apply the
    // identity.
    if (otherImage) m_active = true;
}

bool CColorCorrectionApplier::Compute(IColorCorrectionContext& context, IColorCorrectionImageInfo& image,
                                      const CPlacedBitmap& warpedImage)
{
    SetUp(context.GetWorkingPixelKind(), double(context.GetColorCorrectionRadius()), 0, 0);
    if (!image.HasBitmap(context)) return false;
    if (context.IsTerminated()) return false;

    const double scale = warpedImage.GetScale();
    const CDoubleRect box = warpedImage.GetQuadrilateral().GetBoundingBox();
    const double x0 = Round(box.left * scale);
    const double y0 = Round(box.top * scale);

    // The offsets take a pixel of the warped bitmap to the result pixels of the placement points.
    const CImageNumber number = image.GetImageNumber();
    // Finds this image's own placement point. A clone carries the same number, so IsClone must
    // match too, and shifted copies are passed over because they lie a full turn away. If no point
    // matches, the offsets stay 0.
    for (const CColorPlacementPoint& p : context.GetPlacementPoints()) {
        if (p.shiftedCopy || !p.info || p.info->IsClone() != image.IsClone() || !(p.info->GetImageNumber() == number))
            continue;
        const double e = image.GetEffectiveScale(context.GetLevelScale(2));
        const CDoublePoint c = image.GetPositionCentre();
        // The placement's shift plus the rounded corner of the warped box. With e × c.x = 500, a
        // point at 520 and x0 = 300 the offset is 320, so bitmap column 10 lies at result column
        // 330.
        m_offsetX = p.point.x - e * c.x + x0;
        m_offsetY = p.point.y - e * c.y + y0;
    }
    BuildAnchors(context, image, warpedImage, scale);
    return true;
}

void CColorCorrectionApplier::BuildAnchors(IColorCorrectionContext& context, IColorCorrectionImageInfo& image,
                                           const CPlacedBitmap& warpedImage, double scale)
{
    CDoubleRect box = warpedImage.GetQuadrilateral().GetBoundingBox();
    box.Scale(scale);
    const double x0 = Round(box.left), y0 = Round(box.top), x1 = Round(box.right), y1 = Round(box.bottom);
    const CMultiResolutionBitmap* bitmap = warpedImage.GetBitmap();
    const int32_t width = bitmap ? bitmap->GetWidth() : 0;
    const int32_t height = bitmap ? bitmap->GetHeight() : 0;
    const double r2 = m_radius * m_radius;
    const CImageNumber number = image.GetImageNumber();

    // Finds points outside the box whose circle of influence still reaches the bitmap's border.
    // The strict comparison matches the tile loop, where an anchor at distance R has no weight.
    // Without a bitmap both loops are empty and the answer is false.
    const auto nearBorder = [&](const CDoublePoint& p) {
        const auto near = [&](double x, double y) {
            const double dx = x + m_offsetX - p.x, dy = y + m_offsetY - p.y;
            return dx * dx + dy * dy < r2;
        };
        for (int32_t i = 0; i < width; ++i)
            if (near(i, height) || near(i, 0)) return true;
        for (int32_t j = 0; j < height; ++j)
            if (near(0, j) || near(width, j)) return true;
        return false;
    };

    // Unlike the offset search in Compute, this loop keeps shifted copies and clones, so
    // neighbours across the seam of a wrapping row become anchors at their shifted positions.
    for (const CColorPlacementPoint& p : context.GetPlacementPoints()) {
        if (!p.info) continue;
        const bool inside = p.point.x >= x0 && p.point.x <= x1 && p.point.y >= y0 && p.point.y <= y1;
        if (!inside && !nearBorder(p.point)) continue;
        const CImageNumber other = p.info->GetImageNumber();
        const CSmartPtr<CColorCorrection> correction = image.ComputeColorCorrection(context, other);
        // A neighbour without a correction is left out, and the pixels around it take the mean of
        // the remaining anchors.
        if (!correction) continue;
        // A clone shares the image's number and therefore counts as the image itself, not as
        // another one.
        AddAnchor(p.point.x, p.point.y, correction.Get(), !(other == number));
    }
}

template <PixelKind Kind>
bool CColorCorrectionApplier::CorrectTile(CTileAccess& tile, IProgressNotifier* progress)
{
    using Channel = typename SPixelTraits<Kind>::Channel;
    constexpr int channels = SPixelTraits<Kind>::kChannels;
    constexpr float maximum = float(SPixelTraits<Kind>::kMax);
    const CAnchorTables* const anchors = m_tables.data();
    const size_t anchorCount = m_tables.size();
    const double radius = m_radius;
    const double total = double(tile.width) * double(tile.height);
    double done = 0;
    bool changed = false;

    for (int32_t y = tile.top; y < tile.bottom; ++y) {
        auto* pixel = reinterpret_cast<Channel*>(tile.GetRow(y));
        const double py = y + m_offsetY;
        // The step is the colour channels plus alpha. It sits in the loop header so that the
        // continue statements below still advance the pixel.
        for (int32_t x = tile.left; x < tile.right; ++x, pixel += channels + 1) {
            if (pixel[channels] == 0) continue;
            const double px = x + m_offsetX;
            float weights = 0;
            float sums[channels] = {};
            for (size_t a = 0; a < anchorCount; ++a) {
                const double dx = anchors[a].x - px, dy = anchors[a].y - py;
                const double d = std::sqrt(dx * dx + dy * dy);
                // This also covers a radius of 0: every anchor is skipped before the division by
                // radius.
                if (d >= radius) continue;
                const float w = float((radius - d) / radius);
                weights += w;
                // The stored value indexes the table directly, without a bounds check, because a
                // table has one entry for each value of the kind's channel. AddAnchor's kind check
                // keeps this true.
                for (int c = 0; c < channels; ++c) sums[c] += w * anchors[a].table[c][pixel[c]];
            }
            // With no anchor in reach the pixel keeps its value, and the division by weights is
            // avoided.
            if (weights == 0) continue;
            for (int c = 0; c < channels; ++c) {
                // Dividing by the weight sum makes this a true mean. With R = 100, anchors at
                // distances 25 and 75 weigh 0.75 and 0.25, so table values 120 and 160 give 130. A
                // single anchor in reach applies in full at any distance below R.
                const float v = sums[c] / weights + 0.5f;
                // The added 0.5 turns truncation into rounding, and the comparison keeps a value
                // near the top from passing the channel's range. The low end needs no test, as
                // prepared entries are at least 0 and undefined ones were replaced in AddAnchor.
                pixel[c] = v >= maximum ? Channel(SPixelTraits<Kind>::kMax) : Channel(v);
            }
            changed = true;
        }
        if (progress) {
            // Progress advances by a row's pixels and is reported once per row, so a stop request
            // takes effect at a row boundary.
            done += tile.width;
            if (!progress->SetProgress(done / total)) {
                // Rows already corrected must reach the scratch file with the rest of the tile.
                if (changed) tile.MarkDirty();
                return false;
            }
        }
    }
    tile.MarkDirty();
    return true;
}

bool CColorCorrectionApplier::ProcessTile(CTileAccess& tile, IProgressNotifier* progress)
{
    // The kind must match before the row bytes are read as that kind's channel type. Returning
    // true lets the run go on, since false means a requested stop.
    if (tile.kind != m_kind || !tile.data) return true;
    switch (m_kind) {
    case kPixelGrey8: return CorrectTile<kPixelGrey8>(tile, progress);
    case kPixelRGBA8: return CorrectTile<kPixelRGBA8>(tile, progress);
    case kPixelGrey16: return CorrectTile<kPixelGrey16>(tile, progress);
    case kPixelRGBA16: return CorrectTile<kPixelRGBA16>(tile, progress);
    default: return true;
    }
}

} // namespace Vantor
