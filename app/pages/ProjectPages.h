// The pages of each project type, in sheet order: the overview page, the images page, the type's
// own option pages and the run page last. InstallProjectPages makes this the project view's page
// factory.
#pragma once

#include "app/desktop/ProjectViewPage.h"

// Overview templates by family and the other pages' templates.
inline constexpr int kTemplateOverviewLensWizard = 154;
inline constexpr int kTemplateOverviewMosaic = 135;
inline constexpr int kTemplateOverviewPanorama = 149;
inline constexpr int kTemplateOverviewBatchCropping = 136;
inline constexpr int kTemplateImages = 134;
inline constexpr int kTemplateOptCrop = 139;
inline constexpr int kTemplateMosaic = 137;
inline constexpr int kTemplateMosaicLens = 189;
inline constexpr int kTemplatePanorama = 138;
inline constexpr int kTemplatePanoramaLens = 222;

ProjectPages MakeProjectPages(Vantor::CProject& project, CMainFrame* frame);
void InstallProjectPages();
