/*
 * Maps help ids to pages and opens a help page with the desktop's opener. GetHelpTopic looks an id
 * up in a table built on first use. For display, ShowHelpPage finds the language's folder,
 * GetHelpPageAddress turns the page into a file address, falling back to the start page, and
 * ShowHelpPageIn starts the opener and waits for its exit status. PageFile decides which files
 * count as pages: only regular files that really lie inside the help folder.
 */
#include "app/services/HelpTopics.h"

#include "engine/foundation/Error.h"
#include "engine/foundation/LanguageResources.h"
#include "platform/xdg/DesktopOpener.h"

#include <QUrl>

#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <unordered_map>
#include <vector>


namespace {

// page has no leading '/', while PageFile accepts only paths that begin with one; a name from this
// table needs the slash in front before it goes to GetHelpPageAddress.
struct SHelpTopic {
    uint32_t id;
    const char* page;
};

// Several ids may share a page, but each id should occur once: the lookup table keeps the first
// entry of an id and ignores later ones.
constexpr SHelpTopic kHelpTopics[] = {
    {123137, "GUIContextHelp/MenuFileOpenProject.htm"},
    {98314, "GUIContextHelp/MenuFileNewProject.htm"},
    {98315, "GUIContextHelp/MenuFileCloseProject.htm"},
    {123139, "GUIContextHelp/MenuFileSaveProject.htm"},
    {123140, "GUIContextHelp/MenuFileSaveProjectAs.htm"},
    {98307, "GUIContextHelp/MenuFileAddImage.htm"},
    {98308, "GUIContextHelp/MenuFileCloseImage.htm"},
    {98329, "GUIContextHelp/MenuFileSaveImageAs.htm"},
    {98309, "GUIContextHelp/MenuFileRemoveImage.htm"},
    {98345, "GUIContextHelp/MenuFileOpenAllImages.htm"},
    {123143, "GUIContextHelp/MenuFilePrint.htm"},
    {123145, "GUIContextHelp/MenuFilePrintPreview.htm"},
    {98361, "GUIContextHelp/MenuFilePreferences.htm"},
    {123142, "GUIContextHelp/MenuFilePrintSetup.htm"},
    {98319, "GUIContextHelp/MenuFileAcquire.htm"},
    {98325, "GUIContextHelp/MenuFileSelectSource.htm"},
    {123201, "GUIContextHelp/MenuFileExit.htm"},
    {98330, "GUIContextHelp/MenuImagesFlagAssistant.htm"},
    {98334, "GUIContextHelp/MenuImagesSharpen.htm"},
    {98335, "GUIContextHelp/MenuImagesUnsharpen.htm"},
    {98346, "GUIContextHelp/MenuImagesImageSize.htm"},
    {98328, "GUIContextHelp/MenuImagesZoomIn.htm"},
    {98327, "GUIContextHelp/MenuImagesZoomOut .htm"},
    {98354, "GUIContextHelp/MenuImagesZoomNextFlag.htm"},
    {98344, "GUIContextHelp/MenuImagesZoomInSingleImage.htm"},
    {98343, "GUIContextHelp/MenuImagesZoomOutSingleImage.htm"},
    {98326, "GUIContextHelp/MenuImagesFitToWindow.htm"},
    {98331, "GUIContextHelp/MenuImagesRotateAllCCW.htm"},
    {98347, "GUIContextHelp/MenuImagesRotateAllCW.htm"},
    {98342, "GUIContextHelp/MenuActionPreviewRun.htm"},
    {98311, "GUIContextHelp/MenuActionFullRun.htm"},
    {98312, "GUIContextHelp/MenuActionStop.htm"},
    {98310, "GUIContextHelp/MenuActionScheduler.htm"},
    {98313, "GUIContextHelp/MenuViewProjectManager.htm"},
    {123186, "GUIContextHelp/MenuWindowCascade.htm"},
    {123187, "GUIContextHelp/MenuWindowTileHorizontally.htm"},
    {98317, "GUIContextHelp/MenuWindowTileVertically.htm"},
    {123185, "GUIContextHelp/MenuWindowArrangeIcons.htm"},
    {126751, "GUIContextHelp/MenuWindowOpenedWindows.htm"},
    {123200, "GUIContextHelp/MenuHelp.htm"},
    {98388, "ZebHelpStartPage.htm"},
    {98332, "GettingStarted.htm"},
    {98357, "GUIContextHelp/MenuHelp.htm"},
    {98358, "GUIContextHelp/DlgSendingBugReport.htm"},
    {98336, "AboutZeb/ToContactUs.htm"},
    {98386, "GUIContextHelp/MenuHelp.htm"},
    {98339, "GUIContextHelp/ToolbarBrowseLeft.htm"},
    {98340, "GUIContextHelp/ToolbarBrowseHome.htm"},
    {98341, "GUIContextHelp/ToolbarBrowseRight.htm"},
    {98333, "GUIContextHelp/ToolbarArrangeWindows.htm"},
    {126726, "GUIContextHelp/MenuFileExit.htm"},
    {126738, "ZebHelpStartPage.htm"},
    {98377, "AboutZeb/EULA.htm"},
    {66994, "IntroductionToZeb3/FeaturesOfZeb.htm"},
    {131178, "ZebHelpStartPage.htm"},
    {131179, "GUIContextHelp/TheProjectManager.htm"},
    {131187, "GUIContextHelp/TheProjectManager.htm"},
    {131207, "GUIContextHelp/PMMosaicOverview.htm"},
    {131221, "GUIContextHelp/PMPanoramaOverview.htm"},
    {131226, "GUIContextHelp/PMLensWizardOverview.htm"},
    {131208, "GUIContextHelp/PMBatchCroppingOverview.htm"},
    {131206, "GUIContextHelp/PMImages.htm"},
    {131209, "GUIContextHelp/PMMosaicOptions.htm"},
    {131210, "GUIContextHelp/PMPanoramaOptions.htm"},
    {131211, "GUIContextHelp/PMBatchCroppingOptions.htm"},
    {131261, "GUIContextHelp/PMMosaicLensDefinition.htm"},
    {131294, "GUIContextHelp/PMPanoramaLensDefinition.htm"},
    {131254, "GUIContextHelp/PMRunAndFinalize.htm"},
    {131253, "GUIContextHelp/DlgAutomaticStitchingAdvancedSetting.htm"},
    {131256, "GUIContextHelp/DlgDistortionFactors.htm"},
    {131229, "GUIContextHelp/DlgDithering.htm"},
    {131288, "GUIContextHelp/DlgFocalLengthFromMFOV.htm"},
    {131241, "GUIContextHelp/DlgImageSize.htm"},
    {131202, "GUIContextHelp/DlgKodaxDimensions.htm"},
    {131260, "GUIContextHelp/DlgLensDefinitionCreator.htm"},
    {131225, "GUIContextHelp/DlgLensWizardResult.htm"},
    {131203, "GUIContextHelp/DlgLensWizardSubtype.htm"},
    {131257, "GUIContextHelp/DlgMFOVFromFocalLength.htm"},
    {131230, "GUIContextHelp/DlgNewLensDefinition.htm"},
    {131186, "GUIContextHelp/DlgNewProject.htm"},
    {131228, "GUIContextHelp/DlgNewWizardLensDefinition.htm"},
    {131290, "GUIContextHelp/DlgOpenImages.htm"},
    {131292, "GUIContextHelp/DlgOpenImages.htm"},
    {131227, "GUIContextHelp/DlgPanoramaSubType.htm"},
    {131314, "GUIContextHelp/DlgPrefMemorySettings.htm"},
    {131315, "GUIContextHelp/DlgPrefOptions.htm"},
    {131313, "GUIContextHelp/DlgPrefScratchDisk.htm"},
    {131220, "GUIContextHelp/DlgQuickTimeVersion.htm"},
    {131219, "GUIContextHelp/DlgQuickTimeVRSavingOptions.htm"},
    {131201, "GUIContextHelp/DlgSaveImageAs.htm"},
    {131263, "GUIContextHelp/DlgSaveImageAs.htm"},
    {131266, "ZebHelpStartPage.htm"},
    {131287, "GUIContextHelp/DlgSendingBugReport.htm"},
    {141402, "GUIContextHelp/DlgSendingBugReport.htm"},
    {387099, "GUIContextHelp/TheToolBar.htm"},
};

// The non-client areas' ids.
constexpr uint32_t kFirstHitTestId = 0x40000;
// The last id belongs to the range, so 0x40000 to 0x40015 makes 22 ids, all leading to the start
// page.
constexpr uint32_t kLastHitTestId = 0x40015;

const std::unordered_map<uint32_t, const char*>& HelpTable()
{
    // Built once by the first caller; the language makes this initialisation of a local static
    // thread-safe, and the map is only read afterwards. emplace does not overwrite, so a topic
    // listed explicitly would win over the range added after it.
    static const std::unordered_map<uint32_t, const char*> table = [] {
        std::unordered_map<uint32_t, const char*> built;
        for (const SHelpTopic& topic : kHelpTopics) built.emplace(topic.id, topic.page);
        for (uint32_t id = kFirstHitTestId; id <= kLastHitTestId; ++id) built.emplace(id, "ZebHelpStartPage.htm");
        return built;
    }();
    return table;
}

// The page's file inside the folder, or empty when it is not there.
std::filesystem::path PageFile(const std::filesystem::path& folder, const std::string& path)
{
    // The slash is required and then cut off below, because appending an absolute path to folder
    // would replace the folder: "/help" / "/a.htm" is "/a.htm", but "/help" / "a.htm" is
    // "/help/a.htm".
    if (path.empty() || path.front() != '/') return {};
    std::error_code error;
    // Resolves links and ".." on both sides, so that the comparison below sees real locations. The
    // weak form accepts a path whose end does not exist; a missing page is then turned down by the
    // file test, not here.
    const std::filesystem::path root = std::filesystem::weakly_canonical(folder, error);
    if (error) return {};
    const std::filesystem::path file = std::filesystem::weakly_canonical(folder / path.substr(1), error);
    if (error) return {};
    const auto ends = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
    if (ends.first != root.end() || !std::filesystem::is_regular_file(file, error)) return {};
    return file;
}

} // namespace

const char* GetHelpTopic(uint32_t helpId)
{
    // The returned pointer refers to a string literal and stays valid for the whole run; an
    // unknown id gives null.
    const auto& table = HelpTable();
    const auto found = table.find(helpId);
    return found == table.end() ? nullptr : found->second;
}

std::filesystem::path GetHelpFolder(const std::string& languageCode)
{
    return std::filesystem::path(Vantor::GetLanguageDllPath(languageCode, Vantor::kLanguagePrefix)) / "help";
}

std::string GetHelpPageAddress(const std::filesystem::path& folder, const std::string& page)
{
    // In "/a.htm#top" the '#' is at 6, so the file part is "/a.htm" and the anchor "top". Without
    // a '#' the position is npos and substr(0, npos) takes the whole page.
    const size_t hash = page.find('#');
    std::filesystem::path file = PageFile(folder, page.substr(0, hash));
    std::string anchor = hash == std::string::npos ? std::string() : page.substr(hash + 1);
    if (file.empty()) {
        // The anchor belonged to the page that was not found and would mean nothing on the start
        // page.
        anchor.clear();
        file = PageFile(folder, kHelpStartPage);
        // Even without a start page an address is made, so the result is usable in the error
        // message of ShowHelpPageIn. The + 1 skips the leading '/' for the same reason as in
        // PageFile.
        if (file.empty()) file = folder / (kHelpStartPage + 1);
    }
    // The file and the anchor are set separately, so that a '#' in the folder's own path is
    // encoded and not taken for the start of the anchor.
    QUrl url = QUrl::fromLocalFile(QString::fromStdString(file.string()));
    if (!anchor.empty()) url.setFragment(QString::fromStdString(anchor));
    // Full encoding leaves no spaces in the address: a space in a file name becomes %20.
    return url.toString(QUrl::FullyEncoded).toStdString();
}

bool ShowHelpPage(const std::string& languageCode, const std::string& page, Vantor::CError& report)
{
    return ShowHelpPageIn(GetHelpFolder(languageCode), page, report);
}

// An empty opener stands for the desktop's own; passing one replaces only the program that is
// started. The call blocks until that program has ended.
bool ShowHelpPageIn(const std::filesystem::path& folder, const std::string& page, Vantor::CError& report,
                    const std::filesystem::path& opener)
{
    const std::string address = GetHelpPageAddress(folder, page);
    const pid_t child = Platform::SpawnProgram(opener.empty() ? Platform::FindDesktopOpener() : opener, {address});
    // Remains -1 when no child was started or the wait failed, which the test below treats as not
    // opened.
    int status = -1;
    if (child > 0)
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    // Only a normal exit with code 0 counts as opened; an opener ended by a signal or with another
    // code leads to the error, which names the address that was tried.
    if (status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    report.AddErrorFormatted(kMessageHelpNotOpened, address);
    return false;
}
