// A stand-in for the project execution as the colour correction sees it: image informations with
// warped images, placement points and a cache of measured corrections, and bitmaps painted from a
// function of the pixel position.
#pragma once

#include "engine/imagestore/tests/BitmapTesting.h"
#include "engine/render/colour/ColorCorrectionContext.h"
#include "engine/render/colour/ColorCorrectionMeasurement.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace Vantor::Testing {

// Channel values of one pixel: grey, or red, green, blue; alpha last.
struct CPixelValues {
    std::array<uint32_t, 3> colour{};
    // An alpha of 0 makes a pixel void, so a paint function that does not set it paints an empty
    // bitmap.
    uint32_t alpha = 0;
};
using PixelFunction = std::function<CPixelValues(int32_t x, int32_t y)>;

inline void PaintBitmap(CMultiResolutionBitmap& bitmap, const PixelFunction& f)
{
    const PixelKind kind = bitmap.GetPixelKind();
    const bool grey = IsGrayPixelKind(kind);
    const bool wide = kind == kPixelGrey16 || kind == kPixelRGBA16;
    const CBitmapLevel& level = bitmap.GetLevel(0);
    CTileAccess tile;
    for (int32_t index = level.firstTile; index < level.endTile; ++index) {
        bitmap.LockTile(index, tile, true);
        for (int32_t y = tile.top; y < tile.bottom; ++y)
            for (int32_t x = tile.left; x < tile.right; ++x) {
                const CPixelValues v = f(x, y);
                uint32_t channels[4];
                // The order in memory is grey, alpha or blue, green, red, alpha, so colour[0] of a
                // colour pixel lands in third place.
                int n = 0;
                if (grey) channels[n++] = v.colour[0];
                else for (int c = 2; c >= 0; --c) channels[n++] = v.colour[size_t(c)]; // blue, green, red
                channels[n++] = v.alpha;
                uint8_t* p = tile.GetPixelAddressUnchecked(CIntPoint(x, y));
                for (int c = 0; c < n; ++c) {
                    // The casts keep the low bits only: 256 in an 8-bit bitmap becomes 0. The
                    // paint function has to stay within the range of the kind.
                    if (wide) reinterpret_cast<uint16_t*>(p)[c] = uint16_t(channels[c]);
                    else p[c] = uint8_t(channels[c]);
                }
            }
        tile.MarkDirty();
    }
}

inline CPixelValues ReadPixel(CMultiResolutionBitmapView& view, int32_t x, int32_t y)
{
    const PixelKind kind = view.GetPixelKind();
    const bool wide = kind == kPixelGrey16 || kind == kPixelRGBA16;
    const uint8_t* p = view.GetPixelAddress(CIntPoint(x, y));
    const auto at = [&](int c) { return wide ? uint32_t(reinterpret_cast<const uint16_t*>(p)[c]) : uint32_t(p[c]); };
    CPixelValues v;
    if (IsGrayPixelKind(kind)) {
        // Grey kinds store one value, so whatever a paint function put into the other two colours
        // reads back as 0.
        v.colour = {at(0), 0, 0};
        v.alpha = at(1);
    } else {
        v.colour = {at(2), at(1), at(0)};
        v.alpha = at(3);
    }
    return v;
}

// Runs a tile processor over every tile of level 0.
template <class Processor>
bool ProcessAllTiles(CMultiResolutionBitmap& bitmap, Processor& processor, IProgressNotifier* progress = nullptr)
{
    const CBitmapLevel& level = bitmap.GetLevel(0);
    for (int32_t index = level.firstTile; index < level.endTile; ++index) {
        if (!processor.IsTileConcerned(index)) continue;
        CTileAccess tile;
        bitmap.LockTile(index, tile, true);
        // The first failure ends the run and leaves the tiles after it unprocessed.
        if (!processor.ProcessTile(tile, progress)) return false;
    }
    return true;
}

class CFakeImageInfo;

// Answers come from public fields that a test sets beforehand. The lists hold plain pointers, so
// the images belong to the test and have to outlive their use here. The count of termination
// questions is not reset between runs, so a test with several cases needs a new context for each.
class CFakeContext final : public IColorCorrectionContext {
public:
    // Counts only while terminateAfter is not negative, because the left side of && is tested
    // first. With 2, questions 0 and 1 are answered no, and question 2 and all later ones yes.
    bool IsTerminated() override { return terminateAfter >= 0 && terminationQuestions++ >= terminateAfter; }
    uint32_t GetProjectType() const override { return projectType; }
    bool IsWrapping360() const override { return wrapping360; }
    PixelKind GetWorkingPixelKind() const override { return kind; }
    int32_t GetColorCorrectionRadius() const override { return radius; }
    double GetScale() const override { return scale; }
    double GetLevelScale(int32_t) const override { return scale; }
    std::span<const CColorPlacementPoint> GetPlacementPoints() const override { return points; }
    IColorCorrectionImageInfo* FindImageInfo(const CImageNumber& number) override;
    IProgressNotifier* GetProgressNotifier() override { return nullptr; }

    uint32_t projectType = 5; // mosaic: no pole limits
    bool wrapping360 = false;
    PixelKind kind = kPixelRGBA8;
    int32_t radius = 0;
    double scale = 1;
    std::vector<CColorPlacementPoint> points;
    std::vector<CFakeImageInfo*> infos;
    int32_t terminateAfter = -1; // the question after which the run counts as cancelled
    int32_t terminationQuestions = 0;
};

class CFakeImageInfo final : public IColorCorrectionImageInfo {
public:
    using Cache = std::map<std::pair<uint32_t, uint32_t>, CSmartPtr<CColorCorrection>>;

    CFakeImageInfo(uint32_t row, uint32_t column, bool clone = false)
        : number(EImageNumberKind::RowColumn, row, column), clone(clone), cache(std::make_shared<Cache>())
    {
    }

    CImageNumber GetImageNumber() const override { return number; }
    bool IsClone() const override { return clone; }
    bool HasBitmap(IColorCorrectionContext&) override { return hasBitmap; }
    CPlacedBitmap GetColorCorrectedImage(IColorCorrectionContext&, IProgressNotifier*) override { return warped; }
    double GetEffectiveScale(double scale) const override { return scale; }
    CDoublePoint GetPositionCentre() const override { return centre; }
    // Measures a pair once for both directions: on success this image's correction is stored under
    // the neighbour's row and column, and the neighbour's under this one's. A failure is not
    // stored, so the next request measures again; it returns what the measurement left in mine,
    // which is an identity or null.
    CSmartPtr<CColorCorrection> ComputeColorCorrection(IColorCorrectionContext& context,
                                                       const CImageNumber& other) override
    {
        // A clone has the number of its source, so either one asked about the other gives the
        // identity without measuring.
        if (other == number) return CreateColorCorrection(context.GetWorkingPixelKind());
        const auto key = std::make_pair(other.GetRowIndex(), other.GetColumnIndex());
        if (auto found = cache->find(key); found != cache->end()) return found->second;
        // The cast relies on a context whose images are all CFakeImageInfo, as in CFakeContext.
        auto* neighbour = static_cast<CFakeImageInfo*>(context.FindImageInfo(other));
        if (!neighbour) return nullptr;
        CSmartPtr<CColorCorrection> mine, theirs;
        // The qualifier is needed because inside the class the bare name finds this member
        // function and hides the free one.
        if (Vantor::ComputeColorCorrection(context, *this, *neighbour, mine, theirs)) {
            (*cache)[key] = mine;
            (*neighbour->cache)[std::make_pair(number.GetRowIndex(), number.GetColumnIndex())] = theirs;
        }
        return mine;
    }

    CImageNumber number;
    bool clone;
    bool hasBitmap = true;
    CPlacedBitmap warped;
    // In output units, while placement points are in pixels: a centre at 90 degrees belongs to a
    // point at 180 when the scale is 2.
    CDoublePoint centre;
    std::shared_ptr<Cache> cache;
};

// Stands after CFakeImageInfo because it needs the complete type. Clones are skipped, so the
// number that a clone shares with its source leads to the source even if the clone is listed
// first.
inline IColorCorrectionImageInfo* CFakeContext::FindImageInfo(const CImageNumber& number)
{
    for (CFakeImageInfo* info : infos)
        if (!info->IsClone() && info->GetImageNumber() == number) return info;
    return nullptr;
}

} // namespace Vantor::Testing
