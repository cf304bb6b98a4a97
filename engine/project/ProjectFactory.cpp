#include "engine/project/ProjectFactory.h"

#include "engine/project/ProjectType.h"

namespace Vantor {

CSmartPtr<IProject> CreateBuiltInProject(uint32_t type)
{
    // Each project type is made here once it is built (lens wizards and panoramas take the type in
    // their constructors; mosaic and batch cropping set their own).
    switch (type) {
    case PT_LENS_WIZARD_1_COL_2_IMAGES:
    case PT_LENS_WIZARD_1_ROW_2_IMAGES:
    case PT_LENS_WIZARD_1_COL_3_IMAGES:
    case PT_LENS_WIZARD_1_ROW_3_IMAGES:
    case PT_MOSAIC_STITCHING:
    case PT_PANORAMA_STITCHING_1_COL:
    case PT_PANORAMA_STITCHING_1_ROW:
    case PT_PANORAMA_STITCHING_N_ROWS:
    case PT_BATCH_CROPPING:
    default:
        return nullptr;
    }
}

} // namespace Vantor
