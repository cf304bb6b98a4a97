/*
 * Checks where an image is placed, either on a sphere by centre, tilt and roll or on a plane by
 * four corners, and how changes are announced. The project type given at construction selects the
 * kind of placement. Setters notify the registered handlers with one code per real change, and
 * linking tilt to latitude makes the two move together under a single code. Copies take the
 * placement but not the handlers, and a position that is destroyed tells its handlers so, which is
 * why handlers must outlive it or be removed first.
 */
#include "engine/project/ImagePosition.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Vantor;

namespace {

// Type 7 gives a spherical placement and type 5 a planar one; the tests use them as samples of the
// two kinds.
constexpr int32_t kPanorama = 7;
constexpr int32_t kMosaic = 5;

using Codes = std::vector<ELensNotification>;

// Records the codes in order of arrival, so a test can check both which changes were announced and
// how often.
class CCodeLog : public ILensNotificationHandler {
public:
    Codes codes;
    void OnLensChanged(ELensNotification code) override { codes.push_back(code); }
};

// A spherical position with the given values, set before any listener is added.
CImagePosition Spherical(double longitude, double latitude, double tilt, double roll)
{
    CImagePosition position(kPanorama);
    position.SetCentre({longitude, latitude});
    position.SetTilt(tilt);
    position.SetRoll(roll);
    return position;
}

CImagePosition Planar(const CQuadrilateral& corners)
{
    CImagePosition position(kMosaic);
    position.SetCorners(corners);
    return position;
}

} // namespace

TEST(ImagePosition, PlacementKindFollowsTheProjectType)
{
    const EPlacementKind expected[] = {
        EPlacementKind::Planar,    // 0: no such type
        EPlacementKind::Spherical, EPlacementKind::Spherical, EPlacementKind::Spherical,
        EPlacementKind::Spherical, // 1-4 lens wizard
        EPlacementKind::Planar,    // 5 mosaic
        EPlacementKind::Spherical, EPlacementKind::Spherical, EPlacementKind::Spherical, // 6-8 panorama
        EPlacementKind::Planar,    // 9 batch cropping
        EPlacementKind::Planar,    // 10: no such type
    };
    for (int32_t type = 0; type < int32_t(std::size(expected)); ++type) {
        EXPECT_EQ(GetPlacementKind(type), expected[type]) << type;
        // The constructor has to apply the same mapping as the free function.
        EXPECT_EQ(CImagePosition(type).GetPlacementKind(), expected[type]) << type;
    }
    const CImagePosition fresh(kPanorama);
    EXPECT_EQ(fresh.GetRoll(), 0);
    EXPECT_EQ(fresh.GetTilt(), 0);
    EXPECT_FALSE(fresh.IsTiltLinkedToLatitude());
}

TEST(ImagePosition, SettersAnnounceOnlyRealChanges)
{
    CImagePosition position = Spherical(20, 5, 3, 1);
    CCodeLog log;
    position.AddHandler(&log);

    // Setting the values already present must stay silent, or listeners would do needless work.
    position.SetRoll(1);
    position.SetTilt(3);
    position.SetCentre({20, 5});
    EXPECT_TRUE(log.codes.empty());

    position.SetRoll(2);
    position.SetTilt(4);
    position.SetCentre({21, 5});
    position.SetCentre({21, 5 + 1e-12}); // within the point tolerance, yet a change
    EXPECT_EQ(log.codes, (Codes{ELensNotification::Roll, ELensNotification::Tilt, ELensNotification::Centre,
                                ELensNotification::Centre}));
    EXPECT_EQ(position.GetRoll(), 2);
    EXPECT_EQ(position.GetTilt(), 4);
    EXPECT_EQ(position.GetCentre().y, 5 + 1e-12);
    EXPECT_EQ(position.GetCentre().x, 21);
    // The log is declared after the position and so destroyed before it. Without this call the
    // position would announce its end to a log that no longer exists.
    position.RemoveHandler(&log);
}

TEST(ImagePosition, LinkedTiltAndLatitudeChangeTogether)
{
    CImagePosition position = Spherical(30, 5, 10, 0);
    // Switching the link on does not align the two values: tilt 10 and latitude 5 stay apart until
    // the next setter runs.
    position.SetTiltLinkedToLatitude(true);
    CCodeLog log;
    position.AddHandler(&log);

    position.SetTilt(10); // tilt already 10, latitude 5: both become 10
    EXPECT_EQ(position.GetCentre().y, 10);
    position.SetTilt(10);
    // One code stands for both values, instead of separate ones for tilt and centre, and the
    // repeated call adds none.
    EXPECT_EQ(log.codes, (Codes{ELensNotification::CentreWithLinkedTilt}));

    log.codes.clear();
    position.SetCentre({30, 10}); // nothing changes
    // The link works in both directions: the new latitude -20 becomes the tilt as well, while the
    // longitude changes independently.
    position.SetCentre({40, -20});
    EXPECT_EQ(log.codes, (Codes{ELensNotification::CentreWithLinkedTilt}));
    EXPECT_EQ(position.GetTilt(), -20);
    EXPECT_EQ(position.GetCentre().x, 40);
    position.RemoveHandler(&log);
}

TEST(ImagePosition, SettingTheCurrentCentreLinkedAnnouncesOnlyWhenTheTiltDiffers)
{
    // The centre that is set equals the present one, latitude 5, so only a tilt other than 5 makes
    // the call a change. Comparing the centre alone would leave the tilt at 7.
    struct {
        double tilt;
        bool announced;
    } cases[] = {{7, true}, {5, false}};
    for (const auto& c : cases) {
        CImagePosition position = Spherical(30, 5, c.tilt, 0);
        position.SetTiltLinkedToLatitude(true);
        CCodeLog log;
        position.AddHandler(&log);
        position.SetCentre({30, 5});
        EXPECT_EQ(log.codes.size(), c.announced ? 1u : 0u) << c.tilt;
        EXPECT_EQ(position.GetTilt(), 5);
        position.RemoveHandler(&log);
    }

    // SetCentreLinked works without the link switched on.
    CImagePosition position = Spherical(30, 5, 7, 0);
    // Aligns the tilt for this one call: 7 becomes the latitude 5.
    position.SetCentreLinked({30, 5});
    EXPECT_EQ(position.GetTilt(), 5);
}

TEST(ImagePosition, DestructionAnnouncesThatThePositionGoes)
{
    // The logs stand outside the inner block so that they are still alive when the position
    // announces its end.
    CCodeLog first, second;
    {
        CImagePosition position(kPanorama);
        position.AddHandler(&first);
        position.AddHandler(&second);
    }
    EXPECT_EQ(first.codes, (Codes{ELensNotification::PositionGone}));
    EXPECT_EQ(second.codes, (Codes{ELensNotification::PositionGone}));
}

TEST(ImagePosition, CopiesCarryThePlacementButNotTheListeners)
{
    CCodeLog log;
    CImagePosition original = Spherical(1, 2, 3, 4);
    original.SetTiltLinkedToLatitude(true);
    original.AddHandler(&log);
    {
        CImagePosition copy(original);
        EXPECT_TRUE(copy.HasSamePlacement(original));
        EXPECT_TRUE(copy.IsTiltLinkedToLatitude());
        // Neither this change nor the destruction of the copy at the end of the block may reach
        // the original's log.
        copy.SetRoll(9);
    }
    EXPECT_TRUE(log.codes.empty());

    // Assignment keeps the target's listeners and announces nothing.
    CImagePosition target(kMosaic);
    CCodeLog targetLog;
    target.AddHandler(&targetLog);
    // The target changes from planar to spherical, so the kind is part of what is assigned. Its
    // listener hears nothing of it and has to be told by other means.
    target = original;
    EXPECT_TRUE(target.HasSamePlacement(original));
    EXPECT_EQ(target.GetPlacementKind(), EPlacementKind::Spherical);
    EXPECT_TRUE(targetLog.codes.empty());
    // The assigned roll is 4, so 5 is a real change, and the code shows that the listener is still
    // registered.
    target.SetRoll(5);
    EXPECT_EQ(targetLog.codes, (Codes{ELensNotification::Roll}));
    EXPECT_TRUE(log.codes.empty());
    target.RemoveHandler(&targetLog);
    original.RemoveHandler(&log);
}

TEST(ImagePosition, SamePlacementComparesTheWholePlacement)
{
    const CQuadrilateral square = CQuadrilateral::FromRect(0, 0, 100, 80);
    // The turn maps x, y to -y, x, so the corner 100, 0 goes to 0, 100. The top-left corner stays
    // at 0, 0 in both the turned and the scaled shape, so comparing that corner alone would call
    // them equal.
    CQuadrilateral turned = square; // a quarter turn about the top-left corner
    turned.topRight = {0, 100};
    turned.bottomLeft = {-80, 0};
    turned.bottomRight = {-80, 100};
    CQuadrilateral scaled = square;
    scaled.Scale(2);
    CQuadrilateral nearly = square;
    nearly.bottomRight.x += 1e-9;

    // Centres and corners are compared with a tolerance of 1e-8, so 5e-9 is still the same and
    // 1e-7 is not. Tilt and roll are compared exactly: a difference of 1e-12 is enough.
    struct {
        const char* what;
        CImagePosition a;
        CImagePosition b;
        bool same;
    } cases[] = {
        {"equal spheres", Spherical(10, 20, 3, 4), Spherical(10, 20, 3, 4), true},
        {"centres within 1e-8", Spherical(10, 20, 3, 4), Spherical(10 + 5e-9, 20 - 5e-9, 3, 4), true},
        {"centres apart", Spherical(10, 20, 3, 4), Spherical(10 + 1e-7, 20, 3, 4), false},
        {"tilts apart", Spherical(10, 20, 3, 4), Spherical(10, 20, 3 + 1e-12, 4), false},
        {"rolls apart", Spherical(10, 20, 3, 4), Spherical(10, 20, 3, 4 + 1e-12), false},
        {"kinds apart", CImagePosition(kPanorama), CImagePosition(kMosaic), false},
        {"equal corners", Planar(square), Planar(square), true},
        {"corners within 1e-8", Planar(square), Planar(nearly), true},
        {"turned about the top-left corner", Planar(square), Planar(turned), false},
        {"scaled about the top-left corner", Planar(square), Planar(scaled), false},
    };
    for (const auto& c : cases) {
        // Asked in both directions, as the answer must not depend on which position is the
        // argument.
        EXPECT_EQ(c.a.HasSamePlacement(c.b), c.same) << c.what;
        EXPECT_EQ(c.b.HasSamePlacement(c.a), c.same) << c.what;
    }
}
