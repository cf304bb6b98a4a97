/*
 * Maps a project's family to the ordered list of pages its sheet shows, and registers that mapping
 * as the factory for project pages. Small local helpers build the overview and run pages, which
 * differ between families only in template, picture and caption.
 */
#include "app/pages/ProjectPages.h"

#include "app/pages/PropImages.h"
#include "app/pages/PropMosaic.h"
#include "app/pages/PropMosaicLens.h"
#include "app/pages/PropOptCrop.h"
#include "app/pages/PropOvervw.h"
#include "app/pages/PropPanorama.h"
#include "app/pages/PropPanoramaLens.h"
#include "app/pages/PropRunAndFinalize.h"
#include "engine/project/ProjectType.h"

ProjectPages MakeProjectPages(Vantor::CProject& project, CMainFrame* frame)
{
    ProjectPages pages;
    // Moves the page into the list, so the order of the calls below is the sheet order and the
    // list owns the pages. A mosaic project gets five: overview, images, mosaic, mosaic lens, run.
    auto add = [&](std::unique_ptr<IProjectPage> page) { pages.push_back(std::move(page)); };
    auto overview = [&](int templateId, int pictureId) {
        add(std::make_unique<CPropOvervw>(project, frame, templateId, pictureId));
    };
    auto run = [&](int caption) { add(std::make_unique<CPropRunAndFinalize>(project, frame, caption)); };
    switch (Vantor::GetProjectFamily(project.GetProjectType())) {
    case Vantor::kFamilyLensWizard:
        overview(kTemplateOverviewLensWizard, kPictureOverviewLensWizard);
        add(std::make_unique<CPropImages>(project, frame));
        run(kCaptionRunLensWizard);
        break;
    case Vantor::kFamilyMosaic:
        overview(kTemplateOverviewMosaic, kPictureOverviewMosaic);
        add(std::make_unique<CPropImages>(project, frame));
        add(std::make_unique<CPropMosaic>(project, frame));
        add(std::make_unique<CPropMosaicLens>(project, frame));
        run(kCaptionRunStitching);
        break;
    case Vantor::kFamilyPanorama:
        overview(kTemplateOverviewPanorama, kPictureOverviewPanorama);
        add(std::make_unique<CPropImages>(project, frame));
        add(std::make_unique<CPropPanorama>(project, frame));
        add(std::make_unique<CPropPanoramaLens>(project, frame));
        run(kCaptionRunStitching);
        break;
    case Vantor::kFamilyBatchCropping:
        overview(kTemplateOverviewBatchCropping, kPictureOverviewBatchCropping);
        add(std::make_unique<CPropImages>(project, frame));
        add(std::make_unique<CPropOptCrop>(project, frame));
        run(kCaptionRunBatchCropping);
        break;
    // A family without a case yields an empty list rather than an error.
    default:
        break;
    }
    return pages;
}

void InstallProjectPages()
{
    // Only the function is handed over; no page is built until the factory is called with a
    // project.
    SetProjectPageFactory(MakeProjectPages);
}
