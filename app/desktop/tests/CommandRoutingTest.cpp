#include "app/desktop/CommandRegistry.h"
#include "app/desktop/CommandTarget.h"
#include "app/desktop/MenuResources.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct SChain {
    CCommandTarget view, document, childFrame, frame, application;
    bool withChild = true;
    CCommandRouter router{[this] {
        std::vector<CCommandTarget*> chain;
        if (withChild) chain = {&view, &document, &childFrame};
        chain.insert(chain.end(), {&frame, nullptr, &application});
        return chain;
    }};
};

} // namespace

TEST(CommandRouting, TheFirstHandlerAlongTheChainTakesTheCommand)
{
    SChain chain;
    std::vector<std::string> ran;
    chain.view.OnCommand(1, [&] { ran.push_back("view"); });
    chain.frame.OnCommand(1, [&] { ran.push_back("frame"); });
    chain.frame.OnCommand(2, [&] { ran.push_back("frame"); });
    chain.application.OnCommand(2, [&] { ran.push_back("application"); });
    chain.application.OnCommand(3, [&] { ran.push_back("application"); });

    EXPECT_TRUE(chain.router.Execute(1));
    EXPECT_TRUE(chain.router.Execute(2));
    EXPECT_TRUE(chain.router.Execute(3));
    EXPECT_FALSE(chain.router.Execute(4));
    EXPECT_EQ(ran, (std::vector<std::string>{"view", "frame", "application"}));

    // Without an active child window the frame's handler is next.
    chain.withChild = false;
    ran.clear();
    chain.router.Execute(1);
    EXPECT_EQ(ran, std::vector<std::string>{"frame"});
}

TEST(CommandRouting, UpdatesComeFromTheFirstUpdateHandlerElseFromWhetherAnyoneHandles)
{
    SChain chain;
    chain.document.OnCommand(10, [] {});                            // handled, no update: enabled
    chain.frame.OnUpdate(11, [](CCmdUI& ui) { ui.Enable(false); }); // the frame's update decides
    chain.view.OnCommand(11, [] {});
    chain.childFrame.OnUpdate(12, [](CCmdUI& ui) { ui.SetCheck(); ui.SetText("Twelve"); });
    chain.frame.OnUpdate(12, [](CCmdUI& ui) { ui.Enable(false); });
    chain.application.OnCommand(12, [] {});
    chain.frame.OnUpdate(14, [](CCmdUI& ui) { ui.Enable(); }); // an update row, but nobody runs it

    const struct {
        int id;
        bool handled, enabled, checkable, checked;
    } cases[] = {
        {10, true, true, false, false},
        {11, true, false, false, false},
        {12, true, true, true, true},
        {13, false, false, false, false}, // nobody handles it: disabled
        {14, true, false, false, false},
    };
    for (const auto& c : cases) {
        const CCmdUI ui = chain.router.Update(c.id);
        EXPECT_EQ(ui.handled, c.handled) << c.id;
        EXPECT_EQ(ui.enabled, c.enabled) << c.id;
        EXPECT_EQ(ui.checkable, c.checkable) << c.id;
        EXPECT_EQ(ui.checked, c.checked) << c.id;
    }
    EXPECT_EQ(chain.router.Update(12).text.value_or(""), "Twelve");
}

TEST(CommandRouting, ActionsRunThroughTheRouterAndMenusUpdateAsTheyOpen)
{
    SChain chain;
    int runs = 0;
    bool enabled = true;
    chain.frame.OnCommand(32775, [&] { ++runs; });
    chain.frame.OnUpdate(32775, [&](CCmdUI& ui) { ui.Enable(enabled); });
    QObject owner;
    CCommandRegistry registry(chain.router, &owner);

    std::vector<SMenuEntry> entries;
    ASSERT_TRUE(ParseMenu("popup 1\n item 32775 2 F5\n separator\n item 32999 3\nend\n", entries));
    QMenuBar bar;
    BuildMenuBar(bar, entries, registry);
    ASSERT_EQ(PopupMenus(bar).size(), 1u);
    QMenu* menu = PopupMenus(bar).front();
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_EQ(menu->actions()[0], registry.Find(32775));
    EXPECT_EQ(registry.Find(32775)->shortcut(), QKeySequence(Qt::Key_F5));

    enabled = false;
    emit menu->aboutToShow();
    EXPECT_FALSE(registry.Find(32775)->isEnabled());
    EXPECT_FALSE(registry.Find(32999)->isEnabled()); // nobody handles it
    enabled = true;
    emit menu->aboutToShow();
    EXPECT_TRUE(registry.Find(32775)->isEnabled());

    registry.Find(32775)->trigger();
    EXPECT_EQ(runs, 1);

    RemoveCommand(bar, 32999);
    EXPECT_EQ(menu->actions().size(), 2);
    RemoveCommand(bar, 12345); // missing: ignored
    EXPECT_EQ(menu->actions().size(), 2);
}

TEST(MenuResources, ParsesMenusAndToolBarsAndRefusesMalformedOnes)
{
    std::vector<SMenuEntry> menu;
    ASSERT_TRUE(ParseMenu("# comment\npopup 210601\n  item 32778 32778 Ctrl+N # new\n  popup 5\n    item 1 2\n  end\n"
                          "  separator\nend\npopup 7\nend\n",
                          menu));
    ASSERT_EQ(menu.size(), 2u);
    ASSERT_EQ(menu[0].children.size(), 3u);
    EXPECT_EQ(menu[0].textId, 210601);
    EXPECT_EQ(menu[0].children[0].commandId, 32778);
    EXPECT_EQ(menu[0].children[0].shortcut, "Ctrl+N");
    EXPECT_EQ(menu[0].children[1].kind, SMenuEntry::kPopup);
    EXPECT_EQ(menu[0].children[1].children.size(), 1u);
    EXPECT_EQ(menu[0].children[2].kind, SMenuEntry::kSeparator);

    for (const char* bad : {"popup 1\n", "end\n", "item x 2\n", "item 0 2\n", "popup\nend\n", "menu 3\n",
                            "item 1 2 F5 extra\n"})
        EXPECT_FALSE(ParseMenu(bad, menu)) << bad;

    std::vector<SToolBarEntry> bar;
    ASSERT_TRUE(ParseToolBar("button 32775 32775\nseparator\n\nbutton 1 2 # one\n", bar));
    ASSERT_EQ(bar.size(), 3u);
    EXPECT_EQ(bar[0].commandId, 32775);
    EXPECT_EQ(bar[1].commandId, 0);
    EXPECT_EQ(bar[2].iconId, 2);
    for (const char* bad : {"button 1\n", "button 0 1\n", "knob 1 2\n"}) EXPECT_FALSE(ParseToolBar(bad, bar)) << bad;
}

TEST(MenuResources, TheProgramsMenusAndToolBarLoad)
{
    for (int32_t id : {106, 107, 162}) EXPECT_FALSE(LoadMenuResource(id).empty()) << id;
    const std::vector<SToolBarEntry> bar = LoadToolBarResource(106);
    ASSERT_FALSE(bar.empty());
    for (const SToolBarEntry& button : bar)
        if (button.commandId != 0) {
            EXPECT_NE(button.iconId, 0);
        }
}
