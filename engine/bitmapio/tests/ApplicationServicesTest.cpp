#include "engine/bitmapio/ApplicationServices.h"

#include "engine/bitmapio/BitmapFileFormat.h"
#include "engine/bitmapio/ImageFileServices.h"

#include <gtest/gtest.h>

using namespace Vantor;

TEST(ApplicationServicesTest, TemplateFormatsPublishedByTheApplicationReachTheLibraries)
{
    const CBitmapFileFormat page = {"page", nullptr, kFormatWritesHtml, -1, -1, kUsageAll, nullptr, 0, ".htm", 0, 0,
                                    nullptr, 0};
    SetTemplateFormats({&page}); // before installation nothing arrives
    EXPECT_TRUE(BitmapIOInternal::GetTemplateFormats().empty());

    BitmapIO::InstallImageFileServices();
    BitmapIO::InstallImageFileServices();
    SetTemplateFormats({&page});
    EXPECT_EQ(BitmapIOInternal::GetTemplateFormats(), std::vector<const CBitmapFileFormat*>{&page});
    SetTemplateFormats({});
    EXPECT_TRUE(BitmapIOInternal::GetTemplateFormats().empty());
    SetImageFileServices(nullptr);
}
