// The checks of typed fields on their text: integers, floating-point numbers, e-mail addresses.
#include "app/widgets/FieldChecks.h"

#include "testing/CommaLocale.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// The value is what the check must store, also where the text is invalid.
struct SIntCase {
    const char* text;
    bool valid;
    int value;
};

TEST(FieldChecksTest, IntegersFollowTheCLibraryRulesWithinTheIntRange)
{
    // Numbers outside the int range are stored as the nearest limit, not wrapped: 2147483648 gives
    // INT_MAX and -2147483649 gives INT_MIN. Where other characters follow the digits, the number
    // before them is still stored.
    const SIntCase cases[] = {
        {"42", true, 42},
        {"  42", true, 42},        // leading blanks pass
        {"+7", true, 7},
        {"-3", true, -3},
        {"42 ", false, 42},        // a trailing blank fails
        {"42abc", false, 42},      // letters after the digits fail
        {"abc", false, 0},
        {"", true, 0},             // empty is 0 with nothing left over
        {"   ", false, 0},         // blanks alone are not a number
        {"2147483647", true, INT_MAX},
        {"2147483648", false, INT_MAX},
        {"-2147483649", false, INT_MIN},
        {"4294967297", false, INT_MAX}, // would wrap to 1 in 32 bits
        {"99999999999999999999999", false, INT_MAX},
    };
    for (const SIntCase& c : cases) {
        // No case expects -12345, so the comparison below also shows that a failed check writes
        // its value.
        int value = -12345;
        EXPECT_EQ(CheckIntText(QString::fromLatin1(c.text), INT_MIN, INT_MAX, &value), c.valid) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST(FieldChecksTest, IntegerLimitsAreInclusive)
{
    // The value pointer may be left out when just the verdict matters.
    EXPECT_TRUE(CheckIntText(QStringLiteral("0"), 0, 100));
    EXPECT_TRUE(CheckIntText(QStringLiteral("100"), 0, 100));
    EXPECT_FALSE(CheckIntText(QStringLiteral("101"), 0, 100));
    EXPECT_FALSE(CheckIntText(QStringLiteral("-1"), 0, 100));
    EXPECT_FALSE(CheckIntText(QString(), 1, 100)); // empty is 0: outside 1..100
}

TEST(FieldChecksTest, NumericFieldsAreCutToTheirFirst63Characters)
{
    // The zeros fill the whole part that is read, so the junk behind them is cut off and passes.
    // In the second check the x takes the last place that is still read, and the text fails.
    const QString zeros(kNumberFieldLength, QLatin1Char('0'));
    EXPECT_TRUE(CheckIntText(zeros + QStringLiteral("junk"), 0, 10));
    EXPECT_FALSE(CheckIntText(zeros.left(kNumberFieldLength - 1) + QStringLiteral("x"), 0, 10));
    EXPECT_TRUE(CheckDoubleText(zeros + QStringLiteral("junk"), 0, 10));
}

struct SDoubleCase {
    const char* text;
    bool valid;
};

TEST(FieldChecksTest, FloatingPointNumbersMustUseTheWholeText)
{
    // The limits are -10 and 10: 1e1 equals the upper limit and passes, while 11 is a proper
    // number but too large. Empty text passes as it does for integers; nan and inf do not.
    const SDoubleCase cases[] = {
        {"1.5", true}, {" 1.5", true}, {"-2.25", true}, {"1e1", true}, {"", true},
        {"1.5 ", false}, {"1.5x", false}, {"1,5", false}, {"nan", false}, {"11", false}, {"inf", false},
    };
    for (const SDoubleCase& c : cases) {
        double value = 0;
        EXPECT_EQ(CheckDoubleText(QString::fromLatin1(c.text), -10.0, 10.0, &value), c.valid) << c.text;
    }
    double value = 0;
    CheckDoubleText(QStringLiteral("-2.25"), -10, 10, &value);
    // -2.25 has an exact binary form, so comparing for equality is sound.
    EXPECT_EQ(value, -2.25);
}

TEST(FieldChecksTest, ADecimalPointIsReadUnderADecimalCommaLocale)
{
    Testing::CCommaNumberLocale comma;
    // Without such a locale the checks below would pass without proving anything, so the test is
    // skipped instead.
    if (!comma.IsInForce()) GTEST_SKIP() << "no decimal-comma locale can be made here";
    double value = 0;
    EXPECT_TRUE(CheckDoubleText(QStringLiteral("1.5"), 0, 10, &value));
    EXPECT_EQ(value, 1.5);
    EXPECT_FALSE(CheckDoubleText(QStringLiteral("1,5"), 0, 10));
}

TEST(FieldChecksTest, AnEmailAddressHasExactlyOneAtSign)
{
    // Nothing is asked of the parts around the sign, which may both be empty.
    EXPECT_TRUE(CheckEmailText(QStringLiteral("@")));
    EXPECT_TRUE(CheckEmailText(QStringLiteral("someone@example.org")));
    EXPECT_FALSE(CheckEmailText(QStringLiteral("someone.example.org")));
    EXPECT_FALSE(CheckEmailText(QStringLiteral("a@b@c")));
    EXPECT_FALSE(CheckEmailText(QString()));
}

// Text without a leading number gives 0, the same as the text "0", and a number too large for an
// int gives INT_MAX.
TEST(FieldChecksTest, TheLeadingIntegerIgnoresWhatFollows)
{
    EXPECT_EQ(LeadingInt(QStringLiteral("37abc")), 37);
    EXPECT_EQ(LeadingInt(QStringLiteral(" -5 x")), -5);
    EXPECT_EQ(LeadingInt(QStringLiteral("abc")), 0);
    EXPECT_EQ(LeadingInt(QStringLiteral("9999999999")), INT_MAX);
}

} // namespace
