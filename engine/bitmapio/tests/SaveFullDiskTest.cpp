// A save onto a full disk: every format reports one error that names the file's write and carries
// the system's reason. A file-size limit stands in for the full disk (writes beyond it fail with
// EFBIG, the signal it raises is ignored).
#include "engine/bitmapio/BitmapFileSaveArguments.h"
#include "engine/bitmapio/BitmapIO.h"
#include "engine/foundation/Error.h"
#include "engine/imagestore/tests/BitmapTesting.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>

#include <sys/resource.h>

using namespace Vantor;
using BitmapTesting::CBitmapTest;
namespace fs = std::filesystem;

namespace {

class SaveFullDisk : public CBitmapTest {};

TEST_F(SaveFullDisk, EveryFormatGivesOneErrorWithTheSystemsReason)
{
    auto bitmap = Make(256, 256, kPixelRGBA8);
    const std::string reason = GetSystemErrorText(EFBIG);
    for (const char* format : {"png", "bmp", "jpg", "tga", "pcx", "ras", "tif"}) {
        SCOPED_TRACE(format);
        const Testing::CTempFolder folder;
        CBitmapFileSaveArguments arguments;
        arguments.InitFromBitmap(*bitmap);
        arguments.alpha = false;
        arguments.fileName = (folder / (std::string("full.") + format)).string();
        arguments.SetFormatName(format);

        struct rlimit old {};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old;
        small.rlim_cur = 16; // less than any file's header
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        CError errors;
        auto view = bitmap->CreateView(0, 0, 0);
        const bool saved = BitmapIO::SaveBitmap(*view, errors, {0, 0}, {256, 256}, nullptr, arguments, nullptr);
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);

        EXPECT_FALSE(saved);
        ASSERT_EQ(errors.GetErrorCount(), 1u) << errors.GetErrorText();
        EXPECT_EQ(errors.GetErrorId(), 10088);
        EXPECT_NE(std::string(errors.GetErrorText()).find(reason), std::string::npos) << errors.GetErrorText();
        EXPECT_TRUE(fs::is_empty(folder.Path()));
    }
}

} // namespace
