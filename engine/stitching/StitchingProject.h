// CProjectStitching: the base of the project types that stitch their images into one picture
// (panorama, mosaic, lens wizard). It adds no data to CProject: it answers the output projection
// of the run and checks, before a run, that the images fill a grid row by row from its first
// place.
//
// The images must come in row-major order: the first at row 0, column 0, each next one either in
// the next column of the same row or at column 0 of the next row (10029); their count must fill
// every row up to the last image's column (10027).
#pragma once

#include "engine/project/ProjectBase.h"

#include <cstdint>

namespace Vantor {

// The images are not in grid order from the first row and column.
inline constexpr int32_t kMessageImagesNotInGridOrder = 10029;
// The images do not fill their grid (the text of the base's message for a project without images).
inline constexpr int32_t kMessageImageGridNotFilled = 10027;

// Output projections (GetOutputProjection).
inline constexpr int32_t kOutputEquirectangular = 1;
inline constexpr int32_t kOutputRectilinear = 2;
inline constexpr int32_t kOutputVerticalEquirectangular = 4;

class CProjectStitching : public CProject {
public:
    explicit CProjectStitching(uint32_t projectType, CApplication* application = nullptr);
    ~CProjectStitching() override;

    // Vertical equirectangular for a one-column panorama, equirectangular otherwise.
    int32_t GetOutputProjection() const override;
    // The base checks; when they found no error, the grid order (10029, stopping there) and the
    // filling of the grid (10027).
    void CheckBeforeExecution(CError& report) override;

protected:
    // The shared project data of the other project; the clones of the stitching types call it after
    // building the new object.
    void CopyFrom(const CProjectStitching& source) { CProject::CopyFrom(source); }
};

} // namespace Vantor
