/*
 * Saves projects to a temporary folder and checks the bytes on disk: plain or scrambled by file
 * name, and the old file whole when a save fails. WriteProjectFile is told the form, while
 * SaveProjectFile works it out from the name. The last test goes through the services installed
 * for the whole application and takes them out again.
 */
#include "ProjectFileTestSupport.h"

#include "engine/documents/DocumentFileServices.h"
#include "engine/project/ProjectFileServices.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>

using namespace Vantor;
using namespace ProjectFileTesting;
namespace fs = std::filesystem;

namespace {

const std::string kPlainStart = "<?xm";
// The length is given because the string has zero bytes, at the first of which a C string would
// end.
const std::string kScrambledStart("\xB9\x0B\x00\x00", 4);

void WriteText(const fs::path& file, const std::string& text)
{
    // The stream is a temporary, so the file is flushed and closed before the function returns.
    std::ofstream(file, std::ios::binary) << text;
}

// Files in the folder other than the ones named (temporary files left behind).
std::vector<std::string> OtherFiles(const fs::path& folder, const std::vector<std::string>& expected)
{
    std::vector<std::string> others;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (std::find(expected.begin(), expected.end(), name) == expected.end()) others.push_back(name);
    }
    return others;
}

// Files written while it lives may grow to the limit only; writing past it fails with EFBIG.
class CFileSizeLimit {
public:
    explicit CFileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        // The default action of SIGXFSZ ends the process; when it is ignored, the write fails with
        // EFBIG and the code under test can report it.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        // Only the soft limit is lowered. A process without privileges could not raise the hard
        // limit again, and the destructor would fail to restore it.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~CFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        // The handler comes back last, when no write can run into the small limit any more.
        std::signal(SIGXFSZ, m_oldHandler);
    }
    CFileSizeLimit(const CFileSizeLimit&) = delete;
    CFileSizeLimit& operator=(const CFileSizeLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int);
};

} // namespace

TEST(ProjectFileSave, OnlyTheXqvExtensionInAnyCaseIsWrittenPlain)
{
    struct SCase {
        const char* name;
        bool plain;
    };
    // Only the last extension of the file name itself counts: p.xqv.bak is scrambled, and so is p
    // in a folder called dir.xqv.
    const SCase cases[] = {
        {"p.xqv", true},      {"p.XQV", true},       {"p.xQv", true},       {"p.zeb", false},
        {"p", false},         {"p.xqv.bak", false},  {"p.xqvx", false},     {"dir.xqv/p", false},
    };
    const Testing::CTempFolder folder;
    fs::create_directory(folder / "dir.xqv");
    CSavedProject project(PT_PANORAMA_STITCHING_1_ROW);
    for (const SCase& c : cases) {
        EXPECT_EQ(IsPlainProjectFileName(c.name), c.plain) << c.name;
        CError errors;
        SaveProjectFile((folder / c.name).string(), project, errors);
        EXPECT_FALSE(errors.HasErrors()) << c.name << ": " << errors.GetErrorText();
        EXPECT_EQ(ReadBytes(folder / c.name).substr(0, 4), c.plain ? kPlainStart : kScrambledStart) << c.name;
    }
}

TEST(ProjectFileSave, FileThatCannotBeCreatedReports10229WithTheName)
{
    const Testing::CTempFolder folder;
    const std::string path = (folder / "missing" / "p.xqv").string();
    CSavedProject project(PT_PANORAMA_STITCHING_1_ROW);
    CError errors;
    EXPECT_FALSE(WriteProjectFile(path, true, project, errors));
    EXPECT_EQ(errors.GetErrorId(), kMessageProjectNotWritten);
    EXPECT_NE(std::string(errors.GetErrorText()).find(path), std::string::npos) << errors.GetErrorText();
    EXPECT_FALSE(fs::exists(path));
}

// The disk filling up in the middle of a save must not cost the user the project saved before.
TEST(ProjectFileSave, FailedWriteLeavesThePreviousFileWholeAndNoTemporaryFile)
{
    const Testing::CTempFolder folder;
    CSavedProject project(PT_PANORAMA_STITCHING_1_ROW);
    for (const char* name : {"p.xqv", "p.zeb"}) {
        const fs::path file = folder / name;
        WriteText(file, "the project saved before");
        CError errors;
        {
            // The limit holds for the whole process, so it covers just the save. The old text of
            // 24 bytes is written before it and fits, while the project needs more than 64 bytes
            // in either form and fails part of the way through.
            const CFileSizeLimit limit(64);
            EXPECT_FALSE(WriteProjectFile(file.string(), IsPlainProjectFileName(name), project, errors));
        }
        EXPECT_EQ(errors.GetErrorId(), kMessageProjectNotWritten) << name;
        EXPECT_GE(errors.GetErrorCount(), 2u) << "the system's reason follows";
        EXPECT_EQ(ReadBytes(file), "the project saved before") << name;
    }
    EXPECT_EQ(OtherFiles(folder.Path(), {"p.xqv", "p.zeb"}), std::vector<std::string>());
}

TEST(ProjectFileSave, SavingThroughALinkReplacesTheLinkedFileAndKeepsItsPermissions)
{
    const Testing::CTempFolder folder;
    const fs::path real = folder / "real.xqv";
    WriteText(real, "old");
    ::chmod(real.c_str(), 0640);
    fs::create_symlink(real, folder / "link.xqv");

    CSavedProject project(PT_PANORAMA_STITCHING_1_ROW);
    CError errors;
    SaveProjectFile((folder / "link.xqv").string(), project, errors);
    EXPECT_FALSE(errors.HasErrors()) << errors.GetErrorText();
    // Renaming a new file onto the name of the link would leave a regular file here and the old
    // text in real.xqv.
    EXPECT_TRUE(fs::is_symlink(folder / "link.xqv"));
    EXPECT_EQ(ReadBytes(real), WriteToString(project));
    struct stat status {};
    ASSERT_EQ(::stat(real.c_str(), &status), 0);
    // The mask removes the file type bits that stat returns together with the permissions.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}

TEST(ProjectFileSave, ApplicationEntryPointSavesThroughTheInstalledServices)
{
    Documents::InstallDocumentFileServices();
    const Testing::CTempFolder folder;
    CSavedProject project(PT_BATCH_CROPPING);
    CError errors;
    Vantor::SaveProjectFile((folder / "p.zeb").string(), project, 0, errors);
    // The services are shared by the process, so they are removed before the checks and later
    // tests start without them.
    SetProjectFileServices(nullptr);
    EXPECT_FALSE(errors.HasErrors()) << errors.GetErrorText();
    EXPECT_EQ(ReadBytes(folder / "p.zeb").substr(0, 4), kScrambledStart);
}
