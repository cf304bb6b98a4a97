// CProjectLensWizard: calibrates a lens from two or three overlapping photographs taken in one
// column (types 1 and 3) or one row (types 2 and 4) with the lens to be measured. The user links
// the photographs with flags; a run is a panorama run whose positions come from fitting the lens
// (field of view, distortion, misalignment) together with the image positions to the flags, then
// levelling the images, and whose rendered result lets the user inspect the fit.
//
// The run works on the project lens of its execution copy. Only a run that ended without errors
// and was not stopped hands the fitted lens, with the roll and tilt found, back to the project the
// user edits; a run without a lens (correction lens switched off) hands back nothing. The column
// types run as rows, like one-column panoramas.
//
// The lens wizard keeps no options of its own in the user's settings. Main thread, or the worker
// thread for an execution copy, like every project.
#pragma once

#include "engine/stitching/panorama/PanoramaStitchingProject.h"

#include <cstdint>

namespace Vantor {

class IProgressNotifier;

// Warning: the photographs are not all of the first one's size.
inline constexpr int32_t kMessageLensWizardImageSizesDiffer = 10042;

// Variable masks of the lens and image position optimiser: the whole lens and the common tilt for
// the fit, the focal length and the tilt for each levelling round.
inline constexpr uint32_t kLensWizardFitVariables = 0x0F01;
inline constexpr uint32_t kLensWizardLevelVariables = 0x0201;
// Levelling ends once the last image's centre lies within this angle (degrees) of the first's
// horizontal, or after this many rounds.
inline constexpr double kLensWizardLevelTolerance = 0.001;
inline constexpr int32_t kLensWizardLevelRounds = 10;

// Makes lens wizard projects of types 1 to 4 through the application's project factory.
void RegisterLensWizardProjectTypes();

class CProjectLensWizard : public CProjectPanoramaStitching {
public:
    // Types 1 to 4; the lens starts at a field of view of 1 degree.
    explicit CProjectLensWizard(uint32_t projectType, CApplication* application = nullptr);
    ~CProjectLensWizard() override;

    // Ignores the count: 8 flags a junction for two images, 5 for three. Then the flags are checked.
    bool SetNumberOfFlagsToUse(uint32_t count) override;
    // One column for types 1 and 3, else one row.
    int32_t GetPanoramaSubtype() const override;
    void SaveOptions() override {}
    void LoadOptions(CError&) override {}
    // 2 for types 1 and 2, else 3.
    int32_t GetMaximumImageCount() const override;
    CSmartPtr<CProject> Clone() const override;

    // The base checks; then, with the type's count of images, that they are numbered 1, 2 (, 3) in
    // order (10029), otherwise 10027; then that every image has the first one's size (warning
    // 10042).
    void CheckBeforeExecution(CError& report) override;

    // Fits the lens and the positions to the flags, levels the images, stores the roll and tilt
    // of the first image as the project's (and the lens's), then renders. False when stopped.
    bool FindImagePositions(Execution::CContext& context) override;

protected:
    // The result as for every project; then, after a run that was neither stopped nor failed, the
    // executed copy's effective lens, roll and tilt.
    void OnExecutionFinished(IProject* executed, bool runHadErrors, int32_t runKind) override;

    // One optimiser over the context with the variable mask; once it is built every image takes
    // the roll; then it runs with the notifier (may be null) and is released (virtual so tests can
    // stand in for it).
    virtual void OptimizeLens(Execution::CContext& context, uint32_t variables, double roll,
                              IProgressNotifier* progress);
};

} // namespace Vantor
