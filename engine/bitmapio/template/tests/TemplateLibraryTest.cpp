// The template library: its formats are the ones the application published; a save in one runs
// the format's template on the whole bitmap, and the inner format's library makes and checks the
// format parameters.
#include "engine/bitmapio/template/TemplateLibrary.h"

#include "engine/bitmapio/ApplicationServices.h"
#include "engine/bitmapio/ImageFileServices.h"
#include "engine/bitmapio/tests/FakeLibraries.h"
#include "engine/imagestore/MultiResolutionBitmapView.h"
#include "engine/imagestore/TileMemoryManager.h"

#include <gtest/gtest.h>

using namespace BitmapIOTesting;

namespace {

class CRecordingTemplate final : public IBitmapFileTemplate {
public:
    std::string GetDescription() const override { return "Page - JPG (*.htm)|*.htm|"; }
    bool Run(const CBitmapFileSaveArguments& arguments, CMultiResolutionBitmap& bitmap, CError&,
             IProgressNotifier2*) const override
    {
        runs.push_back(arguments.fileName + " " + std::to_string(bitmap.GetWidth()) + "x" +
                       std::to_string(bitmap.GetHeight()));
        return true;
    }
    bool GetImageFileName(std::string& imageName, const CBitmapFileSaveArguments& arguments) const override
    {
        imageName = arguments.fileName + ".jpg";
        return true;
    }
    mutable std::vector<std::string> runs;
};

class TemplateLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        BitmapIO::InstallImageFileServices();
        SetTemplateFormats({&m_page, &m_plain});
    }
    void TearDown() override
    {
        SetTemplateFormats({});
        SetImageFileServices(nullptr);
    }

    CRecordingTemplate m_template;
    const CBitmapFileFormat m_page = {"Page:jpg", nullptr, kFormatWritesHtml | kFormatNotInOpenFilter, -1, -1,
                                      kUsageAll, kAnyColour, 1, ".htm", 1, 0, &m_template, 0};
    const CBitmapFileFormat m_plain = {"Plain:jpg", nullptr, 0, -1, -1, kUsageAll, kAnyColour, 1, ".htm", 1, 0,
                                       nullptr, 0};
    const CSmartPtr<CBitmapIOLibrary> m_library = GetTemplateLibrary();
};

} // namespace

TEST_F(TemplateLibrary, OffersThePublishedFormatsAndReadsNothing)
{
    EXPECT_STREQ(m_library->GetName(), "Template");
    EXPECT_EQ(m_library->GetPriority(), 0);
    ASSERT_EQ(m_library->GetFormats().size(), 2u);
    EXPECT_EQ(m_library->GetFormats()[0], &m_page);
    CBitmapFileInformation information;
    CError errors;
    EXPECT_FALSE(m_library->GetFileInformation("page.htm", information, errors));
    EXPECT_EQ(m_library->Load("page.htm", {}, nullptr, information, nullptr, 0, errors), nullptr);
    EXPECT_EQ(GetRegistry().FindLibraryByName("template"), m_library);
}

TEST_F(TemplateLibrary, SavesThroughTheFormatsTemplateAndOnlyThere)
{
    CBitmapFileSaveArguments arguments;
    arguments.fileName = "/web/index.htm";
    const struct {
        const char* format;
        bool accepted;
    } cases[] = {{"Page:jpg", true}, {"page:JPG", true}, {"Plain:jpg", false}, {"Other:jpg", false}, {"jpg", false}};
    const CSmartPtr<CTileMemoryManager> manager = MakeCounted<CTileMemoryManager>(16);
    CError errors;
    const CSmartPtr<CMultiResolutionBitmap> bitmap = CMultiResolutionBitmap::Create({40, 30}, kPixelRGBA8, 0, manager, errors);
    const CSmartPtr<CMultiResolutionBitmapView> view = bitmap->CreateView(0, 0, 0);
    for (const auto& c : cases) {
        arguments.SetFormatName(c.format);
        EXPECT_EQ(m_library->AcceptsSaveArguments(arguments), c.accepted) << c.format;
        std::string imageName;
        EXPECT_EQ(m_library->GetOutputFileName(imageName, arguments), c.accepted) << c.format;
        if (c.accepted) EXPECT_EQ(imageName, "/web/index.htm.jpg");
        EXPECT_EQ(m_library->Save(*view, errors, {5, 5}, {1, 1}, nullptr, arguments, nullptr), c.accepted) << c.format;
    }
    EXPECT_EQ(m_template.runs, (std::vector<std::string>{"/web/index.htm 40x30", "/web/index.htm 40x30"}));
}

TEST_F(TemplateLibrary, TheInnerFormatsLibraryMakesAndChecksTheParameters)
{
    std::vector<std::string> log;
    const CSmartPtr<CFakeLibrary> inner = MakeCounted<CFakeLibrary>("Inner", 0, std::vector{&kGrey});
    inner->log = &log;
    RegisterLibrary(inner);
    const struct SUnregister {
        const CBitmapIOLibrary* library;
        ~SUnregister() { UnregisterLibrary(library); }
    } unregister{inner.Get()};

    CBitmapFileSaveArguments arguments;
    arguments.SetFormatName("Page:grey");
    m_library->MakeSaveParameters(arguments);
    EXPECT_EQ(log, std::vector<std::string>{"Inner make parameters"});
    EXPECT_NE(arguments.GetFormatParameters(), nullptr);
    EXPECT_STREQ(arguments.GetFormatName(), "Page:grey");
    EXPECT_TRUE(m_library->CheckSaveParameters(arguments));
    inner->parametersUsable = false;
    EXPECT_FALSE(m_library->CheckSaveParameters(arguments));

    // Without ':' there is no inner format.
    CBitmapFileSaveArguments other;
    other.SetFormatName("Page");
    m_library->MakeSaveParameters(other);
    EXPECT_EQ(other.GetFormatParameters(), nullptr);
    EXPECT_FALSE(m_library->CheckSaveParameters(other));
}
