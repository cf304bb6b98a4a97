/*
 * Checks which targets GetOpenableTarget lets through, and in what form, before OpenDocument hands
 * them to the desktop. Addresses come back unchanged and files as a normalized absolute path,
 * while everything refused gives nullopt. The files are real ones in a temporary folder, because
 * the answer depends on what exists on disk and not on the name alone.
 */
#include "engine/foundation/OpenDocument.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

using namespace Vantor;
namespace fs = std::filesystem;

TEST(OpenDocument, OnlyWebAndMailAddressesAndShownFileKindsAreOpened)
{
    Testing::CTempFolder temp;
    for (const char* name : {"page.html", "Movie.MOV", "launcher.desktop", "script.sh", "tricky.html.desktop"})
        std::ofstream(temp / name) << "x";
    fs::create_directory(temp / "folder.html");
    // The link's name ends in .html but it leads to a .desktop file, so the kind must be judged
    // after the link is resolved.
    fs::create_symlink(temp / "launcher.desktop", temp / "disguised.html");

    const struct {
        std::string target;
        std::optional<std::string> argument;
    } cases[] = {
        {"https://example.com/help?topic=1", "https://example.com/help?topic=1"},
        {"HTTP://example.com", "HTTP://example.com"},
        {"mailto:support@example.com", "mailto:support@example.com"},
        {(temp / "page.html").string(), (temp / "page.html").string()},
        {(temp / "sub/../Movie.MOV").string(), (temp / "Movie.MOV").string()},
        {"https://", std::nullopt},
        {"https://example.com/a b", std::nullopt},
        {"https://example.com/\n--x", std::nullopt},
        {"file:///etc/passwd", std::nullopt},
        {"javascript:alert(1)", std::nullopt},
        {"smb://server/share", std::nullopt},
        {"mailto:", std::nullopt},
        {"-h", std::nullopt},
        {"", std::nullopt},
        {(temp / "launcher.desktop").string(), std::nullopt},
        {(temp / "tricky.html.desktop").string(), std::nullopt},
        {(temp / "disguised.html").string(), std::nullopt},
        {(temp / "script.sh").string(), std::nullopt},
        {(temp / "folder.html").string(), std::nullopt},
        {(temp / "missing.html").string(), std::nullopt},
        {"C:\\help\\index.html", std::nullopt},
    };
    // The table only builds strings, so this is early enough. Without the folder,
    // "sub/../Movie.MOV" would not resolve on disk.
    fs::create_directory(temp / "sub");
    for (const auto& c : cases) EXPECT_EQ(GetOpenableTarget(c.target), c.argument) << c.target;

    EXPECT_FALSE(OpenDocument("javascript:alert(1)"));
}

TEST(OpenDocument, RelativeFileIsPassedByItsAbsolutePath)
{
    Testing::CTempFolder temp;
    std::ofstream(temp / "index.htm") << "x";
    const fs::path previous = fs::current_path();
    fs::current_path(temp.Path());
    const auto argument = GetOpenableTarget("index.htm");
    // The current folder belongs to the whole process, so it is put back before the check and
    // before the temporary folder goes away.
    fs::current_path(previous);
    EXPECT_EQ(argument, fs::canonical(temp / "index.htm").string());
}
