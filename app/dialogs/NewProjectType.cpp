/*
 * Turns the answers from one or two modal dialogs into a single project type code. The first
 * dialog yields a kind; the lens wizard and panorama kinds open a second dialog whose choices the
 * two helpers map to a code, while the mosaic and batch cropping kinds map straight to theirs. A
 * cancelled dialog or an unlisted kind ends the function at once with 0.
 */
#include "app/dialogs/NewProjectType.h"

#include "app/dialogs/DlgProjectType.h"
#include "app/dialogs/ProjectSubtypeDialogs.h"
#include "app/services/UserInterface.h"
#include "engine/project/ProjectType.h"

namespace {

// Arrangement 0 one row, else one column; image count choice 0 two, else three.
int LensWizardProjectType(int arrangement, int imageCountChoice)
{
    if (imageCountChoice != 0)
        return arrangement != 0 ? Vantor::PT_LENS_WIZARD_1_COL_3_IMAGES : Vantor::PT_LENS_WIZARD_1_ROW_3_IMAGES;
    return arrangement != 0 ? Vantor::PT_LENS_WIZARD_1_COL_2_IMAGES : Vantor::PT_LENS_WIZARD_1_ROW_2_IMAGES;
}

// 0 one row, 1 one column, 2 several rows, any other one row.
int PanoramaProjectType(int subtype)
{
    switch (subtype) {
    case 1: return Vantor::PT_PANORAMA_STITCHING_1_COL;
    case 2: return Vantor::PT_PANORAMA_STITCHING_N_ROWS;
    default: return Vantor::PT_PANORAMA_STITCHING_1_ROW;
    }
}

} // namespace

int ChooseNewProjectType()
{
    IUserInterface& ui = GetUserInterface();
    int kind = 0;
    {
        // The inner scope destroys this dialog before a second one is built; only the kind
        // outlives it.
        CDlgProjectType dialog(ui.GetMainWindow());
        if (ui.ExecDialog(dialog) != QDialog::Accepted) return 0;
        kind = dialog.GetSelectedKind();
    }
    switch (kind) {
    case Vantor::kFamilyLensWizard: {
        CDlgLensWizardSubtype dialog(ui.GetMainWindow());
        if (ui.ExecDialog(dialog) != QDialog::Accepted) return 0;
        return LensWizardProjectType(dialog.GetArrangement(), dialog.GetImageCountChoice());
    }
    case Vantor::kFamilyMosaic: return Vantor::PT_MOSAIC_STITCHING;
    case Vantor::kFamilyPanorama: {
        CPanoramaSubtype dialog(ui.GetMainWindow());
        if (ui.ExecDialog(dialog) != QDialog::Accepted) return 0;
        return PanoramaProjectType(dialog.GetSubtype());
    }
    case Vantor::kFamilyBatchCropping: return Vantor::PT_BATCH_CROPPING;
    default: return 0;
    }
}
