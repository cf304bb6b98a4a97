// Project types and their families.
//
// Types 1 to 9 as the automation interface numbers them (8, panoramas of several rows, is the
// engine's own). A family is one bit, so callers test families with masks (5: panorama or lens
// wizard).
#pragma once

#include <cstdint>

namespace Vantor {

enum EProjectType : uint32_t {
    PT_LENS_WIZARD_1_COL_2_IMAGES = 1,
    PT_LENS_WIZARD_1_ROW_2_IMAGES = 2,
    PT_LENS_WIZARD_1_COL_3_IMAGES = 3,
    PT_LENS_WIZARD_1_ROW_3_IMAGES = 4,
    PT_MOSAIC_STITCHING = 5,
    PT_PANORAMA_STITCHING_1_COL = 6,
    PT_PANORAMA_STITCHING_1_ROW = 7,
    PT_PANORAMA_STITCHING_N_ROWS = 8,
    PT_BATCH_CROPPING = 9,
};

inline constexpr uint32_t kFirstProjectType = PT_LENS_WIZARD_1_COL_2_IMAGES;
inline constexpr uint32_t kLastProjectType = PT_BATCH_CROPPING;

enum EProjectFamily : uint32_t {
    kFamilyLensWizard = 1,
    kFamilyMosaic = 2,
    kFamilyPanorama = 4,
    kFamilyBatchCropping = 8,
};

constexpr bool IsKnownProjectType(uint32_t type)
{
    return type >= kFirstProjectType && type <= kLastProjectType;
}

// The family bit of a type; 0 for a number that is no project type.
constexpr uint32_t GetProjectFamily(uint32_t type)
{
    if (type >= PT_LENS_WIZARD_1_COL_2_IMAGES && type <= PT_LENS_WIZARD_1_ROW_3_IMAGES) return kFamilyLensWizard;
    if (type == PT_MOSAIC_STITCHING) return kFamilyMosaic;
    if (type >= PT_PANORAMA_STITCHING_1_COL && type <= PT_PANORAMA_STITCHING_N_ROWS) return kFamilyPanorama;
    if (type == PT_BATCH_CROPPING) return kFamilyBatchCropping;
    return 0;
}

} // namespace Vantor
