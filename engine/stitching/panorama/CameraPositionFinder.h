// The camera position of a panorama: the tilt at which its first row was taken and its roll.
//
// Tilts are tried in tenths of a degree. Each candidate places the row's first two images at that
// latitude (tilt following the latitude, roll 0) and lets the automatic search find the first
// image next to the second; in the last stage the row's third image is also found next to the
// second and the two correlations are added. The coarse stage goes out from 0 by 3 degrees in both
// directions and closes a direction once its correlation falls to a threshold set from the best
// so far (max(0.75 best, best - 0.2), once the best reaches 0.6); then 1 degree steps within 2
// degrees of the best (or a coarse scan by 1 degree when the first found no peak), then 0.1 degree
// steps within 1.2 degrees. Every candidate is searched once per stage (a memo). The roll is the
// slope from the first to the last image placed at the best tilt (the third, else the second).
//
// Each candidate's searches report into a report of their own: the caller's report receives the
// messages of the context's preparation, the warnings of the best candidate's searches, and, when
// no tilt lets the first pair match, error 10990 followed by the errors of the level candidate.
//
// The search changes the image positions of its execution context and the width of the project's
// lens (the longer side of the first image): callers give it a copy of their project. Worker
// thread; the project's termination stops it, and then nothing is written to the outputs.
#pragma once

#include "engine/foundation/Error.h"
#include "engine/foundation/RefCount.h"
#include "engine/foundation/geometry/GeometryPoint.h"

#include <cstdint>
#include <map>

namespace Vantor {

class CProjectPanoramaStitching;
class IProgressNotifier;
class IProject;

namespace Execution {
class CContext;
class CImageInfo;
} // namespace Execution

// No tilt from -60 to 60 degrees lets the first two images of the first row match.
inline constexpr int32_t kMessageCameraPositionNotFound = 10990;

// True when the search found a tilt, with roll and tilt in degrees. False at once, outputs
// untouched, for a project that is no panorama (types 6 to 8), has no effective lens or fewer than
// two images in its first row; false, outputs untouched, when the project was terminated or when
// no candidate matched (error 10990).
bool FindCameraPosition(IProject& project, CError& report, IProgressNotifier* progress, double& roll,
                        double& tilt);

class CCameraPositionFinder {
public:
    // Tenths of a degree.
    static constexpr int32_t kRange = 600;
    static constexpr int32_t kCoarseStep = 30;
    static constexpr int32_t kMiddleStep = 10;

    // Sets the lens's image width, builds and initialises the context and takes the first row's
    // first three images.
    CCameraPositionFinder(CProjectPanoramaStitching& project, CError& report);
    virtual ~CCameraPositionFinder();
    CCameraPositionFinder(const CCameraPositionFinder&) = delete;
    CCameraPositionFinder& operator=(const CCameraPositionFinder&) = delete;

    // The first row has at least two images.
    bool IsReady() const { return m_first && m_second; }
    // The three stages; false when stopped or when nothing matched (roll and tilt then untouched).
    bool Run(IProgressNotifier* progress, double& roll, double& tilt);
    // True when both directions closed (a peak was bracketed). share: of the progress still left.
    bool ScanCoarse(int32_t step, IProgressNotifier* progress, double share);
    void ScanRange(int32_t step, int32_t first, int32_t last, IProgressNotifier* progress, double share);
    // The candidate's score (the memo's when it has one), -1 when a search failed.
    double EvaluateCandidate(int32_t candidate, IProgressNotifier* progress);

    int32_t GetBestCandidate() const { return m_bestCandidate; }
    double GetBestScore() const { return m_bestScore; }

protected:
    // Finds the image next to its reference (the second image), both placed as the candidate
    // wants; direction and mask as in the automatic search (2 and 2 for the first image, 3 and 1
    // for the third). The correlation, or -1 when nothing was found or the image could not be
    // placed. Tests stand in for it.
    virtual double SearchPair(Execution::CImageInfo& image, Execution::CImageInfo& reference, int32_t direction,
                              int32_t mask, IProgressNotifier* progress);
    Execution::CContext& GetContext() { return *m_context; }
    CProjectPanoramaStitching& GetProject() { return m_project; }

private:
    bool Terminated() const;
    void Place(Execution::CImageInfo& image, double tilt);

    CProjectPanoramaStitching& m_project;
    CError& m_report;
    CError m_candidateReport; // the context's: one candidate's searches at a time
    CError m_bestReport;      // the best candidate's messages
    CError m_levelReport;     // the messages of the first candidate tried (level)
    CSmartPtr<Execution::CContext> m_context;
    Execution::CImageInfo* m_first = nullptr;
    Execution::CImageInfo* m_second = nullptr;
    Execution::CImageInfo* m_third = nullptr;
    double m_bestScore = -1;
    double m_bestFirst[2] = {0, 0}; // longitude, latitude at the best candidate
    double m_bestLast[2] = {0, 0};
    int32_t m_bestCandidate = 0;
    double m_progressUsed = 0;
    std::map<int32_t, double> m_memo;
    bool m_thirdTakesPart = false;
    // The reference the auto-stitch composite holds alone, and its centre then; null when none.
    Execution::CImageInfo* m_composed = nullptr;
    CDoublePoint m_composedAt;
};

} // namespace Vantor
