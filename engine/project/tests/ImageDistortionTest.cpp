/*
 * Checks how a distortion object derives its optical centre, reference radius and tables from a
 * lens and an image size, and how it stays up to date. It listens to the lens: a change to
 * misalignment or distortion coefficients shows in its results without a further call, while a new
 * image size is set on the object itself. It also shares ownership of the lens, and a copy
 * registers as a listener of its own.
 */
#include "engine/project/lens/ImageDistortion.h"

#include <gtest/gtest.h>

using namespace Vantor;

// The misalignment is a percentage of the side, added to the middle. For -3 and a width of 801
// that is 400.5 - 24.03 = 376.47, and for 7 and a height of 600 it is 300 + 42 = 342. An empty
// image has its centre at 0, 0.
TEST(ImageDistortion, TheOpticalCentreIsTheImageCentreMovedByTheMisalignment)
{
    struct Case {
        int32_t horizontal, vertical, width, height;
        CDoublePoint centre;
    } cases[] = {
        {0, 0, 2000, 1500, {1000, 750}},
        {10, 0, 2000, 1500, {1200, 750}},
        {-3, 7, 801, 600, {376.47, 342}},
        {0, 0, 0, 0, {0, 0}},
    };
    for (const Case& c : cases) {
        CSmartPtr<CLens> lens = MakeCounted<CLens>();
        lens->GetMisalignment().SetHorizontal(c.horizontal);
        lens->GetMisalignment().SetVertical(c.vertical);
        const CImageDistortion distortion(lens, c.width, c.height);
        EXPECT_NEAR(distortion.GetOpticalCentre().x, c.centre.x, 1e-9) << c.horizontal << " " << c.width;
        EXPECT_NEAR(distortion.GetOpticalCentre().y, c.centre.y, 1e-9) << c.vertical << " " << c.height;
    }
}

TEST(ImageDistortion, FollowsTheLensMisalignmentDistortionAndSize)
{
    CSmartPtr<CLens> lens = MakeCounted<CLens>();
    CImageDistortion distortion(lens, 2000, 1000);
    EXPECT_FALSE(lens->IsUnchanged());
    // Without distortion coefficients there are no tables; they appear once K2 is set further
    // down.
    EXPECT_FALSE(distortion.GetDistortionProjection().HasTables());
    // The reference radius is half the longer side: 1000 for 2000 x 1000, and 400 after the change
    // to 600 x 800.
    EXPECT_EQ(distortion.GetDistortionProjection().GetReferenceRadius(), 1000);

    lens->GetMisalignment().SetHorizontal(-5);
    EXPECT_EQ(distortion.GetOpticalCentre().x, 900);

    lens->GetDistortion().SetK2(-12);
    EXPECT_EQ(distortion.GetDistortionProjection().GetDistortion().GetK2(), -12);
    EXPECT_TRUE(distortion.GetDistortionProjection().HasTables());

    distortion.SetSize(600, 800);
    EXPECT_EQ(distortion.GetWidth(), 600);
    EXPECT_EQ(distortion.GetHeight(), 800);
    // The misalignment of -5 outlives the new size and is applied to the new width: 300 - 30 =
    // 270.
    EXPECT_EQ(distortion.GetOpticalCentre().x, 270);
    EXPECT_EQ(distortion.GetOpticalCentre().y, 400);
    EXPECT_EQ(distortion.GetDistortionProjection().GetReferenceRadius(), 400);
}

TEST(ImageDistortion, ACopyListensToTheSameLensAndOutlivesTheOriginal)
{
    CSmartPtr<CLens> lens = MakeCounted<CLens>();
    lens->GetDistortion().SetK1(9);
    auto original = MakeCounted<CImageDistortion>(lens, 1600, 1200);
    auto copy = MakeCounted<CImageDistortion>(*original);
    EXPECT_EQ(copy->GetOpticalCentre().x, 800);
    EXPECT_EQ(copy->GetDistortionProjection().GetDistortion().GetK1(), 9);
    EXPECT_TRUE(copy->GetDistortionProjection().HasTables());

    original.Reset(); // unregisters the original alone
    lens->GetMisalignment().SetVertical(10);
    // The vertical 10 % of 1200 is 120, added to the middle at 600. The copy can only know this if
    // it is registered itself.
    EXPECT_EQ(copy->GetOpticalCentre().y, 720);
    copy.Reset();
    lens->GetDistortion().SetK1(3); // nobody listens any more
    EXPECT_EQ(lens->GetDistortion().GetK1(), 3);
}

TEST(ImageDistortion, KeepsItsLensAliveAndStandsInADefaultLensForNone)
{
    CSmartPtr<CLens> lens = MakeCounted<CLens>();
    CLens* held = lens.Get();
    auto distortion = MakeCounted<CImageDistortion>(lens, 100, 50);
    // From here on only the distortion object keeps the lens alive, so the raw pointer is valid
    // just as long as that object is.
    lens.Reset();
    EXPECT_EQ(&distortion->GetLens(), held);
    held->GetMisalignment().SetHorizontal(10);
    EXPECT_EQ(distortion->GetOpticalCentre().x, 60);

    // A null lens is replaced by a rectilinear one without misalignment, so GetLens can return a
    // reference and the centre is the plain middle.
    const CImageDistortion withoutLens(nullptr, 300, 200);
    EXPECT_EQ(withoutLens.GetLens().GetType(), ELensType::Rectilinear);
    EXPECT_EQ(withoutLens.GetOpticalCentre().x, 150);
    EXPECT_EQ(withoutLens.GetOpticalCentre().y, 100);
}
