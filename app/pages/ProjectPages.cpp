#include "app/pages/ProjectPages.h"

#include "app/pages/PropImages.h"
#include "app/pages/PropMosaic.h"
#include "app/pages/PropMosaicLens.h"
#include "app/pages/PropPanorama.h"
#include "app/pages/PropPanoramaLens.h"
#include "app/pages/PropRunAndFinalize.h"
#include "engine/project/ProjectType.h"

namespace {

// A page whose controls come with a later part of the desktop: its caption only.
std::unique_ptr<IProjectPage> Page(Vantor::CProject& project, CMainFrame* frame, int templateId)
{
    return std::make_unique<CPropPM>(project, frame, templateId);
}

} // namespace

ProjectPages MakeProjectPages(Vantor::CProject& project, CMainFrame* frame)
{
    ProjectPages pages;
    auto add = [&](std::unique_ptr<IProjectPage> page) { pages.push_back(std::move(page)); };
    auto run = [&](int caption) { add(std::make_unique<CPropRunAndFinalize>(project, frame, caption)); };
    switch (Vantor::GetProjectFamily(project.GetProjectType())) {
    case Vantor::kFamilyLensWizard:
        add(Page(project, frame, kTemplateOverviewLensWizard));
        add(std::make_unique<CPropImages>(project, frame));
        run(kCaptionRunLensWizard);
        break;
    case Vantor::kFamilyMosaic:
        add(Page(project, frame, kTemplateOverviewMosaic));
        add(std::make_unique<CPropImages>(project, frame));
        add(std::make_unique<CPropMosaic>(project, frame));
        add(std::make_unique<CPropMosaicLens>(project, frame));
        run(kCaptionRunStitching);
        break;
    case Vantor::kFamilyPanorama:
        add(Page(project, frame, kTemplateOverviewPanorama));
        add(std::make_unique<CPropImages>(project, frame));
        add(std::make_unique<CPropPanorama>(project, frame));
        add(std::make_unique<CPropPanoramaLens>(project, frame));
        run(kCaptionRunStitching);
        break;
    case Vantor::kFamilyBatchCropping:
        add(Page(project, frame, kTemplateOverviewBatchCropping));
        add(std::make_unique<CPropImages>(project, frame));
        add(Page(project, frame, kTemplateOptCrop));
        run(kCaptionRunBatchCropping);
        break;
    default:
        break;
    }
    return pages;
}

void InstallProjectPages()
{
    SetProjectPageFactory(MakeProjectPages);
}
