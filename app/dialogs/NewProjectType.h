// ChooseNewProjectType: asks which kind of project a new project is (CDlgProjectType), then, for a
// lens calibration or a panorama, its arrangement (CDlgLensWizardSubtype, CPanoramaSubtype). The
// dialogs run through the user-interface service, owned by the main window.
#pragma once

// The project type code the project factory takes (1 to 9, ProjectType.h); 0 when the user
// cancelled either dialog.
int ChooseNewProjectType();

