/*
 * Checks that a model context and its SQLite store agree on meetings and their lines, whether a
 * change is saved, waits in memory or cannot be saved. The fixture opens its stores without
 * autosave, so a change waits until a call saves it. Tests then look from two sides: at the live
 * records, and at committed rows through a separate connection. Opening the file in a second
 * context gives records read back from the store, not remembered ones. Records are often compared
 * by pointer, because a context gives the same object for a row while someone holds it.
 */
#include "engine/model/ModelContext.h"

#include "core/AppError.h"
#include "engine/model/StoreFixture.h"

#include <gtest/gtest.h>

#include <future>

using ModelContextTest = StoreFixture;

TEST_F(ModelContextTest, ReopenedStoreKeepsValuesAndRelationships)
{
    // Only the identifier leaves the block below. The first context and its records are gone by
    // the second openStore, so the values checked there must come from the file.
    qint64 meetingID = 0;
    {
        auto context = openStore();
        EXPECT_FALSE(context->isInMemory());
        auto meeting = makeMeeting(*context, t0.addMSecs(123), false);
        // The cloud ID is made from t0 without the 123 ms given to startedAt. The stored text
        // therefore ends in 53-000Z while startedAt comes back with its milliseconds, which shows
        // that neither is derived from the other on reading.
        meeting->setCloudID(Meeting::makeCloudID(t0));
        // 61.25 has an exact binary form, so the reopened value can be compared with EXPECT_EQ and
        // needs no tolerance.
        meeting->setDuration(61.25);
        meeting->setSyncedAt(t0.addDays(1));
        auto mine = std::make_shared<MeetingLine>(1, QStringLiteral("元気?"), QStringLiteral("ok?"), true, t0.addSecs(5));
        mine->setMeeting(meeting); // joins the context through its meeting
        // Index 0 is added after index 1, so the order checked after reopening has to come from
        // the line index and not from the order of insertion.
        addLine(*context, meeting, 0);
        makeMeeting(*context, t0.addDays(-1)); // a second meeting without lines
        context->save();
        meetingID = meeting->persistentID();
    }
    auto context = openStore();
    auto meeting = context->meeting(meetingID);
    ASSERT_NE(meeting, nullptr);
    EXPECT_EQ(meeting->startedAt(), t0.addMSecs(123));
    EXPECT_EQ(meeting->duration(), 61.25);
    EXPECT_EQ(meeting->sourceCode(), "ja");
    EXPECT_EQ(meeting->targetCode(), "en");
    EXPECT_EQ(meeting->cloudID(), "2026-03-14T09-26-53-000Z");
    EXPECT_EQ(meeting->syncedAt(), t0.addDays(1));
    EXPECT_FALSE(meeting->isFinished());
    const auto lines = meeting->sortedLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]->original(), "hello");
    EXPECT_EQ(lines[1]->original(), QString::fromUtf8("元気?"));
    EXPECT_EQ(lines[1]->translation(), "ok?");
    EXPECT_TRUE(lines[1]->isMine());
    EXPECT_EQ(lines[1]->timestamp(), t0.addSecs(5));
    EXPECT_EQ(lines[1]->meeting(), meeting);
    const auto all = context->fetch();
    ASSERT_EQ(all.size(), 2u);
    // The plain fetch is given no order here, so the second meeting is found by being a different
    // object, not by its position.
    for (const auto &other : all) {
        if (other != meeting) {
            EXPECT_EQ(other->syncedAt(), std::nullopt);
            EXPECT_TRUE(other->lines().empty());
        }
    }
}

TEST_F(ModelContextTest, DeletingCascadesToLinesOnly)
{
    auto context = openStore();
    auto meeting = makeMeeting(*context);
    auto other = makeMeeting(*context);
    // Holding the lines keeps the objects alive after their removal, so that isDeleted can still
    // be asked of them.
    std::vector<std::shared_ptr<MeetingLine>> lines;
    for (qint64 i = 0; i < 3; ++i)
        lines.push_back(addLine(*context, meeting, i));
    addLine(*context, other, 0);
    context->save();
    // Three lines of the first meeting and one of the other. The counts then go from 4 to 3 with
    // the single removal, and to 1 when the meeting takes its two remaining lines along.
    ASSERT_EQ(storedLines(), 4);

    context->remove(lines[1]);
    context->save();
    EXPECT_EQ(storedLines(), 3);
    EXPECT_EQ(storedMeetings(), 2);
    EXPECT_EQ(meeting->lines().size(), 2u);
    EXPECT_TRUE(lines[1]->isDeleted());

    context->remove(meeting);
    EXPECT_TRUE(lines[0]->isDeleted()); // at once, in memory
    context->save();
    EXPECT_EQ(storedMeetings(), 1);
    EXPECT_EQ(storedLines(), 1); // only the other meeting's line is left
    // The test still holds the deleted meeting, yet looking it up by its identifier must give
    // nothing: a live object alone does not make a record findable.
    EXPECT_EQ(context->meeting(meeting->persistentID()), nullptr);
}

TEST_F(ModelContextTest, CascadeReachesLinesOfMeetingsReadBackFromTheStore)
{
    std::vector<qint64> ids;
    {
        auto context = openStore();
        for (int m = 0; m < 3; ++m) {
            auto meeting = makeMeeting(*context);
            for (qint64 i = 0; i < 3; ++i)
                addLine(*context, meeting, i);
            // The identifier can be noted before the save, because a meeting has it from its
            // insertion on.
            ids.push_back(meeting->persistentID());
        }
        context->save();
    }
    auto context = openStore();
    // One meeting whose lines were never read, one whose lines are held, one with a line added since.
    auto unread = context->meeting(ids[0]);
    auto read = context->meeting(ids[1]);
    // The copy keeps the line objects alive, so the cascade has to mark these very objects as
    // deleted and not just drop their rows.
    const auto held = read->lines();
    auto grown = context->meeting(ids[2]);
    // Indexes 0 to 2 are in the file and index 3 exists in memory alone. A cascade that went by
    // the stored rows would miss it.
    auto unsaved = addLine(*context, grown, 3);
    for (const auto &meeting : {unread, read, grown})
        context->remove(meeting);
    EXPECT_TRUE(held[0]->isDeleted());
    EXPECT_TRUE(unsaved->isDeleted());
    context->save();
    // Nine committed rows have to go, and the tenth line, unsaved when its meeting was removed,
    // must not leave a row of its own.
    EXPECT_EQ(storedLines(), 0);
    EXPECT_EQ(storedMeetings(), 0);
}

TEST_F(ModelContextTest, ALineMovedAwayIsNotTakenAlongByItsOldMeeting)
{
    auto context = openStore();
    auto first = makeMeeting(*context);
    auto second = makeMeeting(*context);
    auto moving = addLine(*context, first, 0);
    addLine(*context, first, 1);
    context->save();

    // No save comes between the move and the removal, so the file still lists the line under the
    // first meeting. The cascade must follow the relationship in memory, or it would delete a line
    // that now belongs to the second.
    moving->setMeeting(second);
    context->remove(first);
    context->save();
    EXPECT_FALSE(moving->isDeleted());
    EXPECT_EQ(storedLines(), 1);
    // The query has no WHERE clause and gives one value, which is meaningful because the check
    // above left a single row.
    EXPECT_EQ(storedCount("SELECT meeting_id FROM meeting_line"), second->persistentID());
}

TEST_F(ModelContextTest, FetchSeesUnsavedChanges)
{
    auto context = openStore();
    auto older = makeMeeting(*context, t0);
    auto unfinished = makeMeeting(*context, t0.addSecs(60), false);
    auto gone = makeMeeting(*context, t0.addSecs(120));
    context->save();

    auto fresh = makeMeeting(*context, t0.addSecs(30)); // unsaved insert
    context->remove(gone);                              // unsaved deletion
    auto finished = context->fetch(MeetingQuery::finishedNewestFirst());
    // At this point the finished meetings are older at t0 and fresh at t0 + 30 s. The one at t0 +
    // 60 s is unfinished and the one at t0 + 120 s is removed, so newest first gives fresh, older.
    ASSERT_EQ(finished.size(), 2u);
    EXPECT_EQ(finished[0], fresh);
    EXPECT_EQ(finished[1], older);

    unfinished->setFinished(true); // an unsaved change moves it between the two queries
    finished = context->fetch(MeetingQuery::finishedNewestFirst());
    ASSERT_EQ(finished.size(), 3u);
    // Now finished, the meeting at t0 + 60 s goes ahead of fresh at t0 + 30 s: the query must sort
    // by the start, not append what changed in memory.
    EXPECT_EQ(finished[0], unfinished);
    EXPECT_TRUE(context->fetch(MeetingQuery::unfinished()).empty());

    older->setFinished(false);
    const auto open = context->fetch(MeetingQuery::unfinished());
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0], older);
    // Four meetings were made and one removed. The plain fetch counts the other three whether
    // finished or not, and whether saved or not.
    EXPECT_EQ(context->fetch().size(), 3u);
}

TEST_F(ModelContextTest, RecordsKeepTheirIdentity)
{
    auto context = openStore();
    auto meeting = makeMeeting(*context);
    const qint64 id = meeting->persistentID();
    // Checked before the first save: a record can be referred to by its identifier as soon as it
    // is inserted.
    EXPECT_GT(id, 0);
    context->save();
    EXPECT_EQ(context->fetch().front(), meeting); // the same object, not a copy
    EXPECT_EQ(context->meeting(id), meeting);

    auto line = addLine(*context, meeting, 0);
    context->save();
    meeting.reset(); // nobody holds the meeting now; the line finds it again by identity
    auto again = line->meeting();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->persistentID(), id);
    EXPECT_EQ(again->lines().front(), line);
    EXPECT_EQ(context->meeting(id), again);

    // Identifiers are never given twice, also not after a deletion.
    context->remove(again);
    // Saving the deletion empties the meeting table. An identifier chosen as the highest stored
    // one plus one could then repeat the old value, which the next check rules out.
    context->save();
    EXPECT_GT(makeMeeting(*context)->persistentID(), id);
}

TEST_F(ModelContextTest, AStoreThatCannotBeReadFailsFetchesButNotLiveRecords)
{
    auto context = openStore();
    auto meeting = makeMeeting(*context);
    context->save();
    // The context was opened with a pointer to this switch, so flipping it affects the store that
    // is already open. Switching it back lets the same context fetch again without being reopened.
    failing.failsFetches = true;
    EXPECT_THROW(context->fetch(), core::PlatformError);
    EXPECT_EQ(context->meeting(meeting->persistentID()), meeting); // a live record needs no read
    failing.failsFetches = false;
    EXPECT_EQ(context->fetch().size(), 1u);
}

TEST_F(ModelContextTest, InMemoryStoreWorksAlike)
{
    // This store has no file, so the fixture's row counts, which open path(), cannot look into it.
    // The test asks the context itself instead.
    auto context = ModelContext::inMemory({&m_clock, false, std::chrono::seconds(1)});
    EXPECT_TRUE(context->isInMemory());
    auto meeting = makeMeeting(*context);
    addLine(*context, meeting, 0);
    context->save();
    // One meeting and one line, each written as one row.
    EXPECT_EQ(context->rowsWrittenByLastSave(), 2);
    context->remove(meeting);
    context->save();
    EXPECT_TRUE(context->fetch().empty());
}

TEST_F(ModelContextTest, RecordsOutliveTheirContext)
{
    auto context = openStore();
    auto meeting = makeMeeting(*context);
    auto line = addLine(*context, meeting, 0);
    // Nothing was saved before the context goes. The two records must stay linked through what
    // they hold themselves, with no store to read from.
    context.reset();
    meeting->setDuration(5); // no context left to tell
    EXPECT_EQ(line->meeting(), meeting);
    EXPECT_EQ(meeting->lines().size(), 1u);
}

// A stored meeting's first line is read through the index alone, and it is the line that the full list of lines
// would put first, unsaved changes included.
TEST_F(ModelContextTest, FirstLineIsTheSortedLinesFirstUnsavedChangesIncluded)
{
    qint64 meetingID = 0;
    qint64 otherID = 0;
    {
        auto context = openStore();
        auto meeting = makeMeeting(*context);
        // Inserted as 3, 1, 2, so that neither the first nor the last line inserted is the first
        // by index.
        for (int index : {3, 1, 2})
            addLine(*context, meeting, index, QStringLiteral("line %1").arg(index));
        auto other = makeMeeting(*context);
        addLine(*context, other, 0, QStringLiteral("other's"));
        context->save();
        meetingID = meeting->persistentID();
        otherID = other->persistentID();
    }
    {
        // The index answers in transcript order: no sorting of the meeting's rows.
        SqliteDatabase db(path());
        // sqlite_master lists the objects of the schema, so 1 means that the index exists under
        // this name. The fixture's damageLineIndex finds the index page by the same name, so a
        // renaming has to reach both.
        EXPECT_EQ(db.scalar("SELECT count(*) FROM sqlite_master WHERE name = 'meeting_line_by_meeting_and_index'"), 1);
    }

    struct Case {
        const char *change;
        std::function<void(ModelContext &, Meeting &meeting, Meeting &other)> apply;
        QString expected; // empty: no line at all
    };
    // No case saves its change, so each starts from the same stored rows: 1, 2 and 3 in the
    // meeting, 0 in the other. Moving in the other's line therefore puts index 0 before 1, and a
    // new line with index 0 does the same.
    const std::vector<Case> cases{
        {"none", [](ModelContext &, Meeting &, Meeting &) {}, QStringLiteral("line 1")},
        {"first line's text changed",
         [](ModelContext &, Meeting &m, Meeting &) { m.firstLine()->setOriginal(QStringLiteral("changed")); },
         QStringLiteral("changed")},
        {"first line deleted", [](ModelContext &c, Meeting &m, Meeting &) { c.remove(m.firstLine()); },
         QStringLiteral("line 2")},
        {"first line moved away",
         [](ModelContext &, Meeting &m, Meeting &o) { m.firstLine()->setMeeting(o.shared_from_this()); },
         QStringLiteral("line 2")},
        {"another meeting's line moved in",
         [](ModelContext &, Meeting &m, Meeting &o) { o.firstLine()->setMeeting(m.shared_from_this()); },
         QStringLiteral("other's")},
        {"new line before the others",
         [](ModelContext &c, Meeting &m, Meeting &) { addLine(c, m.shared_from_this(), 0, QStringLiteral("new")); },
         QStringLiteral("new")},
        {"every line deleted",
         [](ModelContext &c, Meeting &m, Meeting &) {
             // The loop ends only if firstLine passes over lines that are deleted but still have
             // their rows in the file.
             while (auto line = m.firstLine())
                 c.remove(line);
         },
         QString()},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.change);
        auto context = openStore();
        auto meeting = context->meeting(meetingID);
        auto other = context->meeting(otherID);
        test.apply(*context, *meeting, *other);
        // The first line is asked for before sortedLines, so that this check does not itself load
        // the full list beforehand.
        const auto first = meeting->firstLine();
        const auto sorted = meeting->sortedLines();
        if (test.expected.isEmpty()) {
            EXPECT_EQ(first, nullptr);
            EXPECT_TRUE(sorted.empty());
            // An empty list has no front, so the comparisons below must be skipped.
            continue;
        }
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->original(), test.expected);
        ASSERT_FALSE(sorted.empty());
        EXPECT_EQ(first, sorted.front());
    }
}

// A stored meeting's lines read on another thread, through a connection of its own, are the lines the meeting
// would sort, once what waits in memory is saved. Where the file is not the truth (its saves fail, the store is in
// memory) there is no such read; a read after the file left its path fails rather than read another file.
TEST_F(ModelContextTest, StoredLinesReadOnAnotherThreadAreTheSortedLinesOnceWhatWaitsIsSaved)
{
    qint64 meetingID = 0;
    {
        auto context = openStore();
        auto meeting = makeMeeting(*context);
        // Two lines share index 1 and are alike in all that describe prints. Once the text case
        // gives one of them a translation, the two reads must also agree on the order of equal
        // indexes.
        for (int index : {3, 1, 2, 1})
            addLine(*context, meeting, index, QStringLiteral("line %1").arg(index));
        context->save();
        meetingID = meeting->persistentID();
    }
    const auto describe = [](const std::vector<MeetingLine::Fields> &lines) {
        QStringList described;
        for (const auto &line : lines) {
            described.append(QStringLiteral("%1 %2/%3 %4 %5")
                                 .arg(line.index)
                                 .arg(line.original, line.translation)
                                 .arg(int(line.isMine))
                                 .arg(line.timestamp.toMSecsSinceEpoch()));
        }
        return described;
    };
    const auto sorted = [&](const Meeting &meeting) {
        std::vector<MeetingLine::Fields> fields;
        for (const auto &line : meeting.sortedLines())
            fields.push_back(line->fields());
        return describe(fields);
    };
    const auto readApart = [&](const StoredLines &stored) {
        // The lambda holds its own copy of the StoredLines, and launch::async forces a separate
        // thread. get() waits for the result and would pass on an exception thrown by the read.
        return describe(std::async(std::launch::async, [stored] { return stored.read(); }).get());
    };

    struct Case {
        const char *change;
        std::function<void(ModelContext &, Meeting &)> apply;
    };
    // Unlike unsaved edits, these changes build up in the file, because storedLines saves them.
    // The meeting has 4 lines, still 4 after the text change, then 5, then 4 again.
    const std::vector<Case> cases{
        {"none", [](ModelContext &, Meeting &) {}},
        {"a text changed", [](ModelContext &, Meeting &m) { m.firstLine()->setTranslation(QStringLiteral("訳")); }},
        {"a line added", [](ModelContext &c, Meeting &m) { addLine(c, m.shared_from_this(), 0, QStringLiteral("new")); }},
        {"a line deleted", [](ModelContext &c, Meeting &m) { c.remove(m.firstLine()); }},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.change);
        auto context = openStore();
        auto meeting = context->meeting(meetingID);
        test.apply(*context, *meeting);
        const auto stored = context->storedLines(*meeting);
        ASSERT_TRUE(stored);
        EXPECT_FALSE(context->hasChanges());
        const QStringList read = readApart(*stored);
        EXPECT_EQ(read, sorted(*meeting));
        // Two empty lists would also be equal, so this makes sure that lines were really read.
        EXPECT_GE(read.size(), 3);
    }

    auto context = openStore();
    auto meeting = context->meeting(meetingID);
    meeting->firstLine()->setOriginal(QStringLiteral("waits in memory"));
    failing.failsSaves = true;
    // With the save failing, the file lacks the new text, so no stored read is offered. The change
    // has to stay in memory, ready for the save that succeeds further down.
    EXPECT_FALSE(context->storedLines(*meeting));
    EXPECT_TRUE(context->hasChanges());
    EXPECT_EQ(meeting->sortedLines().front()->original(), QStringLiteral("waits in memory"));
    failing.failsSaves = false;

    const auto stored = context->storedLines(*meeting);
    ASSERT_TRUE(stored);
    ASSERT_TRUE(QFile::rename(path(), path() + QStringLiteral(".moved")));
    // SQLite takes an empty file for a new, empty database. The read must therefore notice the
    // exchange and throw, where otherwise it could pass for a meeting without lines.
    writeFile(path(), QByteArray());
    EXPECT_THROW(stored->read(), core::PlatformError);

    auto inMemory = ModelContext::inMemory({&m_clock, false, std::chrono::seconds(1)});
    auto kept = makeMeeting(*inMemory);
    addLine(*inMemory, kept, 0);
    inMemory->save();
    EXPECT_FALSE(inMemory->storedLines(*kept));
}
