// A save that dies part-way: a child process saves over an older file and is killed from the
// save's own progress report; the older file is then whole and nothing else is in its folder.
#include "engine/bitmapio/BitmapFileSaveArguments.h"
#include "engine/bitmapio/BitmapIO.h"
#include "engine/foundation/ProgressInterfaces.h"
#include "engine/imagestore/tests/BitmapTesting.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

using namespace Vantor;
using BitmapTesting::CBitmapTest;
namespace fs = std::filesystem;

namespace {

// Kills its own process at the third progress report, when the save has written part of its file.
class CKillingProgress final : public IProgressNotifier2 {
public:
    bool SetProgress(double) override
    {
        if (++m_reports == 3) ::kill(::getpid(), SIGKILL);
        return true;
    }
    void SetText(const char*) override {}
    void Restart(const char*) override {}

private:
    int m_reports = 0;
};

std::string ReadText(const fs::path& file)
{
    std::stringstream text;
    text << std::ifstream(file, std::ios::binary).rdbuf();
    return text.str();
}

std::vector<std::string> FileNames(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    return names;
}

class SaveReplacement : public CBitmapTest {};

TEST_F(SaveReplacement, ASaveKilledPartWayLeavesTheOlderFileAndNothingElse)
{
    // Tall enough for several progress reports of every writer.
    auto bitmap = Make(64, 2000, kPixelRGBA8);
    for (const char* format : {"tif", "png", "bmp", "psd"}) {
        const Testing::CTempFolder folder;
        const fs::path target = folder / (std::string("out.") + format);
        std::ofstream(target) << "the older file";

        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            CBitmapFileSaveArguments arguments;
            arguments.InitFromBitmap(*bitmap);
            arguments.fileName = target.string();
            arguments.SetFormatName(format);
            CError errors;
            CKillingProgress progress;
            auto view = bitmap->CreateView(0, 0, 0);
            BitmapIO::SaveBitmap(*view, errors, {0, 0}, {64, 2000}, &progress, arguments, nullptr);
            ::_exit(0); // the save ended without being killed
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << format << ": the save was not killed";
        EXPECT_EQ(ReadText(target), "the older file") << format;
        EXPECT_EQ(FileNames(folder.Path()), std::vector<std::string>{target.filename().string()}) << format;
    }
}

} // namespace
