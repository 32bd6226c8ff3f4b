/*
 * Checks how the last two subtitle lines become the three texts of the bubble: the previous line,
 * the latest line and the latest line's original. choose() makes the texts from two rows, and
 * setLines() puts them into a model, which notifies only about what changed. A row's id tells a
 * new line from a change of the same line, so the tests keep or renew ids on purpose.
 */
#include "ui/panel/SubtitleOverlayModel.h"

#include "ui/support/DrawnOrder.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Every call makes a new id, so two calls with the same texts are still two different lines. An
// empty translation means the line is untranslated.
SubtitleRow row(const char *original, const char *translation = "")
{
    return SubtitleRow{QUuid::createUuid(), QString::fromUtf8(original), QString::fromUtf8(translation), false,
                       true};
}

struct Shown {
    bool bubble;
    QString previous;
    QString latest;
    QString latestOriginal;
};

Shown shown(const QList<SubtitleRow> &lines)
{
    SubtitleOverlayModel model;
    model.setLines(lines);
    return {model.hasBubble(), model.previous().text, model.latest().text, model.latestOriginal().text};
}

} // namespace

TEST(SubtitleOverlayModel, choosesTheTextsOfTheLastTwoLines)
{
    struct Case {
        const char *what;
        QList<SubtitleRow> lines;
        Shown expected;
    };
    // The previous line appears only by its translation and stays blank without one. The latest
    // line falls back to its original, and the original gets its own text only when a translation
    // exists and differs from it: "ok" with "OK" gives "OK" over "ok", but "Good morning" twice
    // gives one text.
    const Case cases[] = {
        {"no line", {}, {false, "", "", ""}},
        {"one line, untranslated", {row("こんにちは")}, {true, "", "こんにちは", ""}},
        {"one line, translated", {row("こんにちは", "Hello")}, {true, "", "Hello", "こんにちは"}},
        {"two lines, both translated",
         {row("はじめまして", "Nice to meet you"), row("よろしく", "Likewise")},
         {true, "Nice to meet you", "Likewise", "よろしく"}},
        {"two lines, the previous untranslated", {row("はじめまして"), row("よろしく", "Likewise")},
         {true, "", "Likewise", "よろしく"}},
        {"two lines, the last untranslated", {row("はじめまして", "Nice to meet you"), row("よろしく")},
         {true, "Nice to meet you", "よろしく", ""}},
        {"a line whose translation is itself (English into English): shown once",
         {row("Good morning", "Good morning")}, {true, "", "Good morning", ""}},
        {"a translation that differs only in case is another text", {row("ok", "OK")}, {true, "", "OK", "ok"}},
        {"three lines: the first is not shown",
         {row("一", "One"), row("二", "Two"), row("三", "Three")},
         {true, "Two", "Three", "三"}},
    };
    for (const auto &c : cases) {
        const auto got = shown(c.lines);
        EXPECT_EQ(got.bubble, c.expected.bubble) << c.what;
        EXPECT_EQ(got.previous, c.expected.previous) << c.what;
        EXPECT_EQ(got.latest, c.expected.latest) << c.what;
        EXPECT_EQ(got.latestOriginal, c.expected.latestOriginal) << c.what;
    }
}

TEST(SubtitleOverlayModel, eachTextHasItsSizeWeightColourAndLineLimit)
{
    // The previous row's original, "a", appears in none of the three texts.
    const auto texts = SubtitleOverlayModel::choose(row("a", "b"), row("c", "d"));
    EXPECT_EQ(texts.previous, (SubtitleText{"b", 17, QFont::Medium, true, 1, 1.0}));
    EXPECT_EQ(texts.latest, (SubtitleText{"d", 26, QFont::DemiBold, false, 2, 0.7}));
    EXPECT_EQ(texts.latestOriginal, (SubtitleText{"c", 15, QFont::Normal, true, 1, 1.0}));
}

TEST(SubtitleOverlayModel, aNewLineChangesTheAnimationKeyButAChangeOfTheSameLineDoesNot)
{
    SubtitleOverlayModel model;
    // Both signals write to one list, so their order can be checked as well as their number.
    QStringList events;
    QObject::connect(&model, &SubtitleOverlayModel::lastLineIdChanged, [&] { events << "key"; });
    QObject::connect(&model, &SubtitleOverlayModel::textsChanged, [&] { events << "texts"; });

    // Kept in a variable because the same row must be sent again with its id unchanged; another
    // call of row() would count as a new line.
    auto first = row("おはよう");
    model.setLines({first});
    EXPECT_EQ(events, (QStringList{"key", "texts"})); // the key first, so the change that follows is animated
    EXPECT_EQ(model.lastLineId(), first.id.toString(QUuid::WithoutBraces));

    events.clear();
    first.translation = QStringLiteral("Good morning");
    model.setLines({first});
    EXPECT_EQ(events, QStringList{"texts"});

    events.clear();
    model.setLines({first});
    EXPECT_TRUE(events.isEmpty()); // nothing changed, nothing notified

    // Removing the last line changes the key too, from its id to an empty string.
    model.setLines({});
    EXPECT_EQ(events, (QStringList{"key", "texts"}));
    EXPECT_TRUE(model.lastLineId().isEmpty());
    EXPECT_FALSE(model.hasBubble());
}

// Lines with bidi controls (a translation the service or a translator sent): each text of the bubble reads in the
// order its letters are stored, the controls written out.
TEST(SubtitleOverlayModel, eachTextReadsInTheOrderItsLettersAreStored)
{
    const QStringList texts = testing_support::reorderingTexts();
    for (int i = 0; i < texts.size(); ++i) {
        // Pairs each text with the next one, the last with the first. The previous line then shows
        // texts[i], the latest shows `other` and its original shows texts[i], so every text is
        // tried in each of the three places.
        const QString &other = texts[(i + 1) % texts.size()];
        const auto chosen = SubtitleOverlayModel::choose(
            SubtitleRow{QUuid::createUuid(), other, texts[i], false, true},
            SubtitleRow{QUuid::createUuid(), texts[i], other, false, true});
        for (const SubtitleText *text : {&chosen.previous, &chosen.latest, &chosen.latestOriginal}) {
            const auto [drawn, stored] = testing_support::lettersDrawnAndStored(text->text);
            EXPECT_EQ(drawn, stored) << text->text.toStdString();
        }
    }
}
