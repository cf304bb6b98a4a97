/*
 * Checks that a cloud re-warps its points only after a large enough trial tilt, clears the warp's
 * state when it goes away, and leaves planar clouds alone. Each test builds a project, a warp, a
 * position and the same three-point source, then drives the cloud through Update. Results are
 * compared with a fresh WarpPointList on the same warp or with points worked out directly. The
 * warp is declared before the cloud and so outlives it, which matters because the cloud's end
 * still changes the warp.
 */
#include "WarpTestSupport.h"

#include "engine/imagestore/PixelCloud.h"
#include "engine/project/warps/EquirectangularWarp.h"
#include "engine/project/warps/WarpablePixelCloud.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Vantor;
using namespace WarpTesting;

namespace {

// The middle point, (300, 200), is the centre of the 600 by 400 size the tests pass, and the
// luminances differ so that points can be told apart.
CPixelCloud SourceCloud()
{
    CPixelCloud cloud;
    cloud.Add({0, 100, {100, 100}});
    cloud.Add({0, 200, {300, 200}});
    cloud.Add({0, 300, {500, 350}});
    return cloud;
}

std::vector<CDoublePoint> Positions(const CPixelCloud& cloud)
{
    std::vector<CDoublePoint> positions;
    for (const CPixelCloudPoint& point : cloud.GetPoints()) positions.push_back(point.position);
    return positions;
}

// The source cloud as the warp maps it now.
std::vector<CDoublePoint> WarpedNow(IWarp& warp, const CPixelCloud& source)
{
    CPixelCloud warped;
    warp.WarpPointList(source, warped);
    return Positions(warped);
}

// Threshold 0.5, factor 0.1, base tilt 0: v = 4 (0.4) keeps the points, v = 6 (0.6) warps them again
// for tilt 0.6, v = 10 (1.0, a change of 0.4) keeps them, v = -10 (-1.0) warps again.
TEST(WarpablePixelCloud, WarpsAgainOnlyWhenTheTrialTiltMovesBeyondTheThreshold)
{
    auto project = MakeProject(kOutputEquirectangular, {ELensType::Rectilinear, 60, 600});
    CError errors;
    const CSmartPtr<IWarp> warp = CreateWarp(*project, errors);
    const auto position = SpherePosition(20, 0, 0, 3);
    const CPixelCloud source = SourceCloud();

    CWarpablePixelCloud cloud(*position, source, *warp, {600, 400}, 1.0, 0.1, 0.5);
    // An assertion, not an expectation, since the next line indexes the second point.
    ASSERT_EQ(cloud.GetCount(), 3u);
    EXPECT_EQ(cloud.GetPoints()[1].luminance, 200);
    const std::vector<CDoublePoint> atZero = Positions(cloud);
    EXPECT_EQ(atZero, WarpedNow(*warp, source));

    struct {
        double value;
        double tilt;
        bool warped;
    } const steps[] = {{4, 0, false}, {6, 0.6, true}, {10, 0.6, false}, {-10, -1.0, true}};
    // Each step is compared with the one before, not with the start: at value 10 the points must
    // still equal those warped for tilt 0.6.
    std::vector<CDoublePoint> last = atZero;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.value);
        cloud.Update(step.value);
        EXPECT_DOUBLE_EQ(cloud.GetPosition().GetTilt(), step.tilt);
        const std::vector<CDoublePoint> now = Positions(cloud);
        EXPECT_EQ(now != last, step.warped);
        EXPECT_EQ(now, WarpedNow(*warp, source)); // the warp follows the cloud's own position
        last = now;
    }
    EXPECT_EQ(position->GetTilt(), 0); // the position given is a copy
}

TEST(WarpablePixelCloud, GoingAwayClearsTheWarpsChangeFlagsAndLetsItsPositionGo)
{
    auto project = MakeProject(kOutputEquirectangular, {ELensType::Rectilinear, 60, 600});
    CError errors;
    const CSmartPtr<IWarp> warp = CreateWarp(*project, errors);
    // The concrete class is needed for GetProjection; the cast throws if CreateWarp chose another
    // warp.
    auto& equirectangular = dynamic_cast<CFisheyeOrRectilinearToEquirectangularWarp&>(*warp);
    const auto position = SpherePosition(20, 10, 10, 0);
    const CPixelCloud source = SourceCloud();
    {
        CWarpablePixelCloud cloud(*position, source, *warp, {600, 400}, 1.0, 1.0, 0.5);
        EXPECT_DOUBLE_EQ(cloud.GetBaseTilt(), 10);
        cloud.Update(5);
        EXPECT_DOUBLE_EQ(cloud.GetPosition().GetTilt(), 15);
        EXPECT_TRUE(equirectangular.HasPositionChanged());
        // Compares addresses: the projection must listen to the cloud's own position, not to the
        // one passed in.
        EXPECT_EQ(equirectangular.GetProjection().GetImagePosition(), &cloud.GetPosition());
    }
    EXPECT_FALSE(equirectangular.HasPositionChanged() || equirectangular.HasSizeChanged() ||
                 equirectangular.HasScaleChanged());
    EXPECT_EQ(equirectangular.GetProjection().GetImagePosition(), nullptr);
}

TEST(WarpablePixelCloud, APlanarCloudIsWarpedOnceAndIgnoresUpdates)
{
    auto project = MakeProject(kOutputPlanar, {});
    CError errors;
    const CSmartPtr<IWarp> warp = CreateWarp(*project, errors);
    const auto position = PlanePosition(CQuadrilateral::FromRect(0, 0, 600, 400));
    const CPixelCloud source = SourceCloud();
    CWarpablePixelCloud cloud(*position, source, *warp, {600, 400}, 1.0, 1.0, 0.5);
    // The points about the middle of the source.
    std::vector<CDoublePoint> expected = Positions(source);
    // Gives (-200, -100), (0, 0) and (200, 150).
    for (CDoublePoint& p : expected) p = p - CDoublePoint(300, 200);
    EXPECT_EQ(cloud.GetBaseTilt(), 0);
    EXPECT_EQ(Positions(cloud), expected);
    // With factor 1.0 this value would mean a tilt of 100, far past the threshold of 0.5, so
    // unchanged points show that it is ignored and not merely too small.
    cloud.Update(100);
    EXPECT_EQ(cloud.GetPosition().GetTilt(), 0);
    EXPECT_EQ(Positions(cloud), expected);
}

} // namespace
