/*
 * Tests the list model behind the live transcript, which can be fed in two ways. setLines() takes
 * the whole list and works out what changed, while appendLine() and changeLine() take the updated
 * list together with the one row that a session reports. In both cases existing rows must keep
 * their identity, so that a view updates a row instead of rebuilding the list, and only emptying
 * the transcript is expected to reset it. The last test checks the reading order of texts that
 * hold bidi controls.
 */
#include "TranslateScreenTest.h"

#include "ui/support/DrawnOrder.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

using namespace testing_support;

namespace {

TEST(TranscriptModelTest, RowsAreKeyedByLine)
{
    TranscriptModel model;
    // Checks the model's signals against its contents all through the test and aborts at the first
    // inconsistency, such as a row count that changes without an insert signal.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    auto first = line(QStringLiteral("hello"), {}, false);
    model.setLines({first});
    ASSERT_EQ(inserted.count(), 1);
    // Follows the row through all later changes; a reset or a removal would invalidate it.
    const QPersistentModelIndex firstRow = model.index(0);
    EXPECT_EQ(firstRow.data(TranscriptModel::LineIdRole).toString(), first.id.toString(QUuid::WithoutBraces));

    // The partial line grows, becomes final and gets its translation: the same row changes each time.
    for (auto step : {std::pair{QStringLiteral("hello there"), QString()},
                      std::pair{QStringLiteral("hello there."), QStringLiteral("こんにちは。")}}) {
        // The id stays the same while the text changes, which is what makes this the same line to
        // the model. The line becomes final only in the second step, where the translation is no
        // longer empty.
        first.original = step.first;
        first.translation = step.second;
        first.isFinal = !step.second.isEmpty();
        model.setLines({first});
    }
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(firstRow.row(), 0);
    EXPECT_EQ(firstRow.data(TranscriptModel::TranslationRole).toString(), "こんにちは。");
    EXPECT_TRUE(firstRow.data(TranscriptModel::IsFinalRole).toBool());

    // A new line is appended; an unchanged list changes nothing.
    const auto second = line(QStringLiteral("mine"), {}, false, true);
    model.setLines({first, second});
    // The same list once more: the counts below must not move.
    model.setLines({first, second});
    EXPECT_EQ(inserted.count(), 2);
    // The arguments of rowsInserted are parent, first and last, so index 1 is the first new row.
    EXPECT_EQ(inserted.at(1).at(1).toInt(), 1);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(model.index(1).data(TranscriptModel::IsMineRole).toBool());
    EXPECT_EQ(reset.count(), 0);

    // The next meeting's start empties the lines.
    model.setLines({});
    // Emptying is the one change here that counts as a reset.
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(TranscriptModelTest, TheSessionsRowNotificationsReachTheViewAsOneRowAndItsRoles)
{
    TranscriptModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    QList<LiveMeeting::Line> lines{line(QStringLiteral("a"), {}, true)};
    model.setLines(lines);
    lines.append(line(QStringLiteral("b"), {}, false));
    // The list already holds the new line when the model is told of it; the index says which one
    // it is.
    model.appendLine(lines, 1);
    ASSERT_EQ(inserted.count(), 2);
    EXPECT_EQ(inserted.last().at(1).toInt(), 1);
    EXPECT_EQ(inserted.last().at(2).toInt(), 1);

    lines[1].original = QStringLiteral("bc");
    lines[1].isFinal = true;
    // Two fields in one notification must give one dataChanged that carries both roles.
    model.changeLine(lines, 1, LiveMeeting::LineField::original | LiveMeeting::LineField::isFinal);
    lines[0].translation = QStringLiteral("A");
    model.changeLine(lines, 0, LiveMeeting::LineField::translation);
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 1);
    // The roles are compared exactly, because an empty or longer list would make the view read
    // more of the row again than has changed.
    EXPECT_EQ(changed.at(0).at(2).value<QList<int>>(),
              (QList<int>{TranscriptModel::OriginalRole, TranscriptModel::IsFinalRole}));
    EXPECT_EQ(changed.at(1).at(0).toModelIndex().row(), 0);
    EXPECT_EQ(changed.at(1).at(2).value<QList<int>>(), QList<int>{TranscriptModel::TranslationRole});
    EXPECT_EQ(model.lines(), lines);
    EXPECT_EQ(reset.count(), 0);

    // A notification that does not fit the shown rows (a row missed) falls back to comparing the whole list.
    lines.append(line(QStringLiteral("c")));
    lines.append(line(QStringLiteral("d")));
    // The model shows two rows but is told of index 3, so the line at index 2 was never announced.
    // Inserting only the reported row would leave a gap; comparing the lists adds both, and
    // without a reset.
    model.appendLine(lines, 3);
    EXPECT_EQ(model.lines(), lines);
    EXPECT_EQ(reset.count(), 0);
}

TEST_F(TranslateScreenTest, TheTranscriptShowsTheSessionsLines)
{
    show();
    const auto lines = QList<LiveMeeting::Line>{line(QStringLiteral("a")), line(QStringLiteral("b"))};
    // Set after the screen is shown, so the lines must arrive through the meeting's change
    // notification.
    meeting.setLines(lines);
    EXPECT_EQ(screen->transcript()->lines(), lines);
}

// Recognized or translated texts with bidi controls: a row's texts read in the order their letters are stored,
// the controls written out.
TEST(TranscriptModelTest, RowsReadInTheOrderTheirLettersAreStored)
{
    TranscriptModel model;
    QList<LiveMeeting::Line> lines;
    const QStringList texts = reorderingTexts();
    for (int i = 0; i < texts.size(); ++i)
        lines.append(line(texts[i], texts[(i + 1) % texts.size()], true));
    // Each text is the original of one row and, through the wrapping index, the translation of
    // another, so all of them pass through both roles.
    model.setLines(lines);
    for (int row = 0; row < model.rowCount(); ++row) {
        for (const auto role : {TranscriptModel::OriginalRole, TranscriptModel::TranslationRole}) {
            // Compares the letters as laid out with the letters as stored; a control that still
            // took effect would make the two differ.
            const auto [drawn, stored] = lettersDrawnAndStored(model.index(row).data(role).toString());
            EXPECT_EQ(drawn, stored) << "row " << row << ", role " << role;
        }
    }
}

} // namespace
