#include "engine/foundation/DesktopFrameServices.h"

#include <gtest/gtest.h>

using namespace Vantor;

namespace {
int g_saves = 0;
void CountSave() { ++g_saves; }
} // namespace

TEST(DesktopFrameServices, TileSaveNotificationIsCalledOnlyWhenSet)
{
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
    EXPECT_TRUE(MustQuit());
    SetMainWindowExists(true);
    EXPECT_FALSE(MustQuit());
    BeginQuit();
    EXPECT_TRUE(MustQuit());
    SetMainWindowExists(false);
    EXPECT_TRUE(MustQuit());
}
