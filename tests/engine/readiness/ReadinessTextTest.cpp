/*
 * Pins the exact texts that readiness kinds, states and download fractions turn into, and the
 * rules by which kinds and states count as equal. The fraction inside a downloading state has the
 * same form that the table further down checks for decimalText directly, so 0.25 and 1.0 appear in
 * both. The tests share no state and can run in any order.
 */
#include "engine/readiness/DecimalText.h"

#include "ReadinessFixture.h"

#include <cmath>
#include <limits>

using namespace testing_support;

TEST(ReadinessTextTest, KindsAreLabelledByTheirCodes)
{
    EXPECT_EQ(Kind::speech(ja).label(), "speech ja");
    EXPECT_EQ(Kind::speech(zh).label(), "speech zh");
    EXPECT_EQ(Kind::translation(ja, en).label(), "translation ja->en");
    EXPECT_EQ(Kind::translation(zh, ja).label(), "translation zh->ja");
    // Direction is part of a translation's identity, and a translation from a language to itself
    // still differs from speech in that language.
    EXPECT_NE(Kind::translation(ja, en), Kind::translation(en, ja));
    EXPECT_NE(Kind::speech(ja), Kind::translation(ja, ja));
}

TEST(ReadinessTextTest, StatesReadAsTheirCaseWithThePayload)
{
    EXPECT_EQ(State::checking().text(), "checking");
    EXPECT_EQ(State::ready().text(), "ready");
    EXPECT_EQ(State::needsDownload().text(), "needsDownload");
    EXPECT_EQ(State::unsupported().text(), "unsupported");
    // Without a fraction the payload reads nil, which keeps unknown progress apart from a known
    // 0.0.
    EXPECT_EQ(State::downloading().text(), "downloading(nil)");
    EXPECT_EQ(State::downloading(0.25).text(), "downloading(Optional(0.25))");
    EXPECT_EQ(State::downloading(1.0).text(), "downloading(Optional(1.0))");
    EXPECT_EQ(State::failed(QStringLiteral("No network.")).text(), "failed(\"No network.\")");
    // Quote, backslash, newline, carriage return and tab each become a two-character escape, so a
    // message with line breaks still reads as one line.
    EXPECT_EQ(State::failed(QStringLiteral("say \"hi\"\\ now\nthen\r\tend")).text(),
              "failed(\"say \\\"hi\\\"\\\\ now\\nthen\\r\\tend\")");
}

TEST(ReadinessTextTest, FractionsAreTheShortestDecimalThatReadsBack)
{
    // The rows sit on both sides of each change of notation: 0.0001 is written out but 0.00001
    // becomes 1e-05, and 1e16 is written out but 1e17 is not. 0.1 + 0.2 needs 17 digits, because
    // fewer would read back as another double.
    const struct {
        double value;
        const char *text;
    } cases[] = {
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {1.0, "1.0"},
        {0.5, "0.5"},
        {0.25, "0.25"},
        {0.1, "0.1"},
        {1.0 / 3.0, "0.3333333333333333"},
        {2.0 / 3.0, "0.6666666666666666"},
        {0.1 + 0.2, "0.30000000000000004"},
        {0.001, "0.001"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {0.000025, "2.5e-05"},
        {1.5e-300, "1.5e-300"},
        {std::numeric_limits<double>::denorm_min(), "5e-324"},
        {12.5, "12.5"},
        {100.0, "100.0"},
        {1e16, "10000000000000000.0"},
        {1e17, "1e+17"},
        {-0.75, "-0.75"},
        {std::nan(""), "nan"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
    };
    // Comparing texts lets the table cover -0.0, which equals 0.0 as a number, and nan, which
    // equals nothing.
    for (const auto &c : cases)
        EXPECT_EQ(decimalText(c.value), c.text) << c.text;
}

TEST(ReadinessTextTest, StatesAreEqualByCaseAndPayload)
{
    EXPECT_EQ(State::downloading(), State::downloading());
    EXPECT_EQ(State::downloading(0.5), State::downloading(0.5));
    EXPECT_NE(State::downloading(), State::downloading(0.0));
    EXPECT_NE(State::downloading(0.5), State::downloading(0.25));
    // The fraction compares as a double does, so two states holding nan are unequal.
    EXPECT_NE(State::downloading(std::nan("")), State::downloading(std::nan("")));
    EXPECT_EQ(State::failed(QStringLiteral("a")), State::failed(QStringLiteral("a")));
    EXPECT_NE(State::failed(QStringLiteral("a")), State::failed(QStringLiteral("b")));
    EXPECT_NE(State::ready(), State::needsDownload());
}
