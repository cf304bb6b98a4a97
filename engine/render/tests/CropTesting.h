// Support for the tests of cropping and extraction: painting opaque rectangles into a bitmap,
// reading pixels back, a progress handler that keeps the texts it is shown, and a crop context
// whose every input is a public field.
#pragma once

#include "engine/foundation/Error.h"
#include "engine/foundation/ProgressNotifier.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"
#include "engine/imagestore/PlacedBitmap.h"
#include "engine/imagestore/tests/BitmapTesting.h"
#include "engine/render/crop/CropContext.h"

#include <cstring>
#include <string>
#include <vector>

namespace CropTesting {

using namespace Vantor;

// Paints [left, right) x [top, bottom) with the opaque test pattern.
inline void Paint(CMultiResolutionBitmap& bitmap, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    // The loops below go row by row, so the view is asked to cache one row of tiles.
    auto view = bitmap.CreateView(0, CMultiResolutionBitmap::kCacheOneTileRow, 0);
    for (int32_t y = top; y < bottom; ++y)
        for (int32_t x = left; x < right; ++x) {
            // The tile is looked up for each pixel because a rectangle may span several. Neither
            // the node nor the address is checked, so the rectangle must lie inside the bitmap; an
            // empty range paints nothing.
            CTileNode* node = view->LockTileAt(CIntPoint(x, y));
            // The pattern is made from the pixel's own coordinates, so a test can tell where a
            // cropped pixel came from: output (0, 0) of a cut at (10, 5) must equal
            // PatternAt(kind, 10, 5).
            BitmapTesting::MakePixel(bitmap.GetPixelKind(), x, y, 0, node->GetPixelAddressUnchecked(CIntPoint(x, y)));
            node->MarkDirty();
        }
}

// The pixel's bytes (void outside the bitmap).
inline std::vector<uint8_t> PixelAt(CMultiResolutionBitmap& bitmap, int32_t x, int32_t y)
{
    auto view = bitmap.CreateView(0, 4, 0);
    std::vector<uint8_t> bytes(GetBytesPerPixel(bitmap.GetPixelKind()));
    // A null address means there is no such pixel, so a caller cannot tell a place outside the
    // bitmap from a void pixel inside it.
    if (const uint8_t* p = view->GetPixelAddress(CIntPoint(x, y))) std::memcpy(bytes.data(), p, bytes.size());
    else SetVoidPixel(bytes.data(), bitmap.GetPixelKind());
    return bytes;
}

// The pattern's pixel at (x, y).
inline std::vector<uint8_t> PatternAt(PixelKind kind, int32_t x, int32_t y)
{
    std::vector<uint8_t> bytes(GetBytesPerPixel(kind));
    // Must pass the same arguments as Paint, or comparisons with painted pixels fail.
    BitmapTesting::MakePixel(kind, x, y, 0, bytes.data());
    return bytes;
}

inline bool IsVoidAt(CMultiResolutionBitmap& bitmap, int32_t x, int32_t y)
{
    return IsVoidPixel(PixelAt(bitmap, x, y).data(), bitmap.GetPixelKind());
}

class CTextHandler final : public IProgressHandler {
public:
    // Copies the text, so the caller's buffer need not outlive the call.
    void SetText(const char* text) override { texts.emplace_back(text); }
    void SetProgress(double) override {}
    void OnEnd(CTask*) override {}

    std::vector<std::string> texts;
};

class CTestCropContext final : public ICropContext {
public:
    CTestCropContext() : handler(MakeCounted<CTextHandler>()), notifier(nullptr, handler, nullptr) {}

    const SCropSettings& GetSettings() const override { return settings; }
    // Compares with the number of publications so far: 0 stops the run after the first, 1 after
    // the second, and a negative value never does.
    bool IsTerminated() override { return terminateAfterPublishing >= 0 && int32_t(published.size()) > terminateAfterPublishing; }
    CError& GetErrorReport() override { return report; }
    CProgressNotifier* GetProgressNotifier() override { return &notifier; }
    bool IsPreview() const override { return preview; }
    const CPlacedBitmap& GetResultPlacement() const override { return result; }
    CMultiResolutionBitmap* GetRenderedResult() const override { return result.GetBitmap(); }
    CMultiResolutionBitmap* GetOutput() const override { return output.Get(); }
    void SetOutput(CMultiResolutionBitmap* bitmap) override { output = bitmap; }
    int32_t GetRowCount() const override { return int32_t(rows.size()); }
    // The span points into rows, so SetRow or any change to that row invalidates it. The index is
    // not checked.
    std::span<const SCropImage> GetRow(int32_t row) const override { return rows[size_t(row)]; }
    int32_t GetStartRow() const override { return startRow; }
    void PublishResultLayers(const SCropPlacement& placement) override
    {
        published.push_back(placement);
        // Keeps the output as it is at this moment, under the same index as its placement; the
        // counted pointer holds the bitmap even after SetOutput replaces it.
        publishedOutputs.push_back(output);
    }

    // A single row of images with the given centres, reaching neither pole.
    void SetRow(std::vector<CDoublePoint> centres)
    {
        rows.assign(1, {});
        // A centre at (30, 25) gets the limits 15 and 35.
        for (const CDoublePoint& c : centres) rows[0].push_back({c, c.y - 10, c.y + 10});
        startRow = 0;
        // Overwrites the image count, so a test that needs a different one must set it after this
        // call.
        settings.imageCount = int32_t(centres.size());
    }

    SCropSettings settings;
    bool preview = false;
    CPlacedBitmap result;
    CSmartPtr<CMultiResolutionBitmap> output;
    std::vector<std::vector<SCropImage>> rows;
    int32_t startRow = 0;
    int32_t terminateAfterPublishing = -1; // -1: never
    std::vector<SCropPlacement> published;
    std::vector<CSmartPtr<CMultiResolutionBitmap>> publishedOutputs;
    CError report;
    // Must stay declared before the notifier: members are initialised in this order, and the
    // notifier is constructed from the handler.
    CSmartPtr<CTextHandler> handler;
    CProgressNotifier notifier;
};

} // namespace CropTesting
