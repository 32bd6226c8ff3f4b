#include "TranslateScreenTest.h"

#include <QSignalSpy>

using namespace testing_support;

namespace {

TEST(TranscriptModelTest, RowsAreKeyedByLine)
{
    TranscriptModel model;
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    auto first = line(QStringLiteral("hello"), {}, false);
    model.setLines({first});
    ASSERT_EQ(inserted.count(), 1);
    const QPersistentModelIndex firstRow = model.index(0);
    EXPECT_EQ(firstRow.data(TranscriptModel::LineIdRole).toString(), first.id.toString(QUuid::WithoutBraces));

    // The partial line grows, becomes final and gets its translation: the same row changes each time.
    for (auto step : {std::pair{QStringLiteral("hello there"), QString()},
                      std::pair{QStringLiteral("hello there."), QStringLiteral("こんにちは。")}}) {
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
    model.setLines({first, second});
    EXPECT_EQ(inserted.count(), 2);
    EXPECT_EQ(inserted.at(1).at(1).toInt(), 1);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(model.index(1).data(TranscriptModel::IsMineRole).toBool());
    EXPECT_EQ(reset.count(), 0);

    // The next meeting's start empties the lines.
    model.setLines({});
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(TranslateScreenTest, TheTranscriptShowsTheSessionsLines)
{
    show();
    const auto lines = QList<MeetingSession::Line>{line(QStringLiteral("a")), line(QStringLiteral("b"))};
    stores->setLines(lines);
    EXPECT_EQ(screen->transcript()->lines(), lines);
}

} // namespace
