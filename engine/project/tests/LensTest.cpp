/*
 * Checks CLens as a whole: default values, the ranges of its angles, focal length conversion,
 * copying, and which changes its listeners hear. A listener added to the lens also hears the
 * distortion and misalignment inside it, so one log receives codes from all three. The type limits
 * the field of view, so a type has to be set before a wide angle, and changing it can narrow the
 * stored angle. Setters clear the unchanged mark even where they announce nothing. Listeners are
 * raw pointers that the tests take off before the log goes away.
 */
#include "engine/project/lens/Lens.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

using namespace Vantor;

namespace {

using Codes = std::vector<ELensNotification>;
constexpr ELensNotification kType = ELensNotification::LensType;
constexpr ELensNotification kFieldOfView = ELensNotification::FieldOfView;
constexpr ELensNotification kDistortion = ELensNotification::Distortion;
constexpr ELensNotification kMisalignment = ELensNotification::Misalignment;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Records the code before running the action, so codes caused by the action follow in the same
// log. The action lets a test change the lens or its listeners from inside a notification.
class CCodeLog : public ILensNotificationHandler {
public:
    Codes codes;
    std::function<void(ELensNotification)> action;
    void OnLensChanged(ELensNotification code) override
    {
        codes.push_back(code);
        if (action) action(code);
    }
};

// Used for a fresh lens, a reset one and a stock lens, which must agree in each value, the
// unchanged mark included.
void ExpectDefaults(const CLens& lens)
{
    EXPECT_TRUE(lens.IsUnchanged());
    EXPECT_EQ(lens.GetType(), ELensType::Rectilinear);
    EXPECT_EQ(lens.GetName(), "");
    EXPECT_EQ(lens.GetDescription(), "");
    EXPECT_EQ(lens.GetFieldOfView(), 58.0);
    EXPECT_EQ(lens.GetCircleCentre().x, 0.5);
    EXPECT_EQ(lens.GetCircleCentre().y, 0.5);
    EXPECT_EQ(lens.GetCircleRadius(), 0.5);
    EXPECT_EQ(lens.GetImageWidth(), 0u);
    EXPECT_TRUE(lens.GetDistortion().IsNull());
    EXPECT_TRUE(lens.GetMisalignment().IsNull());
    EXPECT_EQ(lens.GetRoll().Get(), 0.0);
    EXPECT_EQ(lens.GetTilt().Get(), 0.0);
}

// A lens with every value away from its default, set before any listener is added.
CSmartPtr<CLens> ChangedLens()
{
    CSmartPtr<CLens> lens = MakeCounted<CLens>();
    // The type comes first: a rectilinear lens, the default, would cut the 190 degrees below to
    // 120.
    lens->SetType(ELensType::CircularFisheye);
    lens->SetFieldOfView(190);
    lens->SetName("Wide");
    lens->SetDescription("test lens");
    lens->SetCircleCentre({0.49, 0.52});
    lens->SetCircleRadius(0.45);
    lens->SetImageWidth(3000);
    lens->GetDistortion().SetK1(7);
    lens->GetDistortion().SetK3(-2);
    lens->GetMisalignment().SetHorizontal(4);
    lens->GetMisalignment().SetVertical(-1);
    lens->SetRoll(3);
    lens->SetTilt(-20);
    return lens;
}

// Compares values only. Listeners and reference counts belong to the object and are checked by the
// tests themselves.
void ExpectSameValues(const CLens& a, const CLens& b)
{
    EXPECT_EQ(a.IsUnchanged(), b.IsUnchanged());
    EXPECT_EQ(a.GetType(), b.GetType());
    EXPECT_EQ(a.GetName(), b.GetName());
    EXPECT_EQ(a.GetDescription(), b.GetDescription());
    EXPECT_EQ(a.GetFieldOfView(), b.GetFieldOfView());
    EXPECT_EQ(a.GetCircleCentre().x, b.GetCircleCentre().x);
    EXPECT_EQ(a.GetCircleCentre().y, b.GetCircleCentre().y);
    EXPECT_EQ(a.GetCircleRadius(), b.GetCircleRadius());
    EXPECT_EQ(a.GetImageWidth(), b.GetImageWidth());
    EXPECT_TRUE(a.GetDistortion().IsEqual(b.GetDistortion()));
    EXPECT_TRUE(a.GetMisalignment().IsEqual(b.GetMisalignment()));
    EXPECT_EQ(a.GetRoll(), b.GetRoll());
    EXPECT_EQ(a.GetTilt(), b.GetTilt());
}

} // namespace

TEST(Lens, NewAndResetLensesHaveTheDefaultValues)
{
    const CSmartPtr<CLens> fresh = MakeCounted<CLens>();
    ExpectDefaults(*fresh);

    CSmartPtr<CLens> lens = ChangedLens();
    CCodeLog log;
    lens->AddHandler(&log);
    // Everything returns to its default, including distortion and misalignment, without a
    // notification.
    lens->Reset();
    ExpectDefaults(*lens);
    EXPECT_TRUE(log.codes.empty());
    // The log is declared after the lens and so destroyed before it; the lens must not be left
    // with a pointer to it.
    lens->RemoveHandler(&log);
}

TEST(Lens, FieldOfViewIsClampedToTheRangeOfTheType)
{
    struct Case {
        ELensType type;
        double value, stored;
    } cases[] = {
        {ELensType::Rectilinear, 0.5, 1},
        {ELensType::Rectilinear, -20, 1},
        {ELensType::Rectilinear, 150, 120},
        {ELensType::Rectilinear, 75.5, 75.5},
        {ELensType::FullFrameFisheye, 200, 180},
        {ELensType::FullFrameFisheye, 180, 180},
        {ELensType::CircularFisheye, 300, 220},
        {ELensType::CircularFisheye, std::numeric_limits<double>::infinity(), 220},
        {ELensType::CircularFisheye, kNaN, 58}, // ignored
    };
    for (const Case& c : cases) {
        // A new lens for each row, so the ignored NaN leaves the default 58 and not a value from
        // the row before.
        CLens lens;
        // The range depends on the type, so the type has to be in place before the value is set.
        lens.SetType(c.type);
        lens.SetFieldOfView(c.value);
        EXPECT_EQ(lens.GetFieldOfView(), c.stored) << int(c.type) << " " << c.value;
    }
    const double maxima[] = {120, 180, 220};
    // The numeric value of the type is the index into the maxima, so reordering the types would
    // break this loop.
    for (int32_t type = 0; type < 3; ++type) {
        CLens lens;
        lens.SetType(ELensType(type));
        EXPECT_EQ(lens.GetMaxFieldOfView(), maxima[type]);
    }
}

TEST(Lens, FieldOfViewIsAnnouncedOnlyWhenTheStoredValueChanges)
{
    CLens lens;
    lens.SetType(ELensType::CircularFisheye);
    CCodeLog log;
    lens.AddHandler(&log);
    lens.SetUnchanged(true);

    // The 58 of a new lens becomes 220, the maximum of the type, which is a change and is
    // announced.
    lens.SetFieldOfView(300);
    EXPECT_EQ(log.codes, Codes{kFieldOfView});
    EXPECT_FALSE(lens.IsUnchanged());

    lens.SetUnchanged(true);
    // The comparison is made after clamping: 300 becomes 220, which is stored already, so nobody
    // is called. The unchanged mark is cleared all the same. A distortion coefficient behaves
    // differently and would be announced here.
    lens.SetFieldOfView(300); // stores 220 again
    lens.SetFieldOfView(220);
    EXPECT_EQ(log.codes, Codes{kFieldOfView});
    EXPECT_FALSE(lens.IsUnchanged());

    lens.SetUnchanged(true);
    // NaN is dropped before anything else happens, so even the mark survives it.
    lens.SetFieldOfView(kNaN);
    EXPECT_TRUE(lens.IsUnchanged());
    lens.RemoveHandler(&log);
}

TEST(Lens, TypeChangesAreAnnouncedAndNarrowTheFieldOfView)
{
    CLens lens;
    CCodeLog log;
    lens.AddHandler(&log);

    lens.SetUnchanged(true);
    // Setting the current type counts as an edit for the mark but not as a change for the
    // listeners.
    lens.SetType(ELensType::Rectilinear); // the same type
    EXPECT_TRUE(log.codes.empty());
    EXPECT_FALSE(lens.IsUnchanged());

    lens.SetType(ELensType::CircularFisheye);
    lens.SetFieldOfView(200);
    log.codes.clear();
    // The 200 degrees do not fit the new type and shrink to 180. Listeners hear the type first and
    // then the field of view.
    lens.SetType(ELensType::FullFrameFisheye);
    EXPECT_EQ(log.codes, (Codes{kType, kFieldOfView}));
    EXPECT_EQ(lens.GetFieldOfView(), 180);
    EXPECT_GT(lens.GetFocalLengthForWidth(1000), 0);

    log.codes.clear();
    lens.SetType(ELensType::Rectilinear);
    EXPECT_EQ(log.codes, (Codes{kType, kFieldOfView}));
    EXPECT_EQ(lens.GetFieldOfView(), 120);
    // At 120 degrees the length is 500 / tan(60), about 289. Keeping 180 degrees would put the
    // tangent at its pole and the length near 0.
    EXPECT_GT(lens.GetFocalLengthForWidth(1000), 0);

    log.codes.clear();
    lens.SetType(ELensType::CircularFisheye); // wider range: the field of view stays
    EXPECT_EQ(log.codes, Codes{kType});
    EXPECT_EQ(lens.GetFieldOfView(), 120);

    log.codes.clear();
    lens.SetType(ELensType(7)); // no such type: ignored
    lens.SetType(ELensType(-1));
    EXPECT_EQ(lens.GetType(), ELensType::CircularFisheye);
    EXPECT_TRUE(log.codes.empty());
    lens.RemoveHandler(&log);
}

TEST(Lens, ListenersHearTheLensItsDistortionAndItsMisalignment)
{
    CLens lens;
    CCodeLog log;
    lens.AddHandler(&log);
    lens.SetType(ELensType::FullFrameFisheye);
    lens.SetFieldOfView(150);
    lens.GetDistortion().SetK2(5);
    lens.GetMisalignment().SetHorizontal(2);
    // From here to the image width the values are stored silently: the expected list ends with the
    // misalignment.
    lens.SetName("name");
    lens.SetDescription("description");
    lens.SetRoll(4);
    lens.SetTilt(4);
    lens.SetImageWidth(800);
    EXPECT_EQ(log.codes, (Codes{kType, kFieldOfView, kDistortion, kMisalignment}));

    // One removal has to detach the listener from the lens, its distortion and its misalignment,
    // as the three changes below show.
    lens.RemoveHandler(&log);
    log.codes.clear();
    lens.SetType(ELensType::Rectilinear);
    lens.GetDistortion().SetK2(6);
    lens.GetMisalignment().SetHorizontal(3);
    EXPECT_TRUE(log.codes.empty());
}

TEST(Lens, ListenerRemovingItselfIsNotCalledAgain)
{
    CLens lens;
    CCodeLog leaving, staying;
    leaving.action = [&](ELensNotification) {
        lens.RemoveHandler(&leaving);
        // The angle goes from 58 to 90, a real change, so a nested notification is sent. It must
        // skip the listener that has just removed itself.
        lens.SetFieldOfView(90); // a nested notification while the first one runs
    };
    lens.AddHandler(&leaving);
    lens.AddHandler(&staying);
    lens.SetType(ELensType::CircularFisheye);
    EXPECT_EQ(leaving.codes, Codes{kType});
    // The order is reversed for the second listener: the nested field of view reaches it before
    // the outer notification gets to it with the type.
    EXPECT_EQ(staying.codes, (Codes{kFieldOfView, kType}));

    staying.codes.clear();
    lens.SetFieldOfView(100);
    // The listener removed itself during a call from the lens, yet it must be gone from the
    // distortion and misalignment too.
    lens.GetDistortion().SetK1(1);
    lens.GetMisalignment().SetVertical(1);
    EXPECT_EQ(leaving.codes, Codes{kType});
    EXPECT_EQ(staying.codes, (Codes{kFieldOfView, kDistortion, kMisalignment}));
    lens.RemoveHandler(&staying);
}

TEST(Lens, NameAndDescriptionClearTheUnchangedMarkSilently)
{
    CLens lens;
    CCodeLog log;
    lens.AddHandler(&log);
    lens.SetName("Standard 50");
    EXPECT_EQ(lens.GetName(), "Standard 50");
    EXPECT_FALSE(lens.IsUnchanged());
    lens.SetUnchanged(true);
    // The description is empty already; setting the same text still clears the mark.
    lens.SetDescription("");
    EXPECT_FALSE(lens.IsUnchanged());
    EXPECT_TRUE(log.codes.empty());
    lens.RemoveHandler(&log);
}

TEST(Lens, RollAndTiltAreClamped)
{
    // One lens runs through all rows, so the NaN row expects the values of the row before. Roll
    // stops at 15 either way and tilt at 75: 80 is stored as 15 and 75.
    struct Case {
        double value, roll, tilt;
    } cases[] = {{10, 10, 10}, {20, 15, 20}, {-16, -15, -16}, {80, 15, 75}, {-90, -15, -75}, {kNaN, -15, -75}};
    CLens lens;
    for (const Case& c : cases) {
        lens.SetRoll(c.value);
        lens.SetTilt(c.value);
        EXPECT_EQ(lens.GetRoll().Get(), c.roll) << c.value;
        EXPECT_EQ(lens.GetTilt().Get(), c.tilt) << c.value;
    }
    // The value types clamp on construction, so the limits hold without a lens. For tilt, -40 lies
    // inside the range and stays.
    EXPECT_EQ(CLensRoll(40).Get(), 15);
    EXPECT_EQ(CLensTilt(-40).Get(), -40);
}

TEST(Lens, FocalLengthFollowsTheTypeAndFieldOfViewInverts)
{
    // The factor turns degrees into radians. The fisheye formulas use a quarter of the field of
    // view, and 180 / 4 is 45.
    const double quarterTurnSine = std::sin(45 * 0.01745329252);
    // Rectilinear is half the width over the tangent of half the angle: 500 / tan(45) = 500. The
    // full frame fisheye gives 1000 / (4 sin 45), about 353.6. The circular one starts from the
    // circle radius as a share of the width: 0.5 gives the same 353.6 and 0.25 half of it.
    struct Case {
        ELensType type;
        double fieldOfView, circleRadius, focalFor1000;
    } cases[] = {
        {ELensType::Rectilinear, 90, 0.5, 500 / std::tan(45 * 0.01745329252)},
        {ELensType::FullFrameFisheye, 180, 0.5, 1000 / (4 * quarterTurnSine)},
        {ELensType::CircularFisheye, 180, 0.5, 500 / (2 * quarterTurnSine)},
        {ELensType::CircularFisheye, 180, 0.25, 250 / (2 * quarterTurnSine)},
    };
    for (const Case& c : cases) {
        CLens lens;
        lens.SetType(c.type);
        lens.SetFieldOfView(c.fieldOfView);
        lens.SetCircleRadius(c.circleRadius);
        EXPECT_NEAR(lens.GetFocalLengthForWidth(1000), c.focalFor1000, 1e-9) << int(c.type);
        // Until an image width is set there is no length in pixels, and 0 is returned.
        EXPECT_EQ(lens.GetFocalLengthInPixels(), 0.0); // image width 0
        lens.SetImageWidth(1000);
        EXPECT_EQ(lens.GetFocalLengthInPixels(), lens.GetFocalLengthForWidth(1000));
        // The film length is the pixel formula with the longer film side as the width: 36 for film
        // 0 and 28.8 for film 1.
        EXPECT_EQ(lens.GetFocalLengthForFilm(0), lens.GetFocalLengthForWidth(36)); // the long side
        EXPECT_EQ(lens.GetFocalLengthForFilm(1), lens.GetFocalLengthForWidth(28.8));

        // Converts an angle to a length and back for a narrow, the default and the row's own
        // angle; each lies within the range of its type, so none is clamped on the way in.
        for (double fieldOfView : {10.0, 58.0, c.fieldOfView}) {
            lens.SetFieldOfView(fieldOfView);
            EXPECT_NEAR(lens.GetFieldOfView(lens.GetFocalLengthForWidth(1000), 1000), fieldOfView, 1e-6)
                << int(c.type) << " " << fieldOfView;
        }
    }
    CLens fisheye;
    fisheye.SetType(ELensType::FullFrameFisheye);
    // A length of 1 asks for the arcsine of 1000 / 4 = 250, which does not exist. Limited to 1 it
    // gives 90 degrees, times 4 is 360. The conversion does not apply the type's maximum of 180.
    EXPECT_NEAR(fisheye.GetFieldOfView(1, 1000), 360, 1e-6); // beyond the equisolid range: clamped
}

TEST(Lens, FilmSizesByType)
{
    // The flag picks the second side, which is never shorter than the first. Numbers outside the
    // table, such as 10 and -1, fall back to 36 x 36.
    struct Case {
        int32_t film;
        double first, second;
    } cases[] = {{0, 24, 36},     {1, 16.2, 28.8}, {2, 19.2, 28.8}, {3, 19.2, 57.6}, {4, 42, 56},
                 {5, 56, 56},     {6, 56, 65.33},  {7, 56, 84},     {8, 36, 36},     {9, 25.8, 34.4},
                 {10, 36, 36},    {-1, 36, 36}};
    for (const Case& c : cases) {
        EXPECT_EQ(CLens::GetFilmSize(c.film, false), c.first) << c.film;
        EXPECT_EQ(CLens::GetFilmSize(c.film, true), c.second) << c.film;
    }
}

TEST(Lens, CopiesCarryEveryValueButNoListeners)
{
    CSmartPtr<CLens> source = ChangedLens();
    CCodeLog log;
    source->AddHandler(&log);
    // A stock lens is built without arguments and must equal a new lens.
    const CStockLens stock;
    ExpectDefaults(stock);

    CSmartPtr<CLens> copy = MakeCounted<CLens>(*source);
    ExpectSameValues(*copy, *source);
    // The copy starts counting for itself and is held by this one pointer.
    EXPECT_EQ(copy->GetRefCount(), 1);
    // The changes reach into the distortion and misalignment of the copy, so a listener carried
    // over with either part would show up in the log.
    copy->SetType(ELensType::Rectilinear);
    copy->GetDistortion().SetK1(0);
    copy->GetMisalignment().SetVertical(0);
    EXPECT_TRUE(log.codes.empty());
    source->RemoveHandler(&log);
}

TEST(Lens, AssignmentAnnouncesOnlyThroughTheDistortionAndMisalignment)
{
    CSmartPtr<CLens> source = ChangedLens();
    CSmartPtr<CLens> target = MakeCounted<CLens>();
    target->GetDistortion().SetK1(7); // K1 equal already: only K3 changes
    CCodeLog log;
    target->AddHandler(&log);

    *target = *source;
    ExpectSameValues(*target, *source);
    // K1 is 7 on both sides and K2 is 0, so only K3 announces, while the misalignment announces
    // both of its values. Type and field of view change as well, but without a code.
    EXPECT_EQ(log.codes, (Codes{kDistortion, kMisalignment, kMisalignment}));
    EXPECT_EQ(target->GetRefCount(), 1);

    log.codes.clear();
    target->SetFieldOfView(100); // the target keeps its listeners
    EXPECT_EQ(log.codes, Codes{kFieldOfView});
    target->RemoveHandler(&log);
}
