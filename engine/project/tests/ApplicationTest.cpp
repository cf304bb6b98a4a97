/*
 * Drives CApplication from construction to shutdown and checks what it leaves behind in memory, on
 * disk and in process-wide state. Most cases build an application over a settings store in a
 * temporary folder, call its public methods, and compare the error ids in a CError, the files on
 * disk and the calls recorded by fake file services with the expected ones. The file services,
 * scratch disks, bitmap limits and default tile memory manager belong to the whole process, so
 * fakes must be installed before the calls they answer, and the fixture resets the rest
 * afterwards. Background work goes through CSignalTask, whose promises and futures let a test know
 * when the worker has reached or left a task.
 */
#include "ApplicationTestSupport.h"

#include "engine/bitmapio/TagMap.h"
#include "engine/foundation/DesktopFrameServices.h"
#include "engine/foundation/files/ScratchDisk.h"
#include "engine/imagestore/ImageStoreSettings.h"
#include "engine/imagestore/TileMemoryManager.h"
#include "engine/project/AuxiliaryImageInformation.h"
#include "engine/project/FrameCloseExceptions.h"
#include "engine/project/ProjectType.h"
#include "engine/project/lens/StockLensName.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <mutex>
#include <set>

using namespace Vantor;
using namespace AppTest;
using namespace std::chrono_literals;

namespace {

// Sets a promise when it runs; optionally waits for a release first.
class CSignalTask : public CTask {
public:
    CSignalTask() : CTask("Signal") {}
    // Can be set once and its future fetched once, so a task object serves for a single run and a
    // single check.
    std::promise<void> ran;
    // Left empty, it is not valid and the task does not wait. A test that wants to hold the worker
    // assigns it before queueing the task, because the worker reads it without a lock.
    std::shared_future<void> release;

protected:
    void DoRun() override
    {
        // Signalled before the wait, so that a test can tell the task has started while it is
        // still held.
        ran.set_value();
        if (release.valid()) release.wait();
    }
};

class ApplicationTest : public ::testing::Test {
protected:
    // Runs after the locals of the test body, an application among them, have been destroyed. What
    // it resets is process-wide and would otherwise carry over into the next test.
    void TearDown() override
    {
        Vantor::SetScratchDisks({});
        SetDefaultTileMemoryManager(nullptr);
        SetBitmapSizeLimits({});
    }

    // The environment holds pointers into the fixture, so the application has to be gone before
    // the fixture is. Without a creator, the application falls back on what is built in, which
    // makes no project type.
    CSmartPtr<CApplication> MakeApplication(ProjectCreator create = {})
    {
        return MakeCounted<CApplication>(s.Environment(std::move(create)));
    }

    // Setting an empty list brings back the default scratch disks, and the first of them is used.
    // If there were none, at() would throw and fail the test.
    fs::path ScratchFolder()
    {
        Vantor::SetScratchDisks({});
        return Vantor::GetScratchDisks().at(0).productFolderPath;
    }

    // Built anew for each test, as the framework makes a fresh fixture every time. Within one
    // test, applications made one after the other share it, which is how a later run of the
    // program is imitated.
    CIsolatedSettings s;
};

TEST_F(ApplicationTest, StartUpAndShutDownInOrder)
{
    CFakeFileServices services;
    // Limits and checksum flag are set to wrong values on purpose, so that the checks below pass
    // only if starting the application overwrites them.
    SetBitmapSizeLimits({1, 1, 1});
    SetBitmapChecksumsEnabled(false);
    const fs::path scratch = ScratchFolder();
    // Has to exist before the application is built, since the clearing of old scratch files is
    // expected at start.
    WriteFile(scratch / "ZEB999999999-early");
    CSmartPtr<CApplication> app = MakeApplication();
    const std::string templates = app->GetConfiguration().GetTemplatesFolder();

    const SBitmapSizeLimits limits = GetBitmapSizeLimits();
    EXPECT_EQ(limits.maximumWidth, 100000u);
    EXPECT_EQ(limits.maximumHeight, 100000u);
    // 100000 * 100000 is 10000000000, which does not fit in 32 bits, so the pixel count is
    // compared as a 64-bit value.
    EXPECT_EQ(limits.maximumPixelCount, 10000000000ull);
    EXPECT_TRUE(AreBitmapChecksumsEnabled()) << "\"DisableBitmapChecksums\" is not set";
    EXPECT_FALSE(fs::exists(scratch / "ZEB999999999-early")) << "left-overs of earlier runs go at start";
    EXPECT_EQ(app->GetApplicationType(), kApplicationGUI);
    EXPECT_TRUE(app->GetCouldUseGUI());
    EXPECT_TRUE(CouldUseGUI());
    // The fake gives one format per resource, so two resources end in a published list of two.
    EXPECT_EQ(services.calls, (std::vector<std::string>{"LoadTemplateFormatsFromResource HTML_PTViewer.htm",
                                                        "LoadTemplateFormatsFromResource HTML_Quicktime.htm",
                                                        "SetTemplateFormats 2"}));

    const CSmartPtr<CSignalTask> task = MakeCounted<CSignalTask>();
    app->QueueTask(task);
    // The wait is bounded, so a worker that does not run fails the test instead of hanging it.
    EXPECT_EQ(task->ran.get_future().wait_for(10s), std::future_status::ready) << "the worker thread runs";

    const CSmartPtr<CTileMemoryManager> manager = MakeCounted<CTileMemoryManager>(4);
    app->SetTileMemoryManager(manager);
    EXPECT_EQ(GetDefaultTileMemoryManager().Get(), manager.Get());

    // The worker, like the manager above, is held by a reference of the test's own, so that both
    // can still be asked about their state once the application is gone.
    const CSmartPtr<CWorkerThread> worker = app->GetWorkerThread();
    // Written after the start has done its clearing, so only the shutdown can remove it.
    WriteFile(scratch / "ZEB999999999-late");
    // Gives up the test's reference to the application. The checks below rely on this being the
    // last one, so that the shutdown has finished when the call returns.
    app.Reset();
    EXPECT_FALSE(worker->IsRunning());
    EXPECT_TRUE(manager->IsClosing()) << "saving stopped";
    EXPECT_FALSE(GetDefaultTileMemoryManager()) << "withdrawn from the image store";
    EXPECT_FALSE(fs::exists(scratch / "ZEB999999999-late"));
    // The services were declared before the application and are still installed here, so they
    // receive the emptied list. The records are plain pointers and would dangle if they stayed
    // published.
    EXPECT_TRUE(services.published.empty()) << "no format record outlives its template";
}

// One held task keeps the single worker busy, so the two tasks queued behind it stay in the queue,
// where they can be cancelled or dropped.
TEST_F(ApplicationTest, StopBackgroundThreadsWaitsForTheRunningTaskAndDropsTheQueue)
{
    CSmartPtr<CApplication> app = MakeApplication();
    std::promise<void> release;
    const auto running = MakeCounted<CSignalTask>();
    running->release = release.get_future().share();
    const auto waiting = MakeCounted<CSignalTask>();
    const auto cancelled = MakeCounted<CSignalTask>();
    app->QueueTask(running);
    app->QueueTask(waiting);
    app->QueueTask(cancelled);
    // Without this wait the first task might still be in the queue, and cancelling it could then
    // succeed.
    running->ran.get_future().wait();

    EXPECT_FALSE(app->CancelTask(running)) << "running";
    EXPECT_TRUE(app->CancelTask(cancelled));
    EXPECT_FALSE(app->CancelTask(cancelled)) << "gone";

    // Stopping blocks until the held task ends, so it runs on another thread while this one keeps
    // the power to release the task.
    auto stopped = std::async(std::launch::async, [&] { app->StopBackgroundThreads(); });
    // A timeout is the passing result here, so this line takes the full 300 ms on a good run.
    EXPECT_EQ(stopped.wait_for(300ms), std::future_status::timeout) << "waits for the running task";
    // Has to happen before the scope is left: the destructor of a future from std::async waits for
    // its function, which in turn waits for the held task.
    release.set_value();
    EXPECT_EQ(stopped.wait_for(10s), std::future_status::ready);
    // Polls without waiting. The worker has stopped by now, so a task that has not signalled yet
    // will not do so later.
    EXPECT_EQ(waiting->ran.get_future().wait_for(0s), std::future_status::timeout) << "queued tasks are dropped";
    EXPECT_EQ(app->GetWorkerThread()->QueuedCount(), 0u);
    app->StopBackgroundThreads(); // finds nothing running
}

TEST_F(ApplicationTest, TemplatesOfTheFolderComeBeforeTheBuiltInOnes)
{
    CFakeFileServices services;
    CSmartPtr<CApplication> app = MakeApplication();
    const fs::path folder = app->GetConfiguration().GetTemplatesFolder();
    WriteFile(folder / "Gallery.htm");
    // A folder among the templates must be passed over: no load call for it appears in the list
    // below.
    fs::create_directories(folder / "folder");
    // Building the application has already loaded templates once, and those calls must not mix
    // with the ones of the explicit load.
    services.calls.clear();

    CError report;
    app->LoadTemplates(report);
    // The fake gives two formats for a file and one for a resource, so one file and two resources
    // make 2 + 1 + 1 = 4.
    EXPECT_EQ(services.calls, (std::vector<std::string>{"LoadTemplateFormatsFromFile Gallery.htm",
                                                        "LoadTemplateFormatsFromResource HTML_PTViewer.htm",
                                                        "LoadTemplateFormatsFromResource HTML_Quicktime.htm",
                                                        "SetTemplateFormats 4"}));
    ASSERT_EQ(app->GetTemplates().size(), 4u);
    // The fake's record is the address of the format itself, so equality proves that the same
    // objects were published in the same order as the application holds them.
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(services.published[i], app->GetTemplates()[i]->GetFormatRecord());
    fs::remove_all(folder);
}

// No fake services are installed here, so each operation that needs them has to fail with an error
// id and not crash.
TEST_F(ApplicationTest, WithoutDocumentServicesFilesReportTheirFormatNotAvailable)
{
    CSmartPtr<CApplication> app = MakeApplication();
    const fs::path folder = app->GetConfiguration().GetTemplatesFolder();
    WriteFile(folder / "Gallery.htm");
    CError report;
    app->LoadTemplates(report);
    EXPECT_TRUE(app->GetTemplates().empty());
    EXPECT_EQ(report.GetErrorId(), kMessageFormatNotAvailable);
    EXPECT_NE(std::string(report.GetErrorText()).find("Gallery.htm"), std::string::npos);
    fs::remove_all(folder);

    // Each call returns true when it failed as expected. Saving a project returns nothing, so its
    // entry gives a plain true and the error id alone decides.
    const struct { const char* what; std::function<bool(CError&)> call; } cases[] = {
        {"open project", [&](CError& r) { return !app->OpenProject("/photos/a.xqv", r); }},
        {"save project", [&](CError& r) { CFakeProject p(7); app->SaveProject("/photos/a.xqv", p, r); return true; }},
        {"load lens", [&](CError& r) { CLens lens; return !app->LoadStockLens("Wide", lens, nullptr, r); }},
        {"save lens", [&](CError& r) { CLens lens; lens.SetName("Wide"); return !app->SaveStockLens(lens, nullptr, r); }},
        {"write auxiliary information", [&](CError& r) {
             const CAuxiliaryImageInformation information(CQuadrilateral::FromRect(0, -10, 90, 10),
                                                          kAuxiliaryProjectionEquirectangular);
             return !WriteAuxiliaryInformationOfImage("/photos/a.tif", information, r);
         }},
    };
    for (const auto& c : cases) {
        // A fresh report per case, so that an error left by an earlier case cannot satisfy the
        // check.
        CError r;
        EXPECT_TRUE(c.call(r)) << c.what;
        EXPECT_EQ(r.GetErrorId(), kMessageFormatNotAvailable) << c.what;
    }
    // An image then simply has no auxiliary information.
    EXPECT_EQ(ReadAuxiliaryInformationOfImage("/photos/a.tif", CTagMap()), nullptr);
}

TEST_F(ApplicationTest, CreateProjectChecksTheTypeAndGivesTheSettings)
{
    // Plain pointers that own nothing, so they may be used only while the test holds the project
    // returned by CreateProject.
    std::vector<CFakeProject*> made;
    CSmartPtr<CApplication> app = MakeApplication([&](uint32_t type) -> CSmartPtr<IProject> {
        // Returns before anything is recorded, so made holds just the projects that exist.
        if (type == PT_BATCH_CROPPING) return nullptr; // not built
        auto project = MakeCounted<CFakeProject>(type);
        made.push_back(project.Get());
        return project;
    });
    // The values just below and just above the valid types, and the largest 32-bit value. They
    // must be told apart from a valid type that cannot be made, which has its own message.
    for (uint32_t type : {0u, 10u, 0xffffffffu}) {
        CError report;
        EXPECT_FALSE(app->CreateProject(type, true, report)) << type;
        EXPECT_EQ(report.GetErrorId(), kMessageUnknownProjectType) << type;
    }
    CError report;
    EXPECT_FALSE(app->CreateProject(PT_BATCH_CROPPING, true, report));
    EXPECT_EQ(report.GetErrorId(), kMessageProjectTypeNotAvailable);

    CError settingsReport;
    CSmartPtr<IProject> withSettings = app->CreateProject(PT_PANORAMA_STITCHING_N_ROWS, true, settingsReport);
    // Stops the test on null, because the lines below use the project.
    ASSERT_TRUE(withSettings);
    EXPECT_EQ(withSettings->GetProjectType(), PT_PANORAMA_STITCHING_N_ROWS);
    EXPECT_EQ(&withSettings->GetApplication(), app.Get());
    EXPECT_TRUE(withSettings->GetLoadSettings());
    // The whole list is compared, which also shows that the defaults were not set as well.
    EXPECT_EQ(made.back()->calls, std::vector<std::string>{"LoadAllSettings"});
    // Compares addresses: problems with the settings must land in the caller's own report and not
    // in a copy.
    EXPECT_EQ(made.back()->settingsReport, &settingsReport);

    CSmartPtr<IProject> withDefaults = app->CreateProject(PT_MOSAIC_STITCHING, false, settingsReport);
    ASSERT_TRUE(withDefaults);
    EXPECT_FALSE(withDefaults->GetLoadSettings());
    EXPECT_EQ(made.back()->calls, std::vector<std::string>{"ResetToDefaults"});
}

TEST_F(ApplicationTest, NoProjectTypeIsBuiltInYet)
{
    CSmartPtr<CApplication> app = MakeApplication();
    // Both ends of the range belong to it. A valid type without a creator must be reported as not
    // available, not as unknown.
    for (uint32_t type = kFirstProjectType; type <= kLastProjectType; ++type) {
        CError report;
        EXPECT_FALSE(app->CreateProject(type, false, report)) << type;
        EXPECT_EQ(report.GetErrorId(), kMessageProjectTypeNotAvailable) << type;
    }
}

TEST(ProjectFamily, EachTypeHasOneFamilyBit)
{
    // Indexed by project type. Types 1 to 4 share bit 1, type 5 has bit 2, types 6 to 8 share bit
    // 4 and type 9 has bit 8, while 0 and 10 lie outside the range and give 0.
    const uint32_t families[] = {0, 1, 1, 1, 1, 2, 4, 4, 4, 8, 0};
    for (uint32_t type = 0; type <= 10; ++type) EXPECT_EQ(GetProjectFamily(type), families[type]) << type;
    EXPECT_EQ(GetProjectFamily(0xffffffffu), 0u);
}

TEST_F(ApplicationTest, StockLensesOfMosaicsLieInTheirOwnFolder)
{
    CSmartPtr<CApplication> app = MakeApplication();
    const CApplicationConfiguration& config = app->GetConfiguration();
    // Includes 0 and 10, which are not valid types, to show that everything but the mosaic type
    // falls back to the panorama folder. The folder name is joined directly with the file name, so
    // it has to end in a separator.
    for (uint32_t type = 0; type <= 10; ++type) {
        CFakeProject project(type);
        std::string path;
        CError report;
        ASSERT_TRUE(app->GetStockLensPath("x", &project, path, report));
        EXPECT_EQ(path, (type == PT_MOSAIC_STITCHING ? config.GetMosaicLensFolder() : config.GetPanoramaLensFolder()) +
                            "x.lens") << type;
    }
    std::string path;
    CError report;
    // No project at all counts as panorama too.
    ASSERT_TRUE(app->GetStockLensPath("x", nullptr, path, report));
    EXPECT_EQ(path, config.GetPanoramaLensFolder() + "x.lens");
}

// A plain name becomes the file name unchanged. Other names get a made one that is itself plain,
// stays inside the folder and differs from the rest.
TEST_F(ApplicationTest, EveryLensNameBecomesAFileNameInsideTheLensFolder)
{
    CFakeFileServices services;
    CSmartPtr<CApplication> app = MakeApplication();
    const fs::path lenses = app->GetConfiguration().GetPanoramaLensFolder();
    const fs::path data = app->GetConfiguration().GetDataFolder();
    const std::string longName(300, 'w');
    // The limit counts bytes: 200 letters are kept and 201 are not, and 199 letters with one
    // two-byte character also come to 201. The first umlaut literal is split because the hex
    // escape would otherwise take in the letters "be" after it. The length given for the name with
    // a zero byte keeps what follows the zero.
    const struct { std::string name; bool kept; } cases[] = {
        {"Wide 28mm", true}, {"x", true}, {"f2.8 (wide)", true}, {"\xc3\x9c" "ber-weit", true}, {"a.b", true},
        {std::string(200, 'w'), true}, {std::string(201, 'w'), false}, {longName, false}, {".", false},
        {"..", false}, {".hidden", false}, {"../victim", false}, {"EF 17-40mm f/4L", false}, {"/etc/passwd", false},
        {"a\\b", false}, {"..\\victim", false}, {"a..b", false}, {"tab\there", false}, {"line\nend", false},
        {std::string("nul\0x", 5), false}, {"del\x7f", false}, {std::string(199, 'w') + "\xc3\x9c", false},
    };
    // Collects the file names of all cases. A failed insert means that two lens names would
    // overwrite each other's file.
    std::set<std::string> fileNames;
    for (const auto& c : cases) {
        std::string path;
        CError resolved;
        ASSERT_TRUE(app->GetStockLensPath(c.name, nullptr, path, resolved)) << c.name;
        const fs::path file(path);
        EXPECT_EQ(file.parent_path(), lenses.parent_path()) << c.name; // the folder name ends in a slash
        // Cuts off the five characters of ".lens", so "a.b.lens" gives back "a.b".
        const std::string stem = file.filename().string().substr(0, file.filename().string().size() - 5);
        EXPECT_EQ(file.extension(), ".lens") << c.name;
        EXPECT_EQ(stem == c.name, c.kept) << c.name;
        EXPECT_TRUE(IsPlainStockLensName(stem)) << c.name;
        EXPECT_LE(stem.size(), kLongestPlainStockLensName) << c.name;
        // A made file name must be recognisable as such, and a name kept as it is must not be
        // taken for one.
        EXPECT_EQ(IsMadeStockLensFileName(stem), !c.kept) << c.name;
        EXPECT_TRUE(fileNames.insert(stem).second) << "two names, one file: " << c.name;

        services.calls.clear();
        CError loaded;
        CLens lens;
        EXPECT_TRUE(app->LoadStockLens(c.name, lens, nullptr, loaded)) << c.name;
        CError saved;
        // The fake reader leaves the lens untouched, so the name has to be set here before saving.
        lens.SetName(c.name);
        EXPECT_TRUE(app->SaveStockLens(lens, nullptr, saved)) << c.name;
        // The fake writer creates no file, so one is put there for the deletion to find. Deleting
        // a missing file would report an error.
        WriteFile(file);
        CError deleted;
        deleted.AddError(10109); // cleared first
        app->DeleteStockLens(c.name, nullptr, deleted);
        // Loading and saving must arrive at the very path that GetStockLensPath gave. The reader
        // also gets the lens name itself, which a made file name does not show.
        EXPECT_EQ(services.calls, (std::vector<std::string>{"ReadLensFile " + path + " " + c.name,
                                                            "WriteLensFile " + path}));
        EXPECT_FALSE(loaded.HasErrors() || saved.HasErrors() || deleted.HasErrors()) << c.name;
        EXPECT_FALSE(fs::exists(file)) << "deleted: " << c.name;
    }

    // The empty name has no file.
    services.calls.clear();
    CError loaded;
    CLens lens;
    // Has to be refused before the file services are reached, as the empty call list below
    // confirms.
    EXPECT_FALSE(app->LoadStockLens("", lens, nullptr, loaded));
    EXPECT_EQ(loaded.GetErrorId(), kMessageInvalidLensName);
    CError deleted;
    app->DeleteStockLens("", nullptr, deleted);
    EXPECT_EQ(deleted.GetErrorId(), kMessageInvalidLensName);
    EXPECT_TRUE(services.calls.empty());
    fs::remove_all(data);
}

TEST_F(ApplicationTest, DeletingAMissingStockLensReportsTheSystemError)
{
    CSmartPtr<CApplication> app = MakeApplication();
    CError report;
    app->DeleteStockLens("Missing", nullptr, report);
    // The id comes from the system, so only the presence of an error is checked.
    EXPECT_TRUE(report.HasErrors());
}

TEST_F(ApplicationTest, SaveStockLensNeedsANameAndACleanReport)
{
    CFakeFileServices services;
    CSmartPtr<CApplication> app = MakeApplication();
    services.calls.clear();
    CLens lens;
    CError report;
    EXPECT_FALSE(app->SaveStockLens(lens, nullptr, report));
    EXPECT_TRUE(services.calls.empty()) << "an unnamed lens writes nothing";
    // Saving an unnamed lens returns false without an error, so a caller cannot rely on the report
    // alone to notice it.
    EXPECT_FALSE(report.HasErrors());

    lens.SetName("Wide");
    // The report is not cleared first, unlike in DeleteStockLens. The lens is still written, as
    // the one recorded call shows, but the result is false.
    report.AddError(10109);
    EXPECT_FALSE(app->SaveStockLens(lens, nullptr, report)) << "an earlier error counts";
    EXPECT_EQ(services.calls.size(), 1u);

    CError failed;
    services.failWrite = true;
    EXPECT_FALSE(app->SaveStockLens(lens, nullptr, failed));
}

TEST_F(ApplicationTest, SavingAStockLensMakesTheMissingDataFoldersOfANewUser)
{
    // The data folder and its parent do not exist yet.
    const fs::path data = s.temp / "share" / "Quilvant";
    const char* set = std::getenv("QUILVANT_DATA_HOME");
    // Copied at once, because the pointer from getenv may become invalid when the environment is
    // changed.
    const std::string previous = set ? set : "";
    ::setenv("QUILVANT_DATA_HOME", data.c_str(), 1);
    // The changed variable needs to be in place only while the application is built. It is put
    // back straight afterwards, before an ASSERT can leave the test with the environment altered.
    CSmartPtr<CApplication> app = MakeApplication();
    // A variable that was not set has to be removed again, which is not the same as setting it to
    // an empty text.
    if (set)
        ::setenv("QUILVANT_DATA_HOME", previous.c_str(), 1);
    else
        ::unsetenv("QUILVANT_DATA_HOME");
    ASSERT_FALSE(fs::exists(data.parent_path()));

    // Saving needs installed services, or it would end with the message that the format is not
    // available.
    CFakeFileServices services;
    CFakeProject mosaic(PT_MOSAIC_STITCHING);
    // The casts give both entries one type, without which the braced list could not be deduced.
    // Null stands for the panorama folder, so both lens folders get created.
    for (const IProject* project : {static_cast<const IProject*>(nullptr), static_cast<const IProject*>(&mosaic)}) {
        CLens lens;
        lens.SetName("Wide");
        CError report;
        EXPECT_TRUE(app->SaveStockLens(lens, project, report));
        EXPECT_TRUE(fs::is_directory(app->GetStockLensFolder(project))) << app->GetStockLensFolder(project);
    }
    EXPECT_TRUE(fs::is_directory(data));
}

TEST_F(ApplicationTest, StockLensNamesListOnlyUsableLensFiles)
{
    CSmartPtr<CApplication> app = MakeApplication();
    const fs::path mosaic = app->GetConfiguration().GetMosaicLensFolder();
    const fs::path panorama = app->GetConfiguration().GetPanoramaLensFolder();
    CFakeProject mosaicProject(PT_MOSAIC_STITCHING);
    EXPECT_TRUE(app->IsStockLensFolderEmpty(&mosaicProject));
    EXPECT_TRUE(app->GetStockLensNames(&mosaicProject).empty());

    // Two of the five are usable. The others start with a dot, have another extension, or contain
    // two dots in a row, which is not a plain lens name.
    for (const char* name : {"Wide.lens", "tele.lens", ".hidden.lens", "notes.txt", "a..b.lens"}) WriteFile(mosaic / name);
    // Has the right ending but is a folder, so it must not be listed.
    fs::create_directories(mosaic / "folder.lens");
    WriteFile(panorama / "Fisheye.lens");

    std::vector<std::string> names = app->GetStockLensNames(&mosaicProject);
    // The order of directory entries is not defined, so the names are sorted first. Capitals come
    // before small letters, hence "Wide" before "tele".
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Wide", "tele"}));
    EXPECT_FALSE(app->IsStockLensFolderEmpty(&mosaicProject));
    EXPECT_EQ(app->GetStockLensNames(nullptr), std::vector<std::string>{"Fisheye"});
    fs::remove_all(app->GetConfiguration().GetDataFolder());
}

TEST_F(ApplicationTest, OpeningAProjectSharesItsLensWithTheStockLenses)
{
    CFakeFileServices services;
    CSmartPtr<CApplication> app = MakeApplication();
    const fs::path lenses = app->GetConfiguration().GetPanoramaLensFolder();
    WriteFile(lenses / "Canon 10-22.lens");

    // A name that matches a stock lens apart from case makes the project load that lens, in the
    // spelling of the file. An unknown name is saved as a new stock lens, and an empty one does
    // neither.
    const struct { const char* lensName; std::vector<std::string> projectCalls; std::vector<std::string> fileCalls; } cases[] = {
        {"canon 10-22", {"LoadLensByName Canon 10-22"}, {}},
        {"Sigma", {}, {"WriteLensFile " + (lenses / "Sigma.lens").string()}},
        {"", {}, {}},
    };
    for (const auto& c : cases) {
        const auto project = MakeCounted<CFakeProject>(PT_PANORAMA_STITCHING_1_ROW, c.lensName);
        services.projectToLoad = project.Get();
        services.calls.clear();
        CError report;
        EXPECT_EQ(app->OpenProject("/photos/p.xqv", report).Get(), project.Get()) << c.lensName;
        EXPECT_EQ(project->calls, c.projectCalls) << c.lensName;
        std::vector<std::string> fileCalls = c.fileCalls;
        // Loading the document comes first in all cases, so the table leaves it out and it is put
        // in front here.
        fileCalls.insert(fileCalls.begin(), "LoadProjectFile /photos/p.xqv");
        EXPECT_EQ(services.calls, fileCalls) << c.lensName;
    }

    // A lens that cannot be stored: the project still opens, and the failure is a warning.
    services.projectToLoad = MakeCounted<CFakeProject>(PT_PANORAMA_STITCHING_1_ROW, "Sigma").Get();
    // The fake writer made no file for "Sigma" in the loop, so the lens still counts as unknown
    // and opening the project tries to write it again.
    services.failWrite = true;
    CError report;
    EXPECT_TRUE(app->OpenProject("/photos/p.xqv", report));
    // The writer adds an error of its own, so the open has to turn it into a warning before the
    // caller sees it.
    EXPECT_FALSE(report.HasErrors()) << report.GetErrorText();
    EXPECT_GT(report.GetWarningCount(), 0u);
    services.failWrite = false;

    services.projectToLoad = nullptr;
    EXPECT_FALSE(app->OpenProject("/photos/missing.xqv", report));

    // A document read only in part: the project read so far is not opened, nor its lens shared.
    services.projectToLoad = MakeCounted<CFakeProject>(PT_PANORAMA_STITCHING_1_ROW, "Partial").Get();
    // The fake now adds this error and still returns the project, as a reader does that gives up
    // halfway.
    services.loadError = 10162;
    services.calls.clear();
    CError partial;
    EXPECT_FALSE(app->OpenProject("/photos/damaged.xqv", partial));
    EXPECT_EQ(partial.GetErrorId(), 10162);
    // "Partial" has no stock file either, so a missing check for the error would show up here as a
    // WriteLensFile call.
    EXPECT_EQ(services.calls, std::vector<std::string>{"LoadProjectFile /photos/damaged.xqv"});
    fs::remove_all(app->GetConfiguration().GetDataFolder());
}

TEST_F(ApplicationTest, FirstTimeQuestionsAreTrueOnceForTheUser)
{
    CSmartPtr<CApplication> app = MakeApplication();
    EXPECT_TRUE(app->TestFirstTimeGUIShown());
    EXPECT_FALSE(app->TestFirstTimeGUIShown());
    EXPECT_TRUE(app->TestFirstTimeForSetDefaultDir()) << "asked on its own";
    // The first application is gone before the second is built. Both use the fixture's store, so
    // the answer can have survived only there.
    app.Reset();
    CSmartPtr<CApplication> later = MakeApplication();
    EXPECT_FALSE(later->TestFirstTimeGUIShown()) << "also in a later run";
    EXPECT_FALSE(later->TestFirstTimeForSetDefaultDir());
}

TEST_F(ApplicationTest, TheStateReportNamesTheRunMode)
{
    CSmartPtr<CApplication> app = MakeApplication();
    app->GetConfiguration().SetImageBufferPercentage(64);
    // This counter is shared by the whole process, so it is set back to 0 after the comparison.
    // The value 2 makes it stand out from the two counters left at 0.
    FrameCloseExceptions().imageChildFrame = 2;
    // Read instead of assumed, because it is not a value this test sets.
    const std::string mustQuit = MustQuit() ? "1" : "0";

    std::string text = "before\r\n";
    std::string xml = "replaced";
    // The text is appended to what is already there, while the XML replaces the old content. The
    // starting values of both strings are chosen to show the difference.
    app->GetStateReport(text, xml);
    EXPECT_EQ(text, "before\r\nlanguageCode: " + app->GetConfiguration().GetLanguageCode() +
                        "\r\npercentageOfRAMUsedForImageBuffer: 64\r\nmustQuit: " + mustQuit + "\r\ncouldUseGUI: 1\r\n");
    EXPECT_EQ(xml, "<applicationState>\r\n<languageCode>" + app->GetConfiguration().GetLanguageCode() +
                       "</languageCode><percentageOfRAMUsedForImageBuffer>64</percentageOfRAMUsedForImageBuffer>"
                       "<mustQuit>" + mustQuit + "</mustQuit><couldUseGUI>1</couldUseGUI>"
                       "<applicationType>GUI</applicationType><CMainFrameOnCloseExceptions>0</CMainFrameOnCloseExceptions>"
                       "<CProjectChildFrameOnCloseExceptions>0</CProjectChildFrameOnCloseExceptions>"
                       "<CImageChildFrameOnCloseExceptions>2</CImageChildFrameOnCloseExceptions>"
                       "</applicationState>\r\n");
    FrameCloseExceptions().imageChildFrame = 0;

    // Types without a word of their own appear as their number, as 5 and 6 do. GUI is the one type
    // here that allows a user interface.
    const struct { int32_t type; const char* word; bool gui; } types[] = {
        {0, "Register", false}, {2, "GUI", true}, {3, "CommandLine", false}, {4, "OleAutomation", false},
        {5, "5", false}, {6, "6", false},
    };
    for (const auto& t : types) {
        app->SetApplicationType(t.type);
        EXPECT_EQ(app->GetCouldUseGUI(), t.gui);
        EXPECT_EQ(CouldUseGUI(), t.gui);
        // The text keeps growing with each round, so only the XML, which is replaced, is searched.
        app->GetStateReport(text, xml);
        EXPECT_NE(xml.find(std::string("<applicationType>") + t.word + "</applicationType>"), std::string::npos) << t.type;
    }
    // The last type in the table left both flags false, so this shows that setting the
    // application's own flag does not reach the process-wide one.
    app->SetCouldUseGUI(true);
    EXPECT_TRUE(app->GetCouldUseGUI());
    EXPECT_FALSE(CouldUseGUI()) << "the process-wide flag follows the type alone";
}

TEST_F(ApplicationTest, CreateTileMemoryManagerMakesTheImageStoreDefault)
{
    CSmartPtr<CApplication> app = MakeApplication();
    EXPECT_FALSE(app->GetTileMemoryManager());
    app->CreateTileMemoryManager(4);
    ASSERT_TRUE(app->GetTileMemoryManager());
    EXPECT_EQ(app->GetTileMemoryManager()->GetBudget(), 4u);
    EXPECT_EQ(GetDefaultTileMemoryManager().Get(), app->GetTileMemoryManager());

    // A manager a test set on its own is left alone.
    const CSmartPtr<CTileMemoryManager> own = MakeCounted<CTileMemoryManager>(2);
    // Takes the place of the application's manager as the default. Shutting down may withdraw only
    // the application's own manager, so this one has to remain until the fixture clears it.
    SetDefaultTileMemoryManager(own);
    app.Reset();
    EXPECT_EQ(GetDefaultTileMemoryManager().Get(), own.Get());
}

// Uses no fixture, because the instance stays for the rest of the process and must not depend on a
// temporary store.
TEST(ApplicationInstance, IsMadeOnceAndKept)
{
    testing::internal::CaptureStderr(); // the test program has no language resources beside it
    // The first call builds the instance, so only this one is wrapped in the capture of error
    // output.
    CApplication& first = CApplication::GetInstance();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(&CApplication::GetInstance(), &first);
    EXPECT_EQ(first.GetApplicationType(), kApplicationGUI);
    EXPECT_TRUE(first.GetWorkerThread()->IsRunning());
}

} // namespace
