// Test support for mosaics of the path-mosaic sample: the four tiles written as raw picture files
// (rows bottom-up, so image coordinates run with y upward as the engine's do), their truth maps
// (tile pixels, y down, to the photograph's pixels) and the measures the tests check: how far a
// placement is from the truth, relative to the first tile (the result plane is the first tile's
// frame), and how far a rendered result is from the photograph.
#pragma once

#include "engine/alignment/tests/PositionSearchTesting.h"
#include "engine/foundation/Error.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"
#include "engine/imagestore/PixelKind.h"
#include "engine/imagestore/tests/BitmapTesting.h"
#include "engine/project/Flag.h"
#include "engine/project/FlagSet.h"
#include "engine/project/Image.h"
#include "engine/project/ImageListEntry.h"
#include "engine/project/tests/ProjectTestSupport.h"
#include "engine/render/tests/BlendTesting.h"
#include "engine/stitching/ExecutionContext.h"
#include "engine/stitching/mosaic/MosaicStitchingProject.h"
#include "engine/stitching/tests/PictureRawFile.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace MosaicTesting {

using namespace Vantor;
using PositionSearchTesting::SPicture;

// A 2 x 3 affine map.
struct SAffine {
    std::array<double, 6> m{}; // x' = m0 x + m1 y + m2, y' = m3 x + m4 y + m5

    CDoublePoint Map(const CDoublePoint& p) const { return {m[0] * p.x + m[1] * p.y + m[2], m[3] * p.x + m[4] * p.y + m[5]}; }
    CDoublePoint MapInverse(const CDoublePoint& q) const
    {
        const double det = m[0] * m[4] - m[1] * m[3];
        const double x = q.x - m[2], y = q.y - m[5];
        return {(m[4] * x - m[1] * y) / det, (-m[3] * x + m[0] * y) / det};
    }
};

struct STile {
    std::string file;      // the sample's name
    std::string rawFile;   // the copy the project reads
    uint32_t row = 0, column = 0;
    SAffine toSource;      // tile pixels (y down) to photograph pixels (y down)
};

inline CImageNumber Cell(uint32_t row, uint32_t column)
{
    return CImageNumber(EImageNumberKind::RowColumn, row, column);
}

// A rows x columns mosaic (the class P) of images of width x height pixels without files.
template <class P>
CSmartPtr<P> MakeGrid(uint32_t rows, uint32_t columns, uint32_t flagsToUse, int32_t width, int32_t height)
{
    auto project = MakeCounted<P>();
    project->SetNumberOfFlagsToUse(flagsToUse);
    std::vector<CImageListEntry> entries;
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < columns; ++c) {
            entries.emplace_back("", Cell(r, c), kNoImageSerial);
            entries.back().originalWidth = width;
            entries.back().originalHeight = height;
        }
    CError report;
    EXPECT_TRUE(project->SetImages(entries, report));
    return project;
}

class CMosaicSample {
public:
    // False when the samples are absent.
    bool Load(const std::filesystem::path& folder)
    {
        const std::filesystem::path samples = PositionSearchTesting::SamplesFolder();
        const std::filesystem::path set = samples / "path-mosaic";
        if (!std::filesystem::exists(set / "truth.json") ||
            !PositionSearchTesting::LoadPicture(samples / "path-source.jpg", photo))
            return false;
        const std::string json = PositionSearchTesting::ReadText(set / "truth.json");
        for (const char* name : {"tile11.jpg", "tile12.jpg", "tile21.jpg", "tile22.jpg"}) {
            STile tile;
            tile.file = name;
            tile.row = uint32_t(PositionSearchTesting::TruthNumbers(json, name, "row", 1).at(0));
            tile.column = uint32_t(PositionSearchTesting::TruthNumbers(json, name, "col", 1).at(0));
            const std::vector<double> m = PositionSearchTesting::TruthNumbers(json, name, "to_source", 6);
            std::copy(m.begin(), m.end(), tile.toSource.m.begin());
            SPicture picture;
            if (!PositionSearchTesting::LoadPicture(set / name, picture)) return false;
            width = picture.width;
            height = picture.height;
            tile.rawFile = (folder / (std::string(name) + ".qvr")).string();
            if (!StitchingTesting::WritePictureAsRawFile(picture, tile.rawFile)) return false;
            tiles.push_back(tile);
        }
        ProjectTesting::RawLibrary();
        return true;
    }

    // The mosaic of the four tiles (row-major, as the truth lists them).
    CSmartPtr<CProjectMosaicStitching> MakeProject(uint32_t flagsToUse) const
    {
        auto project = MakeCounted<CProjectMosaicStitching>();
        project->SetNumberOfFlagsToUse(flagsToUse);
        std::vector<CImageListEntry> entries;
        for (const STile& tile : tiles) {
            entries.emplace_back(tile.rawFile, Cell(tile.row, tile.column), kNoImageSerial);
            entries.back().originalWidth = width;
            entries.back().originalHeight = height;
        }
        CError report;
        EXPECT_TRUE(project->SetImages(entries, report));
        // The picture files a program reads come with their pyramid; the test files' library
        // leaves it to be built.
        for (int32_t i = 0; i < project->GetImageCount(); ++i)
            if (CSmartPtr<CMultiResolutionBitmap> bitmap = project->GetImage(i)->GetBitmap(nullptr, report))
                bitmap->BuildPyramid(nullptr, report);
        return project;
    }

    // Engine image point (y up) of tile k to the photograph, and back.
    CDoublePoint ToPhoto(size_t k, const CDoublePoint& p) const { return tiles[k].toSource.Map({p.x, height - p.y}); }
    CDoublePoint FromPhoto(size_t k, const CDoublePoint& q) const
    {
        const CDoublePoint p = tiles[k].toSource.MapInverse(q);
        return {p.x, height - p.y};
    }

    // Moves every flag location to where the photograph point of the flag's first location lies
    // in its image: flags as exact as the truth.
    void PlaceFlagsFromTruth(CProject& project) const
    {
        for (const auto& [key, flag] : project.GetFlags().GetFlags()) {
            const auto& locations = flag->GetLocations();
            if (locations.empty()) continue;
            const CDoublePoint photoPoint = ToPhoto(TileOf(project, *locations.front()), locations.front()->GetPosition());
            for (const auto& location : locations)
                location->SetPosition(FromPhoto(TileOf(project, *location), photoPoint), 0);
        }
    }

    // The largest distance (photograph pixels) between where a tile corner lies by the placement
    // and by the truth, the placement read in the first tile's frame.
    double PlacementError(Execution::CContext& context, size_t k) const
    {
        Execution::CImageInfo& first = *context.GetRows().at(0)->entries.at(0);
        Execution::CImageInfo& tile = *InfoOf(context, k);
        double worst = 0;
        for (const CDoublePoint corner : {CDoublePoint(0, 0), CDoublePoint(width, 0), CDoublePoint(0, height),
                                          CDoublePoint(width, height)}) {
            CDoublePoint output, inFirst;
            if (!tile.MapImageToOutput(corner, output) || !first.MapOutputToImage(output, inFirst)) return 1e9;
            const CDoublePoint placed = ToPhoto(0, inFirst), truth = ToPhoto(k, corner);
            worst = std::max(worst, std::hypot(placed.x - truth.x, placed.y - truth.y));
        }
        return worst;
    }

    // The mean absolute difference (0..255) between the rendered result and the photograph at the
    // same place, over blocks of 4 x 4 pixels wholly covered by the result (the tiles' noise
    // averages out within a block).
    double CompareWithPhoto(Execution::CContext& context, int64_t* counted = nullptr) const
    {
        constexpr int32_t kBlock = 4;
        Execution::CImageInfo& first = *context.GetRows().at(0)->entries.at(0);
        const CPlacedBitmap& result = context.GetPlacedResult();
        CMultiResolutionBitmap& bitmap = *result.GetBitmap();
        const PixelKind kind = bitmap.GetPixelKind();
        const double unit = BlendTesting::IsWide(kind) ? 257.0 : 1.0;
        auto view = bitmap.CreateView(0, CMultiResolutionBitmap::kCacheOneTileRow, 0);
        double sum = 0;
        int64_t blocks = 0;
        for (int32_t by = 0; by + kBlock <= bitmap.GetHeight(); by += kBlock)
            for (int32_t bx = 0; bx + kBlock <= bitmap.GetWidth(); bx += kBlock) {
                double rendered = 0, expected = 0;
                int32_t pixels = 0;
                for (int32_t y = by; y < by + kBlock; ++y)
                    for (int32_t x = bx; x < bx + kBlock; ++x) {
                        const uint8_t* pixel = view->GetPixelAddressFast({x, y});
                        if (IsVoidPixel(pixel, kind)) continue;
                        CDoublePoint inFirst;
                        if (!first.MapOutputToImage(result.MapPixelToOutput(CDoublePoint(x + 0.5, y + 0.5)), inFirst))
                            continue;
                        const CDoublePoint at = ToPhoto(0, inFirst);
                        double rgb[3];
                        if (!photo.Sample(at.x - 0.5, at.y - 0.5, rgb)) continue;
                        for (int c = 0; c < 3; ++c) {
                            rendered += BlendTesting::GetChannel(pixel, kind, c) / unit;
                            expected += rgb[2 - c];
                        }
                        ++pixels;
                    }
                if (pixels < kBlock * kBlock) continue;
                sum += std::abs(rendered - expected) / (3 * pixels);
                ++blocks;
            }
        if (counted) *counted = blocks;
        return blocks ? sum / double(blocks) : 1e9;
    }

    Execution::CImageInfo* InfoOf(Execution::CContext& context, size_t k) const
    {
        return context.FindImageInfo(Cell(tiles[k].row, tiles[k].column), false);
    }

    std::vector<STile> tiles;
    SPicture photo;
    int32_t width = 0, height = 0;

private:
    size_t TileOf(CProject& project, const CFlagLocation& location) const
    {
        const CImage* image = project.FindImage(location.GetImageSerial());
        for (size_t k = 0; k < tiles.size(); ++k)
            if (image && image->GetImageNumber() == Cell(tiles[k].row, tiles[k].column)) return k;
        return 0;
    }
};

} // namespace MosaicTesting
