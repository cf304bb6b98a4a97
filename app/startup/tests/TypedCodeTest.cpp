#include "app/startup/TypedCode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int kF1 = 0x1000030; // any code that is not a letter
constexpr int kShift = 0x1000020;

struct CTyping {
    CTypedCodeBuffer buffer;
    std::vector<std::string> matched;

    void Type(const std::string& keys)
    {
        for (char c : keys) buffer.OnKeyDown(c, false, [this](const char* typed) { matched.emplace_back(typed); });
    }
    void ControlF1() { buffer.OnKeyDown(kF1, true, {}); }
};

} // namespace

TEST(TypedCode, LettersAfterControlF1AreMatchedAsTheyAreTyped)
{
    CTyping t;
    t.Type("ABC"); // closed: nothing collected
    EXPECT_TRUE(t.matched.empty());
    t.ControlF1();
    t.Type("MEM");
    EXPECT_EQ(t.matched, (std::vector<std::string>{"M", "ME", "MEM"}));
    // Ctrl+F1 again starts over.
    t.ControlF1();
    t.Type("X");
    EXPECT_EQ(t.matched.back(), "X");
}

TEST(TypedCode, AnyOtherKeyClosesAndFifteenLettersAreTheMost)
{
    for (const int closer : {int('5'), kF1, kShift, int('a')}) {
        CTyping t;
        t.ControlF1();
        t.Type("AB");
        t.buffer.OnKeyDown(closer, false, {});
        EXPECT_FALSE(t.buffer.IsOpen()) << closer;
        t.Type("CD");
        EXPECT_EQ(t.matched.size(), 2u) << closer;
    }
    CTyping t;
    t.ControlF1();
    t.Type("ABCDEFGHIJKLMNOPQR");
    EXPECT_EQ(t.matched.size(), 15u);
    EXPECT_EQ(t.matched.back(), "ABCDEFGHIJKLMNO");
    t.buffer.OnKeyDown('7', false, {}); // a full buffer takes no keys at all
    EXPECT_TRUE(t.buffer.IsOpen());
}

TEST(TypedCode, LettersButTheEditShortcutsGoToTheActiveProjectWindow)
{
    EXPECT_TRUE(KeyGoesToProjectWindow('A', true));
    EXPECT_TRUE(KeyGoesToProjectWindow('Z', true));
    for (const int key : {int('C'), int('V'), int('X'), int('1'), kF1}) EXPECT_FALSE(KeyGoesToProjectWindow(key, true));
    EXPECT_FALSE(KeyGoesToProjectWindow('A', false));
}
