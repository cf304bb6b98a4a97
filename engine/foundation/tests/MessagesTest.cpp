/*
 * Checks the path from a message number to the text a user sees, and the report that collects such
 * texts. A number is looked up in the current language bundle and then in the built-in table,
 * placeholders are filled from typed arguments, and CError stores the results as errors and
 * warnings. System codes, library codes and caught exceptions are turned into entries of the same
 * report. The order of calls matters there: a bare system reason is merged into the next error
 * that is added after it.
 */
#include "engine/foundation/Error.h"
#include "engine/foundation/Exception.h"
#include "engine/foundation/Messages.h"
#include "engine/foundation/ResourceModule.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <new>
#include <stdexcept>
#include <cstring>
#include <fstream>

using namespace Vantor;

namespace {

// Expects true for each pattern it is given, so even one that stops early at a bad spec counts as
// formatted.
std::string Format(std::string_view pattern, std::initializer_list<CMessageArg> args)
{
    std::string out;
    EXPECT_TRUE(FormatMessagePattern(out, pattern, MessageArgs(args.begin(), args.size())));
    return out;
}

// Makes a language bundle folder whose strings override the built-in ones while it is current.
class LanguageBundle {
public:
    // The folder's name supplies the code "tst". Making the bundle does not make it current; the
    // test has to load it and set it.
    explicit LanguageBundle(const std::string& strings)
    {
        m_folder = m_temp / "zeb3_tst";
        std::filesystem::create_directories(m_folder);
        std::ofstream(m_folder / "strings.txt") << strings;
        std::ofstream(m_folder / "version.txt") << "3.0.0\n";
    }
    // Runs before m_temp goes away and returns to the built-in texts for the tests that follow.
    ~LanguageBundle() { SetCurrentResourceModule(nullptr); }
    const std::filesystem::path& Folder() const { return m_folder; }

private:
    Testing::CTempFolder m_temp;
    std::filesystem::path m_folder;
};

} // namespace

TEST(FormatMessagePattern, FillsPlaceholdersFromTypedArguments)
{
    // A spec between exclamation marks follows printf: 2.5 with "5.1f" is padded to five
    // characters, and 255 gives "00ff" with "04x". Arguments carry their type, so a number may
    // fill "s" and digits in a text may fill "d". A "%" that starts no placeholder is kept, which
    // is why "%%1" becomes "%x" and "100%%" stays as it is.
    struct {
        const char* pattern;
        std::initializer_list<CMessageArg> args;
        const char* expected;
    } cases[] = {
        {"copy %1 to %2", {"a.tif", "b.tif"}, "copy a.tif to b.tif"},
        {"%2 before %1", {"one", "two"}, "two before one"},
        {"%1!d! of %2!5.1f!", {3, 2.5}, "3 of   2.5"},
        {"%1!04x!|%1!X!", {255}, "00ff|FF"},
        {"%1!u!", {-1}, "4294967295"},
        {"%1!I64d! bytes", {int64_t(5000000000)}, "5000000000 bytes"},
        {"%1!lu!", {uint64_t(18446744073709551615ull)}, "18446744073709551615"},
        {"%1!-6s!|", {"ab"}, "ab    |"},
        {"%1!.2s!", {"abcdef"}, "ab"},
        {"%1!s! and %2!d!", {7, "12"}, "7 and 12"},
        {"100%% %1", {"done"}, "100%% done"},
        {"%0 %a %", {"x"}, "%0 %a %"},
        {"%%1", {"x"}, "%x"},
        {"text %1!d", {1}, "text "},          // unclosed spec ends the output
        {"text %1!*d! more", {1}, "text "},    // '*' ends the output
        {"a %1!n! b", {1}, "a %1!n! b"},       // %n is never a conversion
        {"a %1!c! b", {65}, "a %1!c! b"},      // other letters are shown as written
        {"missing %3.", {"x"}, "missing ."},   // an argument that was not given prints nothing
    };
    for (const auto& c : cases) EXPECT_EQ(Format(c.pattern, c.args), c.expected) << c.pattern;
}

TEST(FormatMessagePattern, CutsOnePlaceholderAt2047Characters)
{
    const std::string longText(5000, 'x');
    EXPECT_EQ(Format("%1", {longText}).size(), 2047u);
}

TEST(FormatMessageText, UnknownNumberGivesInvalidMessageText)
{
    // The result is false, yet the output is still filled with something that can be shown.
    std::string out;
    EXPECT_FALSE(FormatMessageText(out, 99999, "x"));
    EXPECT_EQ(out, "invalid message ID #99999");
    EXPECT_EQ(CMessageText(99999).GetString(), "invalid message ID #99999");
}

TEST(FormatMessageText, FormatsBuiltInText)
{
    std::string out;
    EXPECT_TRUE(FormatMessageText(out, 10173, "reading the lens"));
    // Looks only for the filled-in argument and a vanished placeholder, so the built-in wording
    // may change.
    EXPECT_NE(out.find("reading the lens"), std::string::npos);
    EXPECT_EQ(out.find("%1"), std::string::npos);
}

TEST(ResourceModule, CurrentModuleIsSearchedBeforeBuiltInTexts)
{
    // Each line is a number, a tab and the text; "#" starts a comment. The doubled backslash puts
    // a backslash and an "n" into the file, which the message shows as a line break.
    LanguageBundle bundle("# test strings\n10109\tSomething went wrong.\n10173\tLine one\\nline two: %1\n");
    auto module = CResourceModule::Load(bundle.Folder());
    ASSERT_TRUE(module);
    EXPECT_EQ(module->Code(), "tst");
    EXPECT_EQ(module->Version(), "3.0.0");
    SetCurrentResourceModule(module);

    std::string text;
    EXPECT_TRUE(LoadMessage(text, 10109));
    EXPECT_EQ(text, "Something went wrong.");
    EXPECT_EQ(CMessageText(10173, "x").GetString(), "Line one\nline two: x");
    EXPECT_TRUE(LoadMessage(text, 10085)); // falls back to the built-in table
    EXPECT_FALSE(text.empty());
    // A number found nowhere gives false and empties the text left from the call before.
    EXPECT_FALSE(LoadMessage(text, 99999));
    EXPECT_EQ(text, "");
}

TEST(ResourceModule, MalformedBundleIsRefused)
{
    LanguageBundle bundle("10109 no tab here\n");
    std::string error;
    EXPECT_FALSE(CResourceModule::Load(bundle.Folder(), &error));
    EXPECT_NE(error.find(":1:"), std::string::npos);
    EXPECT_FALSE(CResourceModule::Load(bundle.Folder() / "missing", &error));
}

TEST(Error, JoinsTextsWithNewlinesAndRebuildsAfterAdd)
{
    CError report;
    EXPECT_STREQ(report.GetErrorText(), "");
    report.AddErrorText(0, "first");
    EXPECT_STREQ(report.GetErrorText(), "first");
    // Added after the joined text was already asked for, so it must be built anew rather than
    // returned from before.
    report.AddErrorText(0, "second");
    EXPECT_STREQ(report.GetErrorText(), "first\nsecond");
    report.AddErrorText(0, "third");
    EXPECT_STREQ(report.GetErrorText(), "first\nsecond\nthird");
    EXPECT_STREQ(report.GetErrorText(1), "second");
    EXPECT_STREQ(report.GetErrorText(3), "");
    EXPECT_STREQ(report.GetWarningText(), "");
}

TEST(Error, EntriesAddedByNumberLoadTheirTextWhenAsked)
{
    CError report;
    report.AddError(10085);
    report.AddError(99999); // unknown: empty text, separator kept
    std::string expected;
    LoadMessage(expected, 10085);
    // Two entries, the second with no text, still joined by one line end. The report's own number
    // is that of its first entry.
    EXPECT_EQ(std::string(report.GetErrorText()), expected + "\n");
    EXPECT_EQ(report.GetErrorId(), 10085);
}

TEST(Error, ErrorWithoutNumberStillCountsAsError)
{
    CError report;
    report.AddLibraryError(ENOENT);
    EXPECT_EQ(report.GetErrorId(), 0);
    EXPECT_TRUE(report.HasErrors());
    // Whether an error is present goes by the entries, not by a number other than 0, so nothing is
    // added here.
    AddUnexpectedErrorIfNone(report, "context");
    EXPECT_EQ(report.GetErrorCount(), 1u);
}

TEST(Error, LibraryCodesMapToTheirMessages)
{
    const struct { int32_t code; int32_t id; } cases[] = {
        {12, 10085}, {-1, 10085}, {-3, 10085}, {-2, 10086}, {-13, 10082}, {-19, 10102}, {-21, 10101},
        {-24, 10180}, {-25, 10181}, {-29, 10108}, {-79, 10070}, {-80, 10080}, {-81, 10071},
        {-85, 10075}, {-89, 10079}, {50, 10098}, {-804, 10378},
    };
    for (const auto& c : cases) {
        CError report;
        report.AddLibraryError(c.code);
        ASSERT_EQ(report.GetErrorCount(), 1u) << c.code;
        EXPECT_EQ(report.GetErrorId(), c.id) << c.code;
    }
}

TEST(Error, IgnoredAndUnknownLibraryCodes)
{
    CError report;
    report.AddLibraryError(-90);
    report.AddLibraryError(-100);
    EXPECT_FALSE(report.HasErrors());

    // A code without a message of its own is kept with number 0 and the system's text for it.
    report.AddLibraryError(-16);
    ASSERT_EQ(report.GetErrorCount(), 1u);
    EXPECT_EQ(report.GetErrorId(), 0);
    EXPECT_STREQ(report.GetErrorText(0), strerror(-16));
}

TEST(Error, UnexpectedErrorMessages)
{
    CError withContext;
    AddUnexpectedErrorIfNone(withContext, "image 3");
    EXPECT_EQ(withContext.GetErrorId(), 10173);
    EXPECT_NE(std::string(withContext.GetErrorText(0)).find("image 3"), std::string::npos);

    CError without;
    AddUnexpectedErrorIfNone(without, nullptr);
    EXPECT_EQ(without.GetErrorId(), 10109);

    CError already;
    // The report already says what went wrong, so the general message is left out.
    already.AddError(10085);
    AddUnexpectedErrorIfNone(already, "x");
    EXPECT_EQ(already.GetErrorCount(), 1u);
}

TEST(Error, SystemErrorTexts)
{
    EXPECT_EQ(GetSystemErrorText(ENOENT), strerror(ENOENT));
    EXPECT_EQ(GetSystemErrorText(123456), "unknown system error 123456");
    CError report;
    AddSystemError(report, ENOSPC);
    EXPECT_EQ(report.GetErrorId(), 0);
    EXPECT_STREQ(report.GetErrorText(0), strerror(ENOSPC));
}

TEST(Error, ASystemReasonBecomesPartOfTheErrorItExplains)
{
    std::string written;
    LoadMessage(written, 10088);
    CError report;
    // The reason is added first and the error it explains second. Two such pairs make two entries,
    // not four, and each takes the error's number.
    AddSystemError(report, EISDIR);
    report.AddError(10088);
    report.AddLibraryError(ENOSPC);
    report.AddErrorFormatted(10173, "image 3");
    ASSERT_EQ(report.GetErrorCount(), 2u);
    EXPECT_EQ(report.GetErrorId(), 10088);
    EXPECT_EQ(std::string(report.GetErrorText(0)), written + " The system's reason: " + strerror(EISDIR) + ".");
    EXPECT_EQ(report.GetErrorIdAt(1), 10173);
    EXPECT_NE(std::string(report.GetErrorText(1)).find(std::string("image 3 The system's reason: ") + strerror(ENOSPC) + "."),
              std::string::npos)
        << report.GetErrorText(1);

    // A warning explains nothing: a reason that no error follows stays alone. Appended to a
    // caller's report, it explains the caller's next error.
    AddSystemError(report, ENOENT);
    report.AddWarning(10038);
    ASSERT_EQ(report.GetErrorCount(), 3u);
    EXPECT_EQ(report.GetErrorIdAt(2), 0);
    EXPECT_STREQ(report.GetErrorText(2), strerror(ENOENT));
    CError caller;
    // The third entry is still an open reason when it is copied, so the caller's next error
    // absorbs it and the count stays at three.
    caller.Append(report);
    caller.AddError(10088);
    ASSERT_EQ(caller.GetErrorCount(), 3u);
    EXPECT_EQ(std::string(caller.GetErrorText(2)), written + " The system's reason: " + strerror(ENOENT) + ".");
}

TEST(Error, AppendAsWarningsTurnsErrorsThenWarningsIntoWarnings)
{
    // The second error is added after the warning, yet the errors come over first, in their own
    // order, then the warning, all behind what the caller already had.
    CError report;
    report.AddErrorText(5, "e");
    report.AddWarningText(6, "w");
    report.AddError(10088);
    CError caller;
    caller.AddWarningText(7, "before");
    caller.AppendAsWarnings(report);
    EXPECT_FALSE(caller.HasErrors());
    ASSERT_EQ(caller.GetWarningCount(), 4u);
    EXPECT_EQ(caller.GetWarningIdAt(1), 5);
    EXPECT_EQ(caller.GetWarningIdAt(2), 10088);
    EXPECT_EQ(caller.GetWarningIdAt(3), 6);
    EXPECT_EQ(std::string(caller.GetWarningText(2)), std::string(report.GetErrorText(1)));
    EXPECT_EQ(std::string(caller.GetWarningText()), std::string("before\ne\n") + report.GetErrorText(1) + "\nw");
}

TEST(Error, CopyKeepsEntriesAndStartsUncounted)
{
    CSmartPtr<CError> report(new CError);
    report->AddErrorText(5, "e");
    report->AddWarningText(6, "w");
    CError copy(*report);
    // The source is counted by its smart pointer; the copy is a plain local and must not take that
    // count over.
    EXPECT_EQ(copy.GetRefCount(), 0);
    EXPECT_STREQ(copy.GetErrorText(), "e");
    EXPECT_STREQ(copy.GetWarningText(), "w");
    copy.Clear();
    EXPECT_FALSE(copy.HasErrors());
    EXPECT_FALSE(copy.HasWarnings());
}

TEST(Error, TheExceptionBeingHandledBecomesItsMessage)
{
    // AddCurrentException takes no exception argument and looks at the one being handled, so it
    // has to be called inside the catch block.
    const auto reportOf = [](const std::function<void()>& thrower, bool& known) {
        CError report;
        try {
            thrower();
        } catch (...) {
            known = AddCurrentException(report);
        }
        return report;
    };
    struct SCase {
        const char* name;
        std::function<void()> thrower;
        int32_t id;
    };
    const std::string longText = std::string(510, 'a') + "\xc3\xa9"; // 512 bytes, the last character cut whole
    const SCase cases[] = {
        {"engine", [] { throw CException(10164); }, 10164},
        {"memory", [] { throw std::bad_alloc(); }, 10041},
        {"library", [&] { throw std::runtime_error(longText); }, 10574},
    };
    for (const SCase& c : cases) {
        bool known = false;
        const CError report = reportOf(c.thrower, known);
        EXPECT_TRUE(known) << c.name;
        ASSERT_EQ(report.GetErrorCount(), 1u) << c.name;
        EXPECT_EQ(report.GetErrorIdAt(0), c.id) << c.name;
    }
    bool known = false;
    // The 510 plain bytes survive, while the two-byte character at the end is dropped altogether;
    // cutting after byte 511 would leave its first byte alone.
    const CError library = reportOf([&] { throw std::runtime_error(longText); }, known);
    EXPECT_NE(std::string(library.GetErrorText()).find(std::string(510, 'a')), std::string::npos);
    EXPECT_EQ(std::string(library.GetErrorText()).find("\xc3"), std::string::npos);
    // A thrown int is no exception type the report knows: the result is false and no entry is
    // made.
    const CError unknown = reportOf([] { throw 42; }, known);
    EXPECT_FALSE(known);
    EXPECT_EQ(unknown.GetErrorCount(), 0u);
}

TEST(Exception, WhatLoadsTheMessageText)
{
    std::string expected;
    LoadMessage(expected, 10085);
    CException e(10085);
    EXPECT_EQ(e.GetMessageId(), 10085);
    EXPECT_EQ(std::string(e.what()), expected);
    CException copy(e);
    EXPECT_NE(copy.what(), e.what()); // never a pointer into another object
    EXPECT_STREQ(copy.what(), e.what());
    // Unlike the formatted text, what() gives an empty string for an unknown number.
    EXPECT_STREQ(CException(99999).what(), "");
}
