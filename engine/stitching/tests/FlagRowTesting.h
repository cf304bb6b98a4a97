// A panorama row for the flags optimiser tests: gradient images seen through a rectilinear lens,
// placed at known positions, with flags made by projecting points of the sphere into both images of
// every junction through those positions.
#pragma once

#include "engine/foundation/Error.h"
#include "engine/project/Flag.h"
#include "engine/project/Image.h"
#include "engine/project/ImageListEntry.h"
#include "engine/project/lens/Lens.h"
#include "engine/project/tests/ProjectTestSupport.h"
#include "engine/stitching/ExecutionContext.h"
#include "engine/stitching/ExecutionImageInfo.h"
#include "engine/stitching/ExecutionStitchingImageInfos.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace FlagRowTesting {

using namespace ::ProjectTesting;
using namespace Vantor::Execution;

// Both creation hooks answer with CPanoramaImageInfo, so new images and clones in a row behave
// alike.
class CRowContext : public CContext {
public:
    using CContext::CContext;
    CSmartPtr<CImageInfo> CloneImageInfo(CImageInfo& source) override { return MakeCounted<CPanoramaImageInfo>(source); }
    CSmartPtr<CImageInfo> CreateImageInfo(CImage& image, double roll, double tilt, IWarp& warp) override
    {
        return MakeCounted<CPanoramaImageInfo>(image, roll, tilt, warp);
    }
};

// Angles in degrees. The tests fill this by position, so the order of the fields matters: {2, 12,
// 40, 11} is roll 2, tilt 12, longitude 40, latitude 11. The tilt is ignored for a position whose
// tilt is linked to its latitude.
struct SPlacement {
    double roll;
    double tilt;
    double longitude;
    double latitude;
};


// Into (-180, 180].
inline double WrapDegrees(double degrees)
{
    // fmod keeps the sign of its argument and stays within one turn, so a single correction is
    // enough: -190 becomes 170, and 540 becomes 180.
    double wrapped = std::fmod(degrees, 360.0);
    // The comparison includes -180, which turns into 180, so each direction has one value only.
    if (wrapped <= -180) wrapped += 360;
    if (wrapped > 180) wrapped -= 360;
    return wrapped;
}

// The order of calls matters: Build, then place the images, then add flags. Flags are projected
// through the positions of that moment, so they go on describing that placement after the images
// have been moved away.
class CFlagRowTest : public ::testing::Test {
protected:
    struct SRowOptions {
        bool wrap = false;
        bool alignRows = false;
        uint32_t flagsToUse = 3;
        uint32_t type = PT_PANORAMA_STITCHING_1_ROW;
        int32_t width = 200;
        int32_t height = 150;
        double fieldOfView = 75;
    };

    // Images numbered (0, 0), (0, 1), ... unless numbers are given.
    void Build(size_t imageCount, const SRowOptions& options, std::vector<CImageNumber> numbers = {})
    {
        RawLibrary();
        project = MakeCounted<CTestProject>(options.type);
        project->outputProjection = 1;
        CLens& lens = *project->GetLens();
        lens.SetType(ELensType::Rectilinear);
        width = options.width;
        height = options.height;
        lens.SetFieldOfView(options.fieldOfView);
        lens.SetImageWidth(width);
        // Given numbers decide how many images there are, and imageCount is then ignored.
        if (numbers.empty())
            for (size_t i = 0; i < imageCount; ++i) numbers.emplace_back(0, int32_t(i));
        std::vector<CImageListEntry> entries;
        // One file serves every entry, since the flags come from geometry and not from picture
        // content.
        const std::string path = (temp.Path() / "image.qvr").string();
        WriteRawFile(path, *MakeGradient(width, height));
        for (const CImageNumber& number : numbers) {
            entries.emplace_back(path, number, kNoImageSerial);
            entries.back().originalWidth = width;
            entries.back().originalHeight = height;
        }
        CError report;
        ASSERT_TRUE(project->SetImages(entries, report));
        // Set before the context is made and initialised, because the rows depend on it: with
        // wrap, eight images give nine entries, the last a closing copy of the first.
        project->SetWrapping360(options.wrap);
        project->SetAlignRowsHorizontally(options.alignRows);
        project->SetNumberOfFlagsToUse(options.flagsToUse);
        context = MakeCounted<CRowContext>(*project, errors, nullptr, false);
        context->Initialize();
        // Build can run several times in one test, so pointers into the previous context have to
        // go.
        images.clear();
        for (const auto& row : context->GetRows())
            for (const auto& entry : row->entries) images.push_back(entry.Get());
    }

    static void Place(CImageInfo& image, const SPlacement& placement)
    {
        CImagePosition& position = image.GetImagePosition();
        position.SetRoll(placement.roll);
        // A linked tilt is derived from the latitude, so setting placement.tilt as well would
        // contradict it.
        if (position.IsTiltLinkedToLatitude()) {
            position.SetCentreLinked({placement.longitude, placement.latitude});
        } else {
            position.SetTilt(placement.tilt);
            position.SetCentre({placement.longitude, placement.latitude});
        }
    }

    void PlaceAll(const std::vector<SPlacement>& placements)
    {
        // Needs a placement for each entry of images, including the closing copy of a wrapping
        // row; the length is not checked.
        for (size_t i = 0; i < images.size(); ++i) Place(*images[i], placements[i]);
    }

    // Keeps roll and tilt; the centre goes to (0, 0) (a linked tilt follows).
    void ResetCentres(size_t from)
    {
        for (size_t i = from; i < images.size(); ++i) images[i]->GetImagePosition().SetCentre({0, 0});
    }

    // Adds a flag of the kind between images first and second for each sphere point both show.
    // Returns the number of flags made.
    int AddFlags(size_t first, size_t second, const std::vector<CDoublePoint>& sphere, int32_t kind = 3)
    {
        int made = 0;
        for (const CDoublePoint& point : sphere) {
            CDoublePoint inFirst;
            CDoublePoint inSecond;
            // A point counts only if it maps into both images and lands on their pixels. The
            // result can therefore be smaller than the number of points, and callers compare it
            // where the number matters.
            if (!images[first]->MapOutputToImage(point, inFirst) || !Inside(inFirst)) continue;
            if (!images[second]->MapOutputToImage(point, inSecond) || !Inside(inSecond)) continue;
            AddFlag(first, inFirst, second, inSecond, kind);
            ++made;
        }
        return made;
    }

    // Six points around the middle between the two images' centres.
    int AddJunctionFlags(size_t first, size_t second, int32_t kind = 3)
    {
        const CDoublePoint a = images[first]->GetImagePosition().GetCentre();
        const CDoublePoint b = images[second]->GetImagePosition().GetCentre();
        // Takes the shorter way round: for 150 and -170 the difference -320 wraps to 40, so the
        // middle is 170 and not -10.
        const double longitude = a.x + WrapDegrees(b.x - a.x) / 2;
        const double latitude = (a.y + b.y) / 2;
        std::vector<CDoublePoint> points;
        // Two columns 4 degrees either side of the middle, three rows 12 degrees apart.
        for (double dx : {-4.0, 4.0})
            for (double dy : {-12.0, 0.0, 12.0}) points.push_back({longitude + dx, latitude + dy});
        return AddFlags(first, second, points, kind);
    }

    bool Inside(const CDoublePoint& point) const
    {
        // The far edges count as inside, so a point at exactly x = width is accepted.
        return point.x >= 0 && point.x <= width && point.y >= 0 && point.y <= height;
    }

    // A flag of the kind with its ends at the given pixels of the two images.
    void AddFlag(size_t first, CDoublePoint inFirst, size_t second, CDoublePoint inSecond, int32_t kind = 3)
    {
        // The running number gives each flag an ID of its own. With a repeated one GetOrAddFlag
        // would hand back the earlier flag, and its locations would be mixed with the new ones.
        CFlag* flag = project->GetFlags().GetOrAddFlag(CFlagID(images[first]->GetImageNumber(), nextFlag++));
        flag->SetKind(kind);
        flag->AddLocation(images[first]->GetImageSerial(), inFirst);
        flag->AddLocation(images[second]->GetImageSerial(), inSecond);
    }

    CDoublePoint Centre(size_t i) const { return images[i]->GetImagePosition().GetCentre(); }

    CTestTileMemory memory;
    Testing::CTempFolder temp;
    CError errors;
    CSmartPtr<CTestProject> project;
    CSmartPtr<CRowContext> context;
    std::vector<CImageInfo*> images;
    uint32_t nextFlag = 0;
    int32_t width = 0;
    int32_t height = 0;
};

} // namespace FlagRowTesting
