/*
 * Tests the update command without a network or a browser. The command is given two functions, one
 * that looks for an update and one that opens an address, and the tests pass fakes for both. A
 * recording user interface, put in place before the command runs, supplies the answers and keeps
 * the boxes that were shown. The last test passes the real check instead.
 */
#include "app/services/CheckForUpdateCommand.h"

#include "app/services/RecordingUserInterface.h"
#include "app/services/SoftwareUpdate.h"
#include "engine/foundation/Messages.h"

#include <gtest/gtest.h>

namespace {

struct SFakeOpener {
    std::vector<std::string> opened;
    // The returned function keeps a pointer to this object, so the opener must outlive it and stay
    // in place. It reports success each time.
    AddressOpener Opener()
    {
        return [this](const std::string& address) {
            opened.push_back(address);
            return true;
        };
    }
};

// Writes the address even when found is false, so a test can set the two apart.
UpdateCheck Answer(bool found, std::string uri)
{
    return [found, uri](std::string& out) {
        out = uri;
        return found;
    };
}

QString Message(int32_t id, const std::string& argument = {})
{
    return QString::fromStdString(Vantor::CMessageText(id, argument).c_str());
}

} // namespace

TEST(CheckForUpdateCommand, NoNewerVersionSaysSo)
{
    CRecordingUserInterface ui;
    CUserInterfaceScope scope(ui);
    SFakeOpener opener;
    RunCheckForUpdateCommand(Answer(false, ""), opener.Opener());
    ASSERT_EQ(ui.records.size(), 1u);
    EXPECT_EQ(ui.records[0].box.text, Message(kMessageNoUpdate));
    EXPECT_EQ(ui.records[0].box.icon, EBoxIcon::Information);
    EXPECT_EQ(ui.records[0].box.buttons, EBoxButtons::Ok);
    EXPECT_TRUE(opener.opened.empty());
}

TEST(CheckForUpdateCommand, YesOpensTheNamedAddressNoDoesNot)
{
    // The characters ? & and = must reach both the message and the opener unchanged.
    const std::string address = "https://example.org/download?v=4&lang=en";
    for (const int answer : {kAnswerYes, kAnswerNo}) {
        CRecordingUserInterface ui;
        CUserInterfaceScope scope(ui);
        // Queued before the command runs, because the box takes its answer while the command is
        // running.
        ui.answers.push_back(answer);
        SFakeOpener opener;
        RunCheckForUpdateCommand(Answer(true, address), opener.Opener());
        ASSERT_EQ(ui.records.size(), 1u);
        EXPECT_EQ(ui.records[0].box.text, Message(kMessageUpdateAvailable, address));
        EXPECT_TRUE(ui.records[0].box.text.contains(QString::fromStdString(address)));
        EXPECT_EQ(ui.records[0].box.buttons, EBoxButtons::YesNo);
        EXPECT_EQ(ui.records[0].box.icon, EBoxIcon::Information);
        if (answer == kAnswerYes) EXPECT_EQ(opener.opened, std::vector<std::string>{address}) << "one argument, as it is";
        else EXPECT_TRUE(opener.opened.empty());
    }
}

TEST(CheckForUpdateCommand, AnAddressThatIsNotHttpsIsNeverOffered)
{
    CRecordingUserInterface ui;
    CUserInterfaceScope scope(ui);
    SFakeOpener opener;
    // The check claims an update, but the command must treat the address as if there were none: an
    // Ok box and nothing opened.
    RunCheckForUpdateCommand(Answer(true, "file:///bin/sh"), opener.Opener());
    ASSERT_EQ(ui.records.size(), 1u);
    EXPECT_EQ(ui.records[0].box.text, Message(kMessageNoUpdate));
    EXPECT_TRUE(opener.opened.empty());
}

TEST(CheckForUpdateCommand, WithoutAnUpdateAddressTheRealCheckFindsNone)
{
    CRecordingUserInterface ui;
    CUserInterfaceScope scope(ui);
    SFakeOpener opener;
    // The test sets no update address and relies on the configuration having none.
    RunCheckForUpdateCommand(CheckForSoftwareUpdate, opener.Opener());
    ASSERT_EQ(ui.records.size(), 1u);
    EXPECT_EQ(ui.records[0].box.text, Message(kMessageNoUpdate));
}
