#pragma once

#include "engine/log/AppLog.h"
#include "engine/model/ModelContext.h"
#include "engine/model/SqliteDatabase.h"
#include "support/ManualClock.h"
#include "support/store/FailingStore.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

// A store file in a fresh temporary folder, a manual clock, a switch that makes its saves or fetches fail, and ways to make records and to look at the file
// through a connection of its own (which sees only what was committed).
class StoreFixture : public ::testing::Test {
public:
    static inline const QDateTime t0 = QDateTime(QDate(2026, 3, 14), QTime(9, 26, 53), Qt::UTC);

    QString path() const { return m_dir.filePath(QStringLiteral("meetings.sqlite")); }

    std::unique_ptr<ModelContext> openStore(bool autosave = false)
    {
        return ModelContext::open(path(), {&m_clock, autosave, std::chrono::seconds(1), &failing});
    }

    qint64 storedCount(const char *sql) const { return SqliteDatabase(path()).scalar(sql); }
    qint64 storedLines() const { return storedCount("SELECT count(*) FROM meeting_line"); }
    qint64 storedMeetings() const { return storedCount("SELECT count(*) FROM meeting"); }

    static std::shared_ptr<Meeting> makeMeeting(ModelContext &context, QDateTime startedAt = t0, bool finished = true)
    {
        auto meeting = std::make_shared<Meeting>(startedAt, 0, QStringLiteral("ja"), QStringLiteral("en"));
        meeting->setFinished(finished);
        context.insert(meeting);
        return meeting;
    }

    // A line stored the way a meeting stores it: made, given its meeting, inserted.
    static std::shared_ptr<MeetingLine> addLine(ModelContext &context, const std::shared_ptr<Meeting> &meeting,
                                                qint64 index, QString original = QStringLiteral("hello"))
    {
        auto line = std::make_shared<MeetingLine>(index, std::move(original), QString(), false, t0.addSecs(index));
        line->setMeeting(meeting);
        context.insert(line);
        return line;
    }

    static void writeFile(const QString &file, const QByteArray &bytes)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    static QByteArray readFile(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Damages the page of the index that finds a meeting's lines in the closed store file at `file` (the file
    // is whole otherwise, so opening it finds nothing wrong).
    static void damageLineIndex(const QString &file)
    {
        qint64 page = 0;
        qint64 pageSize = 0;
        {
            SqliteDatabase db(file);
            page = db.scalar("SELECT rootpage FROM sqlite_master WHERE name = 'meeting_line_by_meeting_and_index'");
            pageSize = db.scalar("PRAGMA page_size");
        }
        ASSERT_GT(page, 0);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek((page - 1) * pageSize));
        f.write(QByteArray(int(pageSize), '\xff'));
    }

    // Whether the log holds an ERROR line of the store that contains `text`.
    static bool loggedStoreError(const QString &text)
    {
        const auto lines = AppLog::shared().memoryLines();
        return std::any_of(lines.begin(), lines.end(), [&](const QString &line) {
            return line.contains(QStringLiteral(" ERROR [store] ")) && line.contains(text);
        });
    }

protected:
    QTemporaryDir m_dir;
    testing_support::ManualClock m_clock{t0};

public:
    testing_support::FailingStore failing;
};
