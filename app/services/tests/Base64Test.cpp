/*
 * Checks the Base64 encoder against known results, with and without line breaks, and checks that
 * the size function predicts the length of the output.
 */
#include "app/services/Base64.h"

#include <gtest/gtest.h>

using namespace Vantor;

TEST(Base64, PaddingAndTheStandardAlphabet)
{
    const struct {
        // The last input splits into the six-bit values 62, 63, 62, 63, the two alphabet entries
        // that are not letters or digits.
        std::string in, out;
    } cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
                 {"\xfb\xff\xbf", "+/+/"}};
    for (const auto& c : cases) {
        EXPECT_EQ(Base64Encode(c.in, false), c.out) << c.in;
        EXPECT_EQ(Base64EncodedSize(c.in.size(), false), c.out.size());
    }
}

TEST(Base64, LinesOf72CharactersEndWithCrLf)
{
    // 54 bytes are 18 groups of three, so 72 characters; the line end makes 74.
    const std::string bytes54(54, 'a');
    const std::string one = Base64Encode(bytes54, true);
    ASSERT_EQ(one.size(), 74u);
    EXPECT_EQ(one.substr(72), "\r\n");
    EXPECT_EQ(one.find('\r'), 72u) << "one line of 72 characters";

    const std::string two = Base64Encode(std::string(55, 'a'), true);
    ASSERT_EQ(two.size(), 80u);
    EXPECT_EQ(two.substr(0, 74), one);
    EXPECT_EQ(two.substr(74), "YQ==\r\n") << "a second line of 4 characters";

    for (size_t n : {0u, 1u, 53u, 54u, 55u, 108u, 109u, 1000u})
        EXPECT_EQ(Base64Encode(std::string(n, 'x'), true).size(), Base64EncodedSize(n, true)) << n;
}

TEST(Base64, RefusesAnOutputBufferTooSmall)
{
    // Six bytes need exactly these 8 characters, with no room for a terminating null; seven need
    // 12 and give 0.
    char out[8];
    EXPECT_EQ(Base64Encode("abcdef", 6, out, sizeof out, false), 8u);
    EXPECT_EQ(Base64Encode("abcdefg", 7, out, sizeof out, false), 0u);
}
