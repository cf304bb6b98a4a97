// What the desktop's bus service takes: only the absolute path of an existing project file.
#include "app/desktop/DesktopBus.h"
#include "testing/TempFolder.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

TEST(DesktopBusService, OpensOnlyAbsolutePathsOfExistingProjectFiles)
{
    Testing::CTempFolder folder;
    for (const char* name : {"a.xqv", "b.ZEB", "notes.txt"}) std::ofstream(folder.Path() / name) << "x";
    std::vector<std::string> opened;
    CDesktopBusService service([&](const std::string& path) {
        opened.push_back(path);
        return true;
    });
    const auto path = [&](const char* name) { return QString::fromStdString((folder.Path() / name).string()); };
    EXPECT_TRUE(service.OpenFile(path("a.xqv")));
    EXPECT_TRUE(service.OpenFile(path("b.ZEB")));
    EXPECT_FALSE(service.OpenFile(path("notes.txt")));
    EXPECT_FALSE(service.OpenFile(path("missing.xqv")));
    EXPECT_FALSE(service.OpenFile(QStringLiteral("a.xqv")));
    EXPECT_FALSE(service.OpenFile(path("")));
    QCoreApplication::processEvents();
    EXPECT_EQ(opened, (std::vector<std::string>{(folder.Path() / "a.xqv").string(), (folder.Path() / "b.ZEB").string()}));
}

} // namespace
