#pragma once

#include "core/Clock.h"
#include "engine/model/Meeting.h"
#include "engine/model/MeetingLine.h"
#include "engine/model/MeetingQuery.h"
#include "engine/model/MeetingTables.h"
#include "engine/model/ObjectRegistry.h"
#include "engine/model/SqliteDatabase.h"

#include <QObject>

#include <memory>
#include <optional>
#include <vector>

// The application's store of meetings: records in memory with identity, backed by an SQLite file. Changes
// (inserts, deletions, new values) wait in the context until a save writes them, all in one transaction; a fetch
// sees them at once. Pending changes are also saved by themselves about a second after the first of them (the
// timer coalesces a burst into one save) and when the application quits (saveBeforeQuit). Main thread only.
class ModelContext : public QObject {
    Q_OBJECT
public:
    struct Options {
        core::Clock *clock = nullptr; // null: the system clock
        bool autosave = true;
        core::Duration autosaveDelay = std::chrono::seconds(1);
    };

    // "meetings.sqlite" in the application's data folder: the one store the application opens.
    static QString defaultStorePath();

    // Opens the store file at `path`, making it when missing. An unusable file is renamed aside, logged and
    // replaced by a new store (see StoreFile::open). When no file can be had at all (busy in another process, a
    // failing disk), an ERROR is logged and the records of this run are kept in memory only.
    static std::unique_ptr<ModelContext> open(const QString &path, Options options);
    static std::unique_ptr<ModelContext> open(const QString &path) { return open(path, Options()); }
    // A store kept in memory only (tests, and the fallback above).
    static std::unique_ptr<ModelContext> inMemory(Options options);
    static std::unique_ptr<ModelContext> inMemory() { return inMemory(Options()); }

    ~ModelContext() override;

    bool isInMemory() const { return m_inMemory; }

    // Adds a new record to the context; it is written by the next save. A meeting brings its lines along and a
    // line its meeting. Inserting a record that is already in this context does nothing; one that is in another
    // context is an error (std::logic_error).
    void insert(const std::shared_ptr<Meeting> &meeting);
    void insert(const std::shared_ptr<MeetingLine> &line);
    // Deletes a record; deleting a meeting deletes its lines. Records not in this context are left alone.
    void remove(const std::shared_ptr<Meeting> &meeting);
    void remove(const std::shared_ptr<MeetingLine> &line);

    bool hasChanges() const;
    // Writes every pending change in one transaction: only the rows that were inserted, changed or deleted.
    // On failure (core::PlatformError) nothing is written and the changes stay pending for a later save.
    void save();
    // Saves what is pending, for the application's quit; a failure is logged, not thrown.
    void saveBeforeQuit();

    // The meetings that match `query`, unsaved changes included (a pending insert is found, a pending deletion
    // is not). Throws core::PlatformError when the store cannot be read.
    std::vector<std::shared_ptr<Meeting>> fetch(const MeetingQuery &query = {});
    // The meeting with this persistent identifier; null when there is none (or it was deleted). Throws like
    // fetch.
    std::shared_ptr<Meeting> meeting(qint64 persistentID);

    // Test hooks: make every save (after its statements ran, so the rollback is real) or every fetch fail.
    void setFailsSaves(bool fails) { m_failsSaves = fails; }
    void setFailsFetches(bool fails) { m_failsFetches = fails; }
    // Rows the last successful save wrote (inserted, updated or deleted; cascaded deletions not counted).
    qint64 rowsWrittenByLastSave() const { return m_rowsWritten; }

signals:
    // The context's records changed (insert, deletion, new value). Sent once from the event loop after a burst
    // of changes; a live list fetches again.
    void changed();

private:
    friend class Meeting;
    friend class MeetingLine;

    ModelContext(SqliteDatabase db, bool inMemory, Options options);

    core::Clock &clock() const;
    void noteUpdated(Meeting &meeting);
    void noteUpdated(MeetingLine &line);
    void loadLines(Meeting &meeting);
    std::shared_ptr<MeetingLine> firstLine(const Meeting &meeting);
    std::shared_ptr<Meeting> meetingOfLine(const MeetingLine &line);
    std::shared_ptr<Meeting> readStoredMeeting(qint64 id);
    // Makes `record` this context's record `id` (a new one, or one read back from the store).
    template<typename T>
    void adopt(const std::shared_ptr<T> &record, ObjectRegistry<T> &registry, qint64 id);
    static void markRemoved(PersistentModel &record);
    void didMutate();
    // Saves what is pending; a failure is logged (prefixed with `failure`), not thrown.
    void saveLoggingFailure(const QString &failure);
    void cancelAutosave();
    void writePending();

    Options m_options;
    bool m_inMemory;
    SqliteDatabase m_db;
    MeetingTables m_tables;
    ObjectRegistry<Meeting> m_meetings;
    ObjectRegistry<MeetingLine> m_lines;
    qint64 m_lastMeetingID = 0;
    qint64 m_lastLineID = 0;
    qint64 m_rowsWritten = 0;
    std::optional<core::Clock::TimerId> m_autosaveTimer;
    bool m_changePosted = false;
    bool m_failsSaves = false;
    bool m_failsFetches = false;
};
