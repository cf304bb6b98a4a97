#include "engine/stitching/lenswizard/LensWizardProject.h"

#include "engine/foundation/Error.h"
#include "engine/foundation/ProgressInterfaces.h"
#include "engine/imagestore/MultiResolutionBitmap.h"
#include "engine/project/ImagePosition.h"
#include "engine/project/lens/Lens.h"
#include "engine/project/tests/ProjectTestSupport.h"
#include "engine/project/warps/EquiRectProjection.h"
#include "engine/stitching/ExecutionContext.h"
#include "engine/stitching/ExecutionImageInfo.h"
#include "testing/Samples.h"
#include "testing/TempFolder.h"

#include "engine/stitching/tests/SampleTruthTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace Vantor {
namespace {

using namespace ::ProjectTesting;
using namespace ::SampleTruthTesting;
using Execution::CContext;
using Execution::CImageInfo;

// The project the user edits, with the hand-back of a finished run open to the test.
class CUserLensWizard : public CProjectLensWizard {
public:
    using CProjectLensWizard::CProjectLensWizard;
    using CProjectLensWizard::OnExecutionFinished;
};

// A lens wizard whose optimiser and rendering are stood in for: each optimisation is recorded and
// may move the images; rendering records its mode.
class CScriptedLensWizard : public CProjectLensWizard {
public:
    using CProjectLensWizard::CProjectLensWizard;
    void OptimizeLens(CContext& context, uint32_t variables, double roll, IProgressNotifier*) override
    {
        masks.push_back(variables);
        rolls.push_back(roll);
        if (place) place(context, variables);
    }
    bool RenderResult(CContext&, int32_t mode) override
    {
        renderModes.push_back(mode);
        return true;
    }

    std::function<void(CContext&, uint32_t)> place;
    std::vector<uint32_t> masks;
    std::vector<double> rolls;
    std::vector<int32_t> renderModes;
};

// Stops the project after a number of progress reports.
class CStopAfterReports : public IProgressHandler {
public:
    CStopAfterReports(IProject& project, int reports) : m_project(project), m_left(reports) {}
    void SetText(const char*) override {}
    void SetProgress(double) override
    {
        if (--m_left == 0) m_project.Terminate(kTerminatedByUser);
    }
    void OnEnd(CTask*) override {}

private:
    IProject& m_project;
    int m_left;
};

class LensWizardExecutionTest : public ::testing::Test {
protected:
    // A two-image row as the factory makes it (the lens reset to its defaults), its images of one
    // gradient picture of the size.
    template <class Project>
    CSmartPtr<Project> MakeProject(int32_t width, int32_t height)
    {
        RawLibrary();
        const std::string path = (temp.Path() / "image.qvr").string();
        WriteRawFile(path, *MakeGradient(width, height));
        auto project = MakeCounted<Project>(PT_LENS_WIZARD_1_ROW_2_IMAGES);
        project->ResetToDefaults();
        std::vector<CImageListEntry> entries;
        for (uint32_t i = 0; i < 2; ++i) {
            entries.emplace_back(path, CImageNumber(EImageNumberKind::Number, 0, i), kNoImageSerial);
            entries.back().originalWidth = width;
            entries.back().originalHeight = height;
        }
        CError report;
        EXPECT_TRUE(project->SetImages(entries, report)) << report.GetErrorText();
        return project;
    }

    // The nine flags of the junction where the user would set them: two columns of four across the
    // overlap and one in its middle, placed through the true rotations and the true distortion.
    bool BuildFromTruth()
    {
        if (!ReadTruth("path-lens", truth)) return false;
        user = BuildFromTruthAs<CUserLensWizard>();
        return true;
    }

    template <class Project>
    CSmartPtr<Project> BuildFromTruthAs()
    {
        CSmartPtr<Project> user = MakeProject<Project>(truth.width, truth.height);
        std::vector<CFlagID> defaults;
        user->GetFlags().GetAllFlagIDs(defaults);
        for (const CFlagID& key : defaults) user->GetFlags().RemoveFlag(key);

        const double w = truth.width, h = truth.height;
        const double f = w / 2 / std::tan(truth.fieldOfView / 2 * M_PI / 180);
        auto photograph = [&](double x, double y) { // focal units, y down, to pixels with y upward
            const double bend = 1 + truth.k1 * (x * x + y * y);
            return CDoublePoint{w / 2 + f * x * bend, h / 2 - f * y * bend};
        };
        const CMatrix3 a = ViewRotation(truth.views[0]);
        const CMatrix3 b = ViewRotation(truth.views[1]);
        const CDoublePoint places[] = {{0.62, 0.06}, {0.62, 0.35}, {0.62, 0.65}, {0.62, 0.94}, {0.92, 0.06},
                                       {0.92, 0.35}, {0.92, 0.65}, {0.92, 0.94}, {0.77, 0.5}};
        CImage& first = *user->GetImage(0);
        CImage& second = *user->GetImage(1);
        uint32_t number = 0;
        for (const CDoublePoint& place : places) {
            const CVector ray{(place.x * w - w / 2) / f, (place.y * h - h / 2) / f, 1};
            CVector world{}, inB{};
            for (int r = 0; r < 3; ++r)
                for (int k = 0; k < 3; ++k) world[r] += a[r][k] * ray[k];
            for (int r = 0; r < 3; ++r)
                for (int k = 0; k < 3; ++k) inB[r] += b[k][r] * world[k];
            CFlag* flag = user->GetFlags().GetOrAddFlag(CFlagID(second.GetImageNumber(), number++));
            flag->AddLocation(first.GetSerialNumber(), photograph(ray[0], ray[1]));
            flag->AddLocation(second.GetSerialNumber(), photograph(inB[0] / inB[2], inB[1] / inB[2]));
        }
        CError report;
        user->CheckFlags(kCheckFlagsDefault, report); // the junction's kinds
        EXPECT_FALSE(report.HasErrors()) << report.GetErrorText();
        EXPECT_EQ(report.GetWarningCount(), 0u) << report.GetWarningText();
        return user;
    }

    // The largest difference (degrees) between the angle the lens sees between two points of the
    // frame and the angle the truth's lens sees between them, over pairs of points spread from the
    // centre to the corners. Angles between rays do not depend on where the image points.
    double LargestAngleError(const CLens& fitted) const
    {
        CSmartPtr<CLens> lens = MakeCounted<CLens>(fitted);
        CImagePosition position(PT_LENS_WIZARD_1_ROW_2_IMAGES);
        CEquiRectProjection projection(lens, &position, truth.width, truth.height);
        const double w = truth.width, h = truth.height;
        const double f = w / 2 / std::tan(truth.fieldOfView / 2 * M_PI / 180);
        const CDoublePoint centre = lens->GetMisalignment().GetOpticalCentre(truth.width, truth.height);
        auto model = [&](const CDoublePoint& pixel) { // y upward from the bottom edge
            const CDoublePoint sphere = projection.ImageToSphere({pixel.x - centre.x, pixel.y - centre.y});
            const double lon = sphere.x * M_PI / 180, lat = sphere.y * M_PI / 180;
            return CVector{std::cos(lat) * std::sin(lon), std::sin(lat), std::cos(lat) * std::cos(lon)};
        };
        auto truthRay = [&](const CDoublePoint& pixel) {
            const double xd = (pixel.x - w / 2) / f, yd = (pixel.y - h / 2) / f;
            const double rd = std::hypot(xd, yd);
            double ru = rd; // r_d = r_u (1 + k1 r_u²), solved for r_u
            for (int i = 0; i < 50; ++i) ru -= (ru * (1 + truth.k1 * ru * ru) - rd) / (1 + 3 * truth.k1 * ru * ru);
            const double s = rd > 0 ? ru / rd : 1;
            const double n = std::sqrt(xd * xd * s * s + yd * yd * s * s + 1);
            return CVector{xd * s / n, yd * s / n, 1 / n};
        };
        auto angle = [](const CVector& p, const CVector& q) {
            const double c = p[0] * q[0] + p[1] * q[1] + p[2] * q[2];
            return std::acos(std::clamp(c, -1.0, 1.0)) * 180 / M_PI;
        };
        std::vector<CDoublePoint> points;
        for (double u : {0.0, 0.25, 0.5, 0.75, 1.0})
            for (double v : {0.0, 0.25, 0.5, 0.75, 1.0}) points.push_back({u * w, v * h});
        double largest = 0;
        for (size_t i = 0; i < points.size(); ++i)
            for (size_t j = i + 1; j < points.size(); ++j) {
                const double seen = angle(model(points[i]), model(points[j]));
                const double meant = angle(truthRay(points[i]), truthRay(points[j]));
                largest = std::max(largest, std::fabs(seen - meant));
            }
        return largest;
    }

    // The field of view across the width that the truth's lens gives its photographs.
    double TruthFieldOfView() const
    {
        const double rd = std::tan(truth.fieldOfView / 2 * M_PI / 180); // the half width, focal units
        double ru = rd;
        for (int i = 0; i < 50; ++i) ru -= (ru * (1 + truth.k1 * ru * ru) - rd) / (1 + 3 * truth.k1 * ru * ru);
        return 2 * std::atan(ru) * 180 / M_PI;
    }

    // The execution copy of the user's project, as a run starts it.
    CSmartPtr<CProjectLensWizard> MakeRunCopy()
    {
        CSmartPtr<CProject> copy = user->Clone();
        return CSmartPtr<CProjectLensWizard>(dynamic_cast<CProjectLensWizard*>(copy.Get()));
    }

    CTestTileMemory memory;
    Testing::CTempFolder temp;
    CError errors;
    STruth truth;
    CSmartPtr<CUserLensWizard> user;
};

TEST_F(LensWizardExecutionTest, RunFitsTheTruthLensAndHandsItToTheUsersProject)
{
    if (!BuildFromTruth()) QUILVANT_SAMPLES_MISSING("no sample truth");
    // What a lens without distortion misses at the truth's field of view across the width: the
    // measure below must see the distortion.
    CLens straight;
    straight.SetImageWidth(uint32_t(truth.width));
    straight.SetFieldOfView(TruthFieldOfView());
    const double withoutDistortion = LargestAngleError(straight);
    ASSERT_GT(withoutDistortion, 0.5);

    CLens* before = user->GetLens();
    const CSmartPtr<CProjectLensWizard> copy = MakeRunCopy();
    copy->RunExecution(errors, nullptr, kRunFull);
    ASSERT_FALSE(errors.HasErrors()) << errors.GetErrorText();
    ASSERT_NE(copy->GetResult().bitmap, nullptr);
    user->OnExecutionFinished(copy.Get(), false, kRunFull);

    // The user's project has the fitted lens, an object of its own.
    CLens* lens = user->GetLens();
    ASSERT_NE(lens, nullptr);
    EXPECT_NE(lens, before);
    EXPECT_NE(lens, copy->GetLens());
    EXPECT_EQ(lens->GetType(), ELensType::Rectilinear);
    // 50 degrees at k1 = -0.08 show 50.70 degrees across the width.
    EXPECT_NEAR(lens->GetFieldOfView(), TruthFieldOfView(), 0.15);
    // Every angle between two points of the frame within 0.15 degrees of the truth's (2 pixels
    // at 15 pixels a degree; the fit gives 0.12 with K2 3). The lens's whole-numbered K2 cannot
    // follow the truth exactly: the best of them (K2 3) would still miss by 0.02 degrees.
    const double error = LargestAngleError(*lens);
    EXPECT_LT(error, 0.15) << "field of view " << lens->GetFieldOfView() << ", K2 " << lens->GetDistortion().GetK2()
                           << ", without distortion " << withoutDistortion;
    EXPECT_LE(std::abs(lens->GetMisalignment().GetHorizontal()), 1);
    EXPECT_LE(std::abs(lens->GetMisalignment().GetVertical()), 1);
    // The views look at the horizon, but their rolls differ by about half a degree, which the fit
    // (one roll for all images) can only take as a tilt of the axis between them: a tilt of
    // atan(roll difference / yaw step). Levelled, the roll stays small.
    const double rollDifference = (truth.views[0].roll - truth.views[1].roll) * M_PI / 180;
    const double yawStep = (truth.views[1].yaw - truth.views[0].yaw) * M_PI / 180;
    EXPECT_NEAR(user->GetProjectTilt(), std::atan(rollDifference / yawStep) * 180 / M_PI, 0.1);
    EXPECT_LT(std::fabs(user->GetProjectRoll()), 0.6);
    EXPECT_EQ(lens->GetRoll().Get(), user->GetProjectRoll());
    EXPECT_EQ(lens->GetTilt().Get(), user->GetProjectTilt());
    RecordProperty("FieldOfView", std::to_string(lens->GetFieldOfView()));
    RecordProperty("LargestAngleError", std::to_string(error));

    // Two views 24 degrees apart at about 15.8 pixels a degree.
    const int32_t width = copy->GetResult().bitmap->GetWidth();
    EXPECT_GT(width, truth.width + 300);
    EXPECT_LT(width, truth.width + 420);
}

TEST_F(LensWizardExecutionTest, StoppedRunLeavesTheUsersLensAsItWas)
{
    if (!BuildFromTruth()) QUILVANT_SAMPLES_MISSING("no sample truth");
    user->SetProjectRoll(4);
    CLens* before = user->GetLens();
    const double fieldOfView = before->GetFieldOfView();
    const CSmartPtr<CProjectLensWizard> copy = MakeRunCopy();
    const auto stopper = MakeCounted<CStopAfterReports>(*copy, 5);
    copy->RunExecution(errors, stopper.Get(), kRunFull);
    ASSERT_TRUE(copy->IsTerminated());
    EXPECT_EQ(copy->GetResult().bitmap, nullptr);
    user->OnExecutionFinished(copy.Get(), errors.HasErrors(), kRunFull);

    EXPECT_EQ(user->GetLens(), before);
    EXPECT_EQ(before->GetFieldOfView(), fieldOfView);
    EXPECT_EQ(before->GetDistortion().GetK2(), 0);
    EXPECT_EQ(user->GetProjectRoll(), 4);
}

TEST_F(LensWizardExecutionTest, OnlyASuccessfulRunWithALensHandsItBack)
{
    struct SCase {
        const char* what;
        bool hadErrors;
        bool stopped;
        bool correctionLens;
        bool handedBack;
    } cases[] = {
        {"finished", false, false, true, true},
        {"failed", true, false, true, false},
        {"stopped", false, true, true, false},
        {"without the correction lens", false, false, false, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        user = MakeProject<CUserLensWizard>(80, 60);
        user->GetLens()->SetFieldOfView(30);
        CLens* before = user->GetLens();
        const CSmartPtr<CProjectLensWizard> copy = MakeRunCopy();
        copy->SetUseCorrectionLens(c.correctionLens);
        copy->GetLens()->SetFieldOfView(44);
        copy->GetLens()->GetDistortion().SetK2(5);
        copy->SetProjectRoll(2);
        copy->SetProjectTilt(-3);
        if (c.stopped) copy->Terminate(kTerminatedByUser);
        user->OnExecutionFinished(copy.Get(), c.hadErrors, kRunPreview);

        ASSERT_NE(user->GetLens(), nullptr);
        EXPECT_EQ(user->GetLens() != before, c.handedBack);
        EXPECT_EQ(user->GetLens()->GetFieldOfView(), c.handedBack ? 44 : 30);
        EXPECT_EQ(user->GetLens()->GetDistortion().GetK2(), c.handedBack ? 5 : 0);
        EXPECT_EQ(user->GetProjectRoll(), c.handedBack ? 2 : 0);
        EXPECT_EQ(user->GetProjectTilt(), c.handedBack ? -3 : 0);
        EXPECT_NE(user->GetLens(), copy->GetLens());
    }
}

class LensWizardStepsTest : public LensWizardExecutionTest {
protected:
    void SetUp() override
    {
        project = MakeProject<CScriptedLensWizard>(200, 150);
        context = project->CreateExecutionContext(errors, nullptr, false);
        context->Initialize();
        first = context->GetRows().front()->entries.front().Get();
        last = context->GetRows().front()->entries.back().Get();
    }

    // Puts the first image at the given roll and tilt (its latitude follows the tilt) and the last
    // one 24 degrees to the right and rise degrees higher.
    void Place(double roll, double tilt, double rise)
    {
        CImagePosition& a = first->GetImagePosition();
        a.SetRoll(roll);
        a.SetTilt(tilt);
        a.SetCentre({-12, a.GetCentre().y});
        last->GetImagePosition().SetCentre({12, a.GetCentre().y + rise});
    }

    CSmartPtr<CScriptedLensWizard> project;
    CSmartPtr<CContext> context;
    CImageInfo* first = nullptr;
    CImageInfo* last = nullptr;
};

TEST_F(LensWizardStepsTest, LevelImagesNeedOnlyTheFitAndTheSettingsOfTheRunAreSwitchedOn)
{
    project->SetImageBlending(0.9);
    project->SetAdjustColors(false);
    project->SetAntiAliasing(false);
    project->place = [&](CContext&, uint32_t mask) {
        if (mask == kLensWizardFitVariables) Place(0.5, 2, 24 * std::tan(0.0005 * M_PI / 180));
    };
    EXPECT_TRUE(project->FindImagePositions(*context));
    EXPECT_EQ(project->masks, (std::vector<uint32_t>{kLensWizardFitVariables}));
    EXPECT_EQ(project->rolls, (std::vector<double>{0}));
    EXPECT_EQ(project->renderModes, (std::vector<int32_t>{0}));
    EXPECT_EQ(project->GetImageBlending(), 0.4);
    EXPECT_TRUE(project->GetAdjustColors());
    EXPECT_TRUE(project->GetAntiAliasing());
    EXPECT_DOUBLE_EQ(project->GetProjectRoll(), 0.5);
    EXPECT_DOUBLE_EQ(project->GetProjectTilt(), 2);
}

TEST_F(LensWizardStepsTest, LevellingTurnsEveryImageByTheSlopeForAtMostTenRounds)
{
    // A slope of one degree that each levelling optimisation cuts to a quarter: the rounds end
    // once it is within 0.001 degrees.
    double slope = 1;
    project->place = [&](CContext&, uint32_t mask) {
        if (mask == kLensWizardLevelVariables) slope /= 4;
        Place(project->rolls.back(), 0, 24 * std::tan(slope * M_PI / 180));
    };
    EXPECT_TRUE(project->FindImagePositions(*context));
    // 1, 1/4, ... 1/256 are above 0.001, 1/1024 is not: five rounds.
    ASSERT_EQ(project->masks.size(), 6u);
    for (size_t i = 1; i < project->masks.size(); ++i) EXPECT_EQ(project->masks[i], kLensWizardLevelVariables);
    // Each round turns every image by the slope left before it, the right end going down.
    EXPECT_EQ(project->rolls[0], 0);
    EXPECT_NEAR(project->rolls[1], -1, 1e-9);
    EXPECT_NEAR(project->rolls[2], -1.25, 1e-9);
    EXPECT_EQ(project->renderModes.size(), 1u);

    // A slope that stays ends after ten rounds all the same.
    project->masks.clear();
    project->place = [&](CContext&, uint32_t) { Place(project->rolls.back(), 0, 3); };
    EXPECT_TRUE(project->FindImagePositions(*context));
    EXPECT_EQ(project->masks.size(), 11u);
}

TEST_F(LensWizardStepsTest, RollAndTiltAreKeptWithinTheirRanges)
{
    project->GetLens()->SetUnchanged(true);
    project->place = [&](CContext&, uint32_t) { Place(20, -80, 0); };
    EXPECT_TRUE(project->FindImagePositions(*context));
    EXPECT_EQ(project->GetProjectRoll(), 15);
    EXPECT_EQ(project->GetProjectTilt(), -75);
    EXPECT_EQ(project->GetLens()->GetRoll().Get(), 15);
    EXPECT_EQ(project->GetLens()->GetTilt().Get(), -75);
    EXPECT_FALSE(project->GetLens()->IsUnchanged());
}

TEST_F(LensWizardStepsTest, StopDuringTheFitEndsWithoutLevellingOrRendering)
{
    project->place = [&](CContext&, uint32_t) {
        Place(0, 0, 5);
        project->Terminate(kTerminatedByUser);
    };
    EXPECT_FALSE(project->FindImagePositions(*context));
    EXPECT_EQ(project->masks.size(), 1u);
    EXPECT_TRUE(project->renderModes.empty());
    EXPECT_EQ(project->GetProjectRoll(), 0);
    EXPECT_FALSE(errors.HasErrors());
}

} // namespace
} // namespace Vantor
