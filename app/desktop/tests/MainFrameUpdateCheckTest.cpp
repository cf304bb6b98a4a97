/*
 * Checks that the frame itself handles the update command: it is enabled without an open project
 * and, with no update address set, answers with a single message that there is no update.
 */
#include "FrameTesting.h"

#include "app/services/CheckForUpdateCommand.h"
#include "app/services/SoftwareUpdate.h"
#include "engine/foundation/Messages.h"

namespace {

class MainFrameUpdateCheck : public FrameTesting::CFrameFixture {};

} // namespace

TEST_F(MainFrameUpdateCheck, CheckForUpdateIsTheFramesCommand)
{
    MakeFrame();
    EXPECT_TRUE(frame->Router().Update(kCheckForUpdateCommand).enabled);
    ui.records.clear();
    EXPECT_TRUE(frame->Router().Execute(kCheckForUpdateCommand));
    ASSERT_EQ(ui.records.size(), 1u) << "no update address is set: no update";
    EXPECT_EQ(ui.records[0].box.text, QString::fromStdString(Vantor::CMessageText(kMessageNoUpdate).c_str()));
}
