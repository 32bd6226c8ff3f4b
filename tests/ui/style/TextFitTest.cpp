#include "ui/style/TextFit.h"

#include <gtest/gtest.h>

using ui::TextFit;

namespace {

QFont font26()
{
    QFont font;
    font.setPixelSize(26);
    font.setWeight(QFont::DemiBold);
    return font;
}

QFont sized(int pixelSize)
{
    auto font = font26();
    font.setPixelSize(pixelSize);
    return font;
}

// The shortest run of words that takes `lines` lines at 26 px in `width`.
QString wordsTaking(int lines, qreal width)
{
    QString text = QStringLiteral("word");
    while (TextFit::lineCount(text, font26(), width) < lines)
        text += QStringLiteral(" word");
    return text;
}

constexpr qreal width = 400;

} // namespace

TEST(TextFit, aTextThatFitsKeepsItsSize)
{
    EXPECT_EQ(TextFit::pixelSize(QStringLiteral("Good morning"), font26(), width, 2, 0.7), 26);
    EXPECT_EQ(TextFit::pixelSize(wordsTaking(2, width), font26(), width, 2, 0.7), 26);
}

TEST(TextFit, aTextOneLineTooLongShrinksToTheLargestSizeThatFits)
{
    const auto text = wordsTaking(3, width);
    const int size = TextFit::pixelSize(text, font26(), width, 2, 0.7);
    EXPECT_LT(size, 26);
    EXPECT_GE(size, 19); // 0.7 of 26 is 18.2
    EXPECT_LE(TextFit::lineCount(text, sized(size), width), 2);
    EXPECT_GT(TextFit::lineCount(text, sized(size + 1), width), 2);
}

TEST(TextFit, aTextTooLongForTheSmallestSizeStopsThere)
{
    const auto text = wordsTaking(8, width);
    EXPECT_EQ(TextFit::pixelSize(text, font26(), width, 2, 0.7), 19);
    EXPECT_EQ(TextFit::pixelSize(text, font26(), width, 1, 1.0), 26); // no shrinking allowed
}

TEST(TextFit, aWordLongerThanTheWidthIsBrokenAnywhere)
{
    const QString word(60, QLatin1Char('x'));
    EXPECT_GE(TextFit::lineCount(word, font26(), width), 2);
}

TEST(TextFit, nothingToLayOutKeepsTheSize)
{
    EXPECT_EQ(TextFit::pixelSize(QString(), font26(), width, 2, 0.7), 26);
    EXPECT_EQ(TextFit::pixelSize(wordsTaking(8, width), font26(), 0, 2, 0.7), 26);
}
