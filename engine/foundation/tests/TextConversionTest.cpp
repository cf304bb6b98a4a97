/*
 * Checks conversion between narrow text in a given code page and wide text, including what
 * replaces input that cannot be converted and what an unsupported code page yields.
 */
#include "engine/foundation/TextConversion.h"

#include <gtest/gtest.h>

using namespace Vantor;

TEST(TextConversion, Utf8DecodesAndInvalidBytesBecomeReplacementCharacters)
{
    struct {
        std::string_view utf8;
        std::wstring_view wide;
    } cases[] = {
        {"", L""},
        {"a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", L"a\u00e9\u20ac\U0001F600"},
        {"\xff" "a", L"\uFFFDa"},
        {"\xc0\xaf", L"\uFFFD\uFFFD"},             // overlong '/'
        {"\xed\xa0\x80", L"\uFFFD\uFFFD\uFFFD"},   // surrogate
        {"\xe2\x82", L"\uFFFD\uFFFD"},             // cut short
        {"\xf4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"}, // beyond U+10FFFF
    };
    // Malformed input gives one U+FFFD for each rejected byte: the three-byte surrogate form gives
    // three. Both code pages must agree, as the ANSI page is UTF-8 here.
    for (const auto& c : cases) {
        EXPECT_EQ(ToWide(c.utf8, kCodePageUtf8), c.wide);
        EXPECT_EQ(ToWide(c.utf8, kCodePageAnsi), c.wide);
    }
}

TEST(TextConversion, CharactersACodePageCannotHoldBecomeQuestionMarks)
{
    EXPECT_EQ(ToNarrow(L"a\u00e9\u20ac", kCodePageLatin1), "a\xe9?");
    EXPECT_EQ(ToNarrow(L"a\u00e9\u20ac", kCodePageAnsi), "a\xc3\xa9\xe2\x82\xac");
    // A lone surrogate is no character, so even UTF-8 cannot encode it.
    EXPECT_EQ(ToNarrow(std::wstring(1, wchar_t(0xD800)), kCodePageUtf8), "?");
    EXPECT_EQ(ToWide("\xe9", kCodePageLatin1), L"\u00e9");
    // An unknown code page gives an empty result in both directions, not a partial one.
    EXPECT_EQ(ToNarrow(L"abc", 1234), "");
    EXPECT_EQ(ToWide("abc", 1234), L"");
}

TEST(TextConversion, Utf8ToAnsiKeepsValidTextAndRepairsInvalidBytes)
{
    // The literals are split because a hex escape takes every hex digit that follows, so the
    // letter e would join \x9f.
    EXPECT_EQ(Utf8ToAnsi("Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac"), "Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac");
    EXPECT_EQ(Utf8ToAnsi("a\xff" "b"), "a\xef\xbf\xbd" "b");
    EXPECT_EQ(Utf8ToAnsi(""), "");
}
