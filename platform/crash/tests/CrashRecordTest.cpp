/*
 * Checks the names given to signal causes, and crash records as they end up on disk. The record
 * tests work in temporary folders, call the real writer and then inspect file types, permission
 * bits and contents. They cover a next file name that is already taken, and folders with different
 * permissions.
 */
#include "platform/crash/CrashHandler.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

TEST(ExceptionCodeName, SignalsAndTheirCodesKeepTheNamesOfTheTable)
{
    // SIGILL and SIGFPE appear with several codes because their names depend on the code. SIGFPE
    // with code 0 stands for a cause that has no name of its own.
    const struct {
        int signal, code;
        const char* name;
    } cases[] = {
        {SIGSEGV, SEGV_MAPERR, "ACCESS_VIOLATION"},
        {SIGBUS, BUS_ADRERR, "IN_PAGE_ERROR"},
        {SIGTRAP, TRAP_BRKPT, "BREAKPOINT"},
        {SIGILL, ILL_ILLOPC, "ILLEGAL_INSTRUCTION"},
        {SIGILL, ILL_PRVOPC, "PRIV_INSTRUCTION"},
        {SIGFPE, FPE_INTDIV, "INT_DIVIDE_BY_ZERO"},
        {SIGFPE, FPE_INTOVF, "INT_OVERFLOW"},
        {SIGFPE, FPE_FLTDIV, "FLT_DIVIDE_BY_ZERO"},
        {SIGFPE, FPE_FLTOVF, "FLT_OVERFLOW"},
        {SIGFPE, FPE_FLTUND, "FLT_UNDERFLOW"},
        {SIGFPE, FPE_FLTRES, "FLT_INEXACT_RESULT"},
        {SIGFPE, FPE_FLTINV, "FLT_INVALID_OPERATION"},
        {SIGFPE, FPE_FLTSUB, "ARRAY_BOUNDS_EXCEEDED"},
        {SIGFPE, 0, "UNKNOWN"},
        {SIGABRT, 0, "UNKNOWN"},
    };
    for (const auto& c : cases) EXPECT_STREQ(Platform::GetExceptionCodeName(c.signal, c.code), c.name) << c.signal;
}

TEST(CrashRecord, RecordsArePrivateNewFilesThatFollowNoLink)
{
    Testing::CTempFolder folder;
    const std::filesystem::path target = folder / "elsewhere.txt";
    // The temporary stream closes at the end of the statement, so "keep" is on disk before any
    // record is written.
    std::ofstream(target) << "keep";
    const Platform::SCrashInfo info{"Saving", "std::bad_alloc: line one\nline two"};
    const std::filesystem::path first = Platform::WriteCrashRecord(folder.Path(), info);
    ASSERT_FALSE(first.empty());
    // Whatever already lies at the next name, a link or a file, is left alone.
    const std::string stem = first.stem().string();
    // Predicts the next record's name by raising the serial at the end of the stem: "DMP-1234-7"
    // gives "DMP-1234-8". This relies on the first record having no collision suffix, which holds
    // in a new folder, and on nothing else writing a record in between.
    const std::string next = stem.substr(0, stem.rfind('-') + 1) + std::to_string(std::stoi(stem.substr(stem.rfind('-') + 1)) + 1);
    std::filesystem::create_symlink(target, folder / (next + ".txt"));
    const std::filesystem::path second = Platform::WriteCrashRecord(folder.Path(), info);
    ASSERT_FALSE(second.empty());
    // The link occupies the plain name, so the writer has to move on to the first suffix, "-2".
    EXPECT_EQ(second.filename(), next + "-2.txt");
    std::ifstream in(target);
    // Had the writer followed the link, the record would have replaced or extended this text.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep");
    for (const auto& path : {first, second}) {
        struct stat st {};
        // lstat does not follow links, so a link in place of a record would fail the regular-file
        // check.
        ASSERT_EQ(::lstat(path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    std::ifstream record(first);
    const std::string text((std::istreambuf_iterator<char>(record)), {});
    // rfind with position 0 can match only at the start, which makes this a prefix test; the
    // memory map after it differs from run to run. The line break in the description has become a
    // space.
    EXPECT_EQ(text.rfind("activity: Saving\nexceptionCode: UNKNOWN\nexception: std::bad_alloc: line one line two\nip: 0x0\n"
                         "gui: 0\n\nmodules:\n",
                         0),
              0u)
        << text.substr(0, 200);
}

// The record folder is made private; one that others may write, or that is not a folder, gets no
// record.
TEST(CrashRecord, AFolderOthersMayWriteIsRefusedAndAMissingOneIsMadePrivate)
{
    Testing::CTempFolder base;
    // Two levels are missing, so the parent has to be created as well.
    const std::filesystem::path made = base / "new" / "BugReports";
    ASSERT_FALSE(Platform::WriteCrashRecord(made, Platform::SCrashInfo{"Saving", "fault"}).empty());
    struct stat st {};
    ASSERT_EQ(::stat(made.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Write permission for group or others rules a folder out, while read permission alone does
    // not: 0755 is accepted.
    const struct {
        const char* name;
        mode_t mode;
        bool used;
    } cases[] = {{"open", 0777, false}, {"group", 0770, false}, {"readable", 0755, true}, {"own", 0700, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path folder = base / c.name;
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        // mkdir's mode is reduced by the umask, so 0777 could end up as 0755 and be accepted;
        // chmod sets the exact bits.
        ASSERT_EQ(::chmod(folder.c_str(), c.mode), 0);
        EXPECT_EQ(Platform::PrepareCrashRecordFolder(folder), c.used);
        EXPECT_EQ(Platform::WriteCrashRecord(folder, Platform::SCrashInfo{"Saving", "fault"}).empty(), !c.used);
        // A refused folder must stay empty, which shows that the check comes before the file is
        // created.
        EXPECT_EQ(std::filesystem::is_empty(folder), !c.used);
    }
    std::ofstream(base / "plain") << "not a folder";
    EXPECT_FALSE(Platform::PrepareCrashRecordFolder(base / "plain"));
}
