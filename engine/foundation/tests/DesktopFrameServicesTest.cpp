/*
 * Checks two process-wide services of the desktop frame: a save hook that may be unset, and the
 * answer to whether the program has to quit.
 */
#include "engine/foundation/DesktopFrameServices.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace Vantor;

namespace {
int g_saves = 0;
void CountSave() { ++g_saves; }
} // namespace

TEST(DesktopFrameServices, TileSaveNotificationIsCalledOnlyWhenSet)
{
    // Counted from zero here; of the four notifications, the two made while the hook is set must
    // arrive.
    g_saves = 0;
    TileSaveNotification = nullptr;
    NotifyTileSaved();
    TileSaveNotification = &CountSave;
    NotifyTileSaved();
    NotifyTileSaved();
    TileSaveNotification = nullptr;
    NotifyTileSaved();
    EXPECT_EQ(g_saves, 2);
}

TEST(DesktopFrameServices, MustQuitWithoutMainWindowAndOnceQuittingBegan)
{
    SetMainWindowExists(false);
    EXPECT_TRUE(MustQuit());
    SetMainWindowExists(true);
    EXPECT_FALSE(MustQuit());
    // Quitting cannot be undone within a process: it begins in a child.
    EXPECT_EXIT(
        {
            BeginQuit();
            const bool quitting = MustQuit();
            SetMainWindowExists(false);
            std::exit(quitting && MustQuit() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // Quitting began only in the child; here the window flag alone is left to reset.
    SetMainWindowExists(false);
}
