#include "ui/history/MeetingList.h"

#include "ui/history/MeetingFormat.h"

#include "MeetingStoreFixture.h"

#include "support/EventLoop.h"
#include "support/QtPrinters.h"
#include "ui/support/DrawnOrder.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <sqlite3.h>

namespace {

class MeetingListTest : public MeetingStoreFixture<> {
protected:
    // The rows as their start times, top to bottom.
    static QStringList starts(const MeetingList &list)
    {
        QStringList rows;
        for (const auto &meeting : list.meetings())
            rows << meeting->startedAt().toString(QStringLiteral("MM-dd"));
        return rows;
    }
    static QString text(const MeetingList &list, int row, MeetingList::Role role)
    {
        return list.data(list.index(row), role).toString();
    }
};

} // namespace

TEST_F(MeetingListTest, listsOnlyFinishedMeetingsNewestFirst)
{
    addMeeting(QStringLiteral("2025-03-02 10:00"));
    addMeeting(QStringLiteral("2025-03-09 10:00"), {}, false); // being recorded
    addMeeting(QStringLiteral("2025-03-05 10:00"));
    addMeeting(QStringLiteral("2025-03-01 10:00"));
    MeetingList list(*context);
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(starts(list), QStringList({"03-05", "03-02", "03-01"}));
    EXPECT_EQ(list.rowCount(), 3);
}

TEST_F(MeetingListTest, followsTheStoreRowByRow)
{
    auto march2 = addMeeting(QStringLiteral("2025-03-02 10:00"));
    auto march5 = addMeeting(QStringLiteral("2025-03-05 10:00"));
    auto recording = addMeeting(QStringLiteral("2025-03-09 10:00"), {}, false);
    MeetingList list(*context);
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&list, &QAbstractItemModel::modelReset);
    QSignalSpy counts(&list, &MeetingList::countChanged);
    // A view's hold on a row: it must stay on its meeting while rows come and go around it.
    const QPersistentModelIndex held(list.index(1));

    // Inserted (a download) and finished (the meeting that was recorded): each comes in at its place.
    addMeeting(QStringLiteral("2025-03-03 10:00"));
    recording->setFinished(true);
    testing_support::drainEvents();
    EXPECT_EQ(starts(list), QStringList({"03-09", "03-05", "03-03", "03-02"}));
    EXPECT_EQ(held.row(), 3);

    // A start that changes moves its row.
    march2->setStartedAt(QDateTime::fromString(QStringLiteral("2025-03-07 10:00"), QStringLiteral("yyyy-MM-dd HH:mm")));
    testing_support::drainEvents();
    EXPECT_EQ(starts(list), QStringList({"03-09", "03-07", "03-05", "03-03"}));
    EXPECT_EQ(held.row(), 1);

    // Deleted, and no longer finished: both leave.
    context->remove(march5);
    recording->setFinished(false);
    testing_support::drainEvents();
    EXPECT_EQ(starts(list), QStringList({"03-07", "03-03"}));
    EXPECT_EQ(held.row(), 0);

    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(counts.count(), 2);
}

TEST_F(MeetingListTest, rowsShowTheMeetingsTextsAndBackupAsTheyChange)
{
    auto meeting = addMeeting(QStringLiteral("2025-03-05 15:07"), {{QStringLiteral("元気？"), QString()}}, true, 3723);
    MeetingList list(*context);
    QSignalSpy changes(&list, &QAbstractItemModel::dataChanged);
    EXPECT_EQ(list.data(list.index(0), MeetingList::MeetingIdRole).toLongLong(), meeting->persistentID());
    EXPECT_EQ(text(list, 0, MeetingList::StartedAtRole), QStringLiteral("Mar 5, 3:07\u202fPM"));
    EXPECT_EQ(text(list, 0, MeetingList::PreviewRole), QStringLiteral("元気？"));
    EXPECT_EQ(text(list, 0, MeetingList::CaptionRole), QStringLiteral("ja → en · 1h 2m 3s"));
    EXPECT_EQ(text(list, 0, MeetingList::BadgeSymbolRole), QStringLiteral("icloud.slash"));
    EXPECT_EQ(text(list, 0, MeetingList::BadgeLabelRole), QStringLiteral("Only on this device"));

    meeting->setSyncedAt(QDateTime::currentDateTime());
    meeting->sortedLines().front()->setTranslation(QStringLiteral("How are you?"));
    testing_support::drainEvents();
    ASSERT_GE(changes.count(), 1);
    EXPECT_EQ(text(list, 0, MeetingList::BadgeSymbolRole), QStringLiteral("checkmark.icloud"));
    EXPECT_EQ(text(list, 0, MeetingList::BadgeLabelRole), QStringLiteral("Backed up"));
    EXPECT_EQ(text(list, 0, MeetingList::PreviewRole), QStringLiteral("How are you?"));
}

TEST_F(MeetingListTest, aStoreThatCannotBeReadLeavesTheListAsItWas)
{
    addMeeting(QStringLiteral("2025-03-05 10:00"));
    MeetingList list(*context);
    failing.failsFetches = true;
    addMeeting(QStringLiteral("2025-03-06 10:00"));
    testing_support::drainEvents();
    EXPECT_EQ(starts(list), QStringList({"03-05"}));
    failing.failsFetches = false;
    list.reload();
    EXPECT_EQ(starts(list), QStringList({"03-06", "03-05"}));
}

// Listing reads no lines: a row reads its meeting's lines only when a view asks for its preview. Shown by
// changing the lines in the file behind the store after the list was made.
TEST_F(MeetingListTest, listingReadsNoLinesUntilARowIsShown)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("meetings.sqlite"));
    {
        context = ModelContext::open(path, {&storeClock, false, {}});
        for (int day = 1; day <= 20; ++day)
            addMeeting(QStringLiteral("2025-03-%1 10:00").arg(day, 2, 10, QLatin1Char('0')));
        context->save();
    }
    context = ModelContext::open(path, {&storeClock, false, {}});
    MeetingList list(*context);
    ASSERT_EQ(list.rowCount(), 20);

    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "UPDATE meeting_line SET translation = 'changed on disk'", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    EXPECT_EQ(text(list, 0, MeetingList::PreviewRole), QStringLiteral("changed on disk"));
    EXPECT_EQ(text(list, 19, MeetingList::PreviewRole), QStringLiteral("changed on disk"));
}

// A row's preview reads its meeting's first line and no other: the lines after it are read from the file only
// when something asks for all of them, so a change made on disk after the preview shows there.
TEST_F(MeetingListTest, aPreviewReadsOnlyTheFirstLine)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("meetings.sqlite"));
    {
        context = ModelContext::open(path, {&storeClock, false, {}});
        addMeeting(QStringLiteral("2025-03-05 10:00"), {{QStringLiteral("いち"), QStringLiteral("One")},
                                                       {QStringLiteral("に"), QStringLiteral("Two")},
                                                       {QStringLiteral("さん"), QStringLiteral("Three")}});
        context->save();
    }
    context = ModelContext::open(path, {&storeClock, false, {}});
    MeetingList list(*context);
    ASSERT_EQ(list.rowCount(), 1);
    EXPECT_EQ(text(list, 0, MeetingList::PreviewRole), QStringLiteral("One"));

    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "UPDATE meeting_line SET translation = 'changed on disk' WHERE line_index > 0",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    const auto lines = list.meetings().front()->sortedLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]->translation(), QStringLiteral("One"));
    EXPECT_EQ(lines[1]->translation(), QStringLiteral("changed on disk"));
    EXPECT_EQ(lines[2]->translation(), QStringLiteral("changed on disk"));
}

// With the history open during a meeting, every saved line changes the store: the rows that show the same texts
// are left alone, and a row whose texts changed is announced alone.
TEST_F(MeetingListTest, aStoreChangeAnnouncesOnlyTheRowsWhoseTextsChanged)
{
    std::vector<std::shared_ptr<Meeting>> meetings;
    for (int day = 1; day <= 6; ++day)
        meetings.push_back(addMeeting(QStringLiteral("2025-03-%1 10:00").arg(day, 2, 10, QLatin1Char('0'))));
    auto recording = addMeeting(QStringLiteral("2025-03-09 10:00"), {}, false);
    MeetingList list(*context);
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // A view that has shown every row.
    for (int row = 0; row < list.rowCount(); ++row) {
        for (const auto role : list.roleNames().keys())
            list.data(list.index(row), role);
    }
    QSignalSpy changes(&list, &QAbstractItemModel::dataChanged);
    const auto announcedRows = [&] {
        QList<int> rows;
        for (const auto &change : changes) {
            for (int row = change.at(0).toModelIndex().row(); row <= change.at(1).toModelIndex().row(); ++row)
                rows << row;
        }
        changes.clear();
        return rows;
    };

    auto line = std::make_shared<MeetingLine>(0, QStringLiteral("会議中"), QString(), false, storeClock.now());
    line->setMeeting(recording);
    testing_support::drainEvents();
    EXPECT_EQ(announcedRows(), QList<int>()) << "a line of the meeting being recorded";

    meetings[1]->setSyncedAt(QDateTime::currentDateTime());
    testing_support::drainEvents();
    const int backedUp = list.rowOf(meetings[1]->persistentID());
    EXPECT_EQ(announcedRows(), QList<int>{backedUp}) << "a backup";
    EXPECT_EQ(text(list, backedUp, MeetingList::BadgeLabelRole), QStringLiteral("Backed up"));

    meetings[4]->sortedLines().front()->setTranslation(QStringLiteral("Hello"));
    meetings[2]->setDuration(3723);
    testing_support::drainEvents();
    const int previewed = list.rowOf(meetings[4]->persistentID()), longer = list.rowOf(meetings[2]->persistentID());
    QList<int> expected{previewed, longer};
    std::sort(expected.begin(), expected.end());
    QList<int> announced = announcedRows();
    std::sort(announced.begin(), announced.end());
    EXPECT_EQ(announced, expected) << "a first line's translation and a duration";
    EXPECT_EQ(text(list, previewed, MeetingList::PreviewRole), QStringLiteral("Hello"));
    EXPECT_EQ(text(list, longer, MeetingList::CaptionRole), QStringLiteral("ja → en · 1h 2m 3s"));
}

// A row that no view has read yet is not announced when its meeting changes, and shows the new texts when read.
TEST_F(MeetingListTest, aRowNotYetShownReadsTheNewTexts)
{
    auto meeting = addMeeting(QStringLiteral("2025-03-05 10:00"));
    MeetingList list(*context);
    QSignalSpy changes(&list, &QAbstractItemModel::dataChanged);
    meeting->setSyncedAt(QDateTime::currentDateTime());
    testing_support::drainEvents();
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(text(list, 0, MeetingList::BadgeLabelRole), QStringLiteral("Backed up"));
}

// A downloaded meeting's first line with bidi controls: the row's preview reads in the order its letters are
// stored (the controls written out), and the store keeps the line as it came.
TEST_F(MeetingListTest, aPreviewReadsInTheOrderItsLettersAreStored)
{
    const QStringList texts = testing_support::reorderingTexts();
    for (int i = 0; i < texts.size(); ++i)
        addMeeting(QStringLiteral("2025-03-0%1 10:00").arg(i + 1), {{QStringLiteral("原文"), texts[i]}});
    MeetingList list(*context);
    for (int row = 0; row < list.rowCount(); ++row) {
        const QString stored = list.meetings()[row]->firstLine()->translation();
        const auto [drawn, inOrder] = testing_support::lettersDrawnAndStored(text(list, row, MeetingList::PreviewRole));
        EXPECT_EQ(drawn, inOrder) << stored.toStdString();
        EXPECT_TRUE(texts.contains(stored));
    }
}

// A first line of two million characters (a store written by anything at all) is previewed by its start only,
// so the row never lays out megabytes.
TEST_F(MeetingListTest, aHugeFirstLineIsPreviewedByItsStart)
{
    const QString huge = QString(2'000'000, QChar(u'a'));
    addMeeting(QStringLiteral("2025-03-01 10:00"), {{huge, QString()}});
    MeetingList list(*context);
    const QString preview = text(list, 0, MeetingList::PreviewRole);
    EXPECT_LE(preview.size(), ui::MeetingFormat::previewLength + 1);
    EXPECT_TRUE(preview.startsWith(QString(100, QChar(u'a'))));
    EXPECT_EQ(context->fetch().front()->firstLine()->original().size(), huge.size());
}
