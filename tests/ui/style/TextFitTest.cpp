/*
 * Checks that TextFit::pixelSize shrinks a font no further than a line limit needs, and that
 * TextFit::tail drops text from the front until the rest fits. Sample texts are grown by measuring
 * them with lineCount instead of having fixed lengths, so the cases do not hang on the metrics of
 * one font. The same lineCount then judges the results.
 */
#include "ui/style/TextFit.h"

#include <QTextBoundaryFinder>

#include <gtest/gtest.h>

using ui::TextFit;

namespace {

QFont font26()
{
    // The size is in pixels, not points, so it does not vary with the screen's resolution.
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
    // Growing by one word at a time is what makes the result the shortest. The loop ends only when
    // lineCount reaches `lines`, so `width` must be one in which longer text takes more lines.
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
    // One pixel more must overflow, which shows that the size is the largest that fits and not
    // just one that fits.
    EXPECT_GT(TextFit::lineCount(text, sized(size + 1), width), 2);
}

TEST(TextFit, aTextTooLongForTheSmallestSizeStopsThere)
{
    const auto text = wordsTaking(8, width);
    // 18 px would be 0.692 of 26, under the 0.7 floor, so 19 is returned although the text still
    // takes more than two lines.
    EXPECT_EQ(TextFit::pixelSize(text, font26(), width, 2, 0.7), 19);
    EXPECT_EQ(TextFit::pixelSize(text, font26(), width, 1, 1.0), 26); // no shrinking allowed
}

TEST(TextFit, aWordLongerThanTheWidthIsBrokenAnywhere)
{
    // Sixty letters would fit on one line of 400 px only at 6.7 px each or less.
    const QString word(60, QLatin1Char('x'));
    EXPECT_GE(TextFit::lineCount(word, font26(), width), 2);
}

TEST(TextFit, nothingToLayOutKeepsTheSize)
{
    EXPECT_EQ(TextFit::pixelSize(QString(), font26(), width, 2, 0.7), 26);
    // Without a width, a text that would otherwise shrink to 19 keeps its 26.
    EXPECT_EQ(TextFit::pixelSize(wordsTaking(8, width), font26(), 0, 2, 0.7), 26);
}

TEST(TextFit, aTextThatFitsIsShownWhole)
{
    const auto twoLines = wordsTaking(2, width);
    EXPECT_EQ(TextFit::tail(twoLines, font26(), width, 2), twoLines);
    EXPECT_EQ(TextFit::tail(QStringLiteral("Good morning"), font26(), width, 1), QStringLiteral("Good morning"));
    // Nothing to lay out yet: the text as it is.
    EXPECT_EQ(TextFit::tail(twoLines, font26(), 0, 1), twoLines);
    EXPECT_EQ(TextFit::tail(QString(), font26(), width, 2), QString());
}

TEST(TextFit, aTextTooLongKeepsItsLongestEndThatFitsAfterAnEllipsis)
{
    QString numbered;
    for (int i = 0; i < 2000; ++i)
        numbered += QStringLiteral("w%1 ").arg(i);
    numbered = numbered.trimmed();
    QString japanese;
    for (int i = 0; i < 40; ++i)
        japanese += QStringLiteral("来月末に最初の版を出します。");
    struct Case {
        const char *what;
        QString text;
        int lines;
        bool atWords; // the end starts at a word, not within one
    };
    const Case cases[] = {
        {"one line too long", wordsTaking(3, width), 2, true},
        {"a long monologue", numbered, 2, true},
        {"one line at most", numbered, 1, true},
        {"a text without spaces", japanese, 2, false},
        {"one word longer than the lines", QString(300, QLatin1Char('x')), 2, false},
    };
    // A single QChar, so mid(1) below removes exactly the ellipsis.
    const QChar ellipsis(0x2026);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString shown = TextFit::tail(c.text, font26(), width, c.lines);
        ASSERT_TRUE(shown.startsWith(ellipsis)) << shown.toStdString();
        const QString end = shown.mid(1);
        ASSERT_FALSE(end.isEmpty());
        EXPECT_TRUE(c.text.endsWith(end)) << "the newest words are kept";
        EXPECT_LE(TextFit::lineCount(shown, font26(), width), c.lines);
        const qsizetype start = c.text.size() - end.size();
        if (c.atWords)
            EXPECT_EQ(c.text.at(start - 1), QLatin1Char(' ')) << end.toStdString();
        // The longest such end: from the place before, where a line may break (the text's start, or the character
        // before, in a word that has no such place), it does not fit.
        QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, c.text);
        // Ends as the last line break before `start`: with breaks at 5, 10 and 14 and a start of
        // 10, it is 5. toNextBoundary gives -1 at the end, which also stops the loop.
        qsizetype before = 0;
        for (qsizetype at = breaks.toNextBoundary(); at > 0 && at < start; at = breaks.toNextBoundary())
            before = at;
        if (before == 0 && !c.atWords)
            before = start - 1;
        EXPECT_GT(TextFit::lineCount(ellipsis + c.text.mid(before), font26(), width), c.lines)
            << "could have shown " << c.text.mid(before).toStdString();
    }
}
