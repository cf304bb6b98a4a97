/*
 * Checks how the auto stitch options pick their defaults, limit what their setters store, and
 * travel through the user's settings. SetDefaults turns a project type into a settings key plus a
 * set of starting values, and Save and Load work under that key, so it has to be called before
 * them when the mosaic key is wanted. The setters clamp, while Load puts stored numbers in place
 * as they are. The last two tests write to the store that GetConfiguration returns and do not
 * clear it, so they share state under the two keys.
 */
#include "engine/foundation/Configuration.h"
#include "engine/project/AutoStitchOptions.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Vantor;

namespace {

TEST(AutoStitchOptions, DefaultsAndKeyFollowTheProjectType)
{
    // Types 2, 6 and 8 give the panorama key with a perpendicular overlap of 7 and no rotation.
    // Types 5, 9 and 0 give the mosaic key with 15 and 6.
    struct Case {
        int32_t type;
        const char* key;
        int32_t perpendicular;
        double rotation;
    };
    const Case cases[] = {{2, kPanoramaOptionsKey, 7, 0}, {6, kPanoramaOptionsKey, 7, 0}, {8, kPanoramaOptionsKey, 7, 0},
                          {5, kMosaicOptionsKey, 15, 6}, {9, kMosaicOptionsKey, 15, 6}, {0, kMosaicOptionsKey, 15, 6}};
    for (const Case& c : cases) {
        CAutoStitchOptions options;
        // Moves the resolution off its default first, so the check for 1 below shows that
        // SetDefaults resets a value already set.
        options.SetResolution(4);
        options.SetDefaults(c.type);
        EXPECT_EQ(options.GetKey(), c.key) << c.type;
        EXPECT_EQ(options.GetHorizontalPerpendicularOverlap(), c.perpendicular) << c.type;
        EXPECT_EQ(options.GetVerticalPerpendicularOverlap(), c.perpendicular) << c.type;
        EXPECT_EQ(options.GetRotation(), c.rotation) << c.type;
        EXPECT_EQ(options.GetResolution(), 1);
        EXPECT_EQ(options.GetHorizontalOverlapFrom(), 12);
        EXPECT_EQ(options.GetVerticalOverlapTo(), 70);
    }
    // Without SetDefaults an object already works under the panorama key, which the last test
    // relies on when it calls Load directly.
    EXPECT_EQ(CAutoStitchOptions().GetKey(), kPanoramaOptionsKey);
}

TEST(AutoStitchOptions, SettersClampIntoTheirRanges)
{
    using Setter = std::function<void(CAutoStitchOptions&, int32_t)>;
    using Getter = std::function<int32_t(const CAutoStitchOptions&)>;
    // The rows show the ranges: resolution 1 to 5, lower overlap limit 10 to 95, upper limit 15 to
    // 100, perpendicular overlap 0 to 50. The lower and upper limits have ranges of their own, so
    // 14 becomes 15 as an upper limit but would be a valid lower one.
    struct Case {
        const char* name;
        Setter set;
        Getter get;
        int32_t given, stored;
    };
    const Case cases[] = {
        {"resolution", &CAutoStitchOptions::SetResolution, &CAutoStitchOptions::GetResolution, 0, 1},
        {"resolution", &CAutoStitchOptions::SetResolution, &CAutoStitchOptions::GetResolution, -3, 1},
        {"resolution", &CAutoStitchOptions::SetResolution, &CAutoStitchOptions::GetResolution, 9, 5},
        {"h from", &CAutoStitchOptions::SetHorizontalOverlapFrom, &CAutoStitchOptions::GetHorizontalOverlapFrom, 96, 95},
        {"h to", &CAutoStitchOptions::SetHorizontalOverlapTo, &CAutoStitchOptions::GetHorizontalOverlapTo, 101, 100},
        {"h to", &CAutoStitchOptions::SetHorizontalOverlapTo, &CAutoStitchOptions::GetHorizontalOverlapTo, 14, 15},
        {"v from", &CAutoStitchOptions::SetVerticalOverlapFrom, &CAutoStitchOptions::GetVerticalOverlapFrom, 5, 10},
        {"v to", &CAutoStitchOptions::SetVerticalOverlapTo, &CAutoStitchOptions::GetVerticalOverlapTo, 50, 50},
        {"h across", &CAutoStitchOptions::SetHorizontalPerpendicularOverlap,
         &CAutoStitchOptions::GetHorizontalPerpendicularOverlap, 51, 50},
        {"v across", &CAutoStitchOptions::SetVerticalPerpendicularOverlap,
         &CAutoStitchOptions::GetVerticalPerpendicularOverlap, -1, 0},
    };
    for (const Case& c : cases) {
        // A new object for each row keeps one setter's result from reaching the next check.
        CAutoStitchOptions options;
        c.set(options, c.given);
        EXPECT_EQ(c.get(options), c.stored) << c.name << " " << c.given;
    }
    CAutoStitchOptions options;
    // Rotation is limited to 0 to 15 and keeps its fraction, so 2.5 passes unchanged.
    for (auto [given, stored] : {std::pair{-0.5, 0.0}, {20.0, 15.0}, {2.5, 2.5}}) {
        options.SetRotation(given);
        EXPECT_EQ(options.GetRotation(), stored) << given;
    }
    // A minimum above its maximum is kept as given.
    options.SetHorizontalOverlapFrom(80);
    // 20 lies within the upper limit's own range, and setting it does not pull the lower limit of
    // 80 down.
    options.SetHorizontalOverlapTo(20);
    EXPECT_EQ(options.GetHorizontalOverlapFrom(), 80);
}

TEST(AutoStitchOptions, SaveAndLoadRoundTripThroughTheUsersSettings)
{
    CAutoStitchOptions saved;
    saved.SetDefaults(5);
    saved.SetResolution(3);
    saved.SetHorizontalOverlapFrom(20);
    saved.SetHorizontalOverlapTo(60);
    // The vertical range differs from the horizontal one, 25 to 65 against 20 to 60, so a Load
    // that took the horizontal values in its place would fail below.
    saved.SetVerticalOverlapFrom(25);
    saved.SetVerticalOverlapTo(65);
    saved.SetHorizontalPerpendicularOverlap(10);
    saved.SetVerticalPerpendicularOverlap(11);
    saved.SetRotation(2.345);
    saved.Save();
    // The rotation is stored as a whole number of hundredths: 2.345 goes out as 234 and comes back
    // as 2.34, so the third decimal is lost.
    EXPECT_EQ(GetConfiguration().ReadInt(kConfigCurrentUser, kMosaicOptionsKey, "rotation", 0), 234u);

    CAutoStitchOptions loaded;
    // Type 9 is not the type that was saved, but it shares the mosaic key with type 5, so Load
    // finds the same values.
    loaded.SetDefaults(9);
    loaded.Load();
    EXPECT_EQ(loaded.GetResolution(), 3);
    EXPECT_EQ(loaded.GetHorizontalOverlapFrom(), 20);
    EXPECT_EQ(loaded.GetHorizontalOverlapTo(), 60);
    EXPECT_EQ(loaded.GetVerticalOverlapFrom(), 25);
    EXPECT_EQ(loaded.GetVerticalOverlapTo(), 65);
    EXPECT_EQ(loaded.GetHorizontalPerpendicularOverlap(), 10);
    EXPECT_EQ(loaded.GetVerticalPerpendicularOverlap(), 11);
    EXPECT_DOUBLE_EQ(loaded.GetRotation(), 2.34);
    EXPECT_EQ(loaded.GetKey(), kMosaicOptionsKey);
}

TEST(AutoStitchOptions, LoadTakesTheVerticalRangeFromTheHorizontalOneAndDoesNotClamp)
{
    IConfiguration& store = GetConfiguration();
    // Only three values are written. The test above saves under the mosaic key, so this one counts
    // on the panorama key holding no vertical range, rotation or perpendicular overlap.
    store.WriteInt(kConfigCurrentUser, kPanoramaOptionsKey, "horizontal overlap from", 20);
    store.WriteInt(kConfigCurrentUser, kPanoramaOptionsKey, "horizontal overlap to", 60);
    store.WriteInt(kConfigCurrentUser, kPanoramaOptionsKey, "resolution", 9);
    CAutoStitchOptions options;
    options.SetRotation(1.5);
    options.Load();
    EXPECT_EQ(options.GetVerticalOverlapFrom(), 20);
    EXPECT_EQ(options.GetVerticalOverlapTo(), 60);
    // 9 is outside the 1 to 5 that SetResolution enforces, yet Load keeps it.
    EXPECT_EQ(options.GetResolution(), 9);
    // With no stored value, Load leaves the member as it was: the 1.5 set above and the initial
    // overlap of 7 both survive.
    EXPECT_DOUBLE_EQ(options.GetRotation(), 1.5);
    EXPECT_EQ(options.GetHorizontalPerpendicularOverlap(), 7);
}

} // namespace
