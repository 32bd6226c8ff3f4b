#pragma once

#include "core/Clock.h"
#include "engine/model/Meeting.h"
#include "engine/model/MeetingLine.h"
#include "engine/model/MeetingQuery.h"
#include "engine/model/MeetingTables.h"
#include "engine/model/ObjectRegistry.h"
#include "engine/model/SqliteDatabase.h"
#include "engine/model/StoreInterceptor.h"
#include "engine/model/StoreTrouble.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

// The application's store of meetings: records in memory with identity, backed by an SQLite file. Changes
// (inserts, deletions, new values) wait in the context until a save writes them, all in one transaction; a fetch
// sees them at once. A change that cannot be written never holds the others back: when the transaction fails,
// each change is written on its own, and one that still fails is dropped with an ERROR line. When the disk is
// full or cannot be written, the changes wait for a later save and the trouble is reported once (troubleFound).
// Pending changes are also saved by themselves about a second after the first of them (the timer coalesces a
// burst into one save) and when the application quits (saveBeforeQuit). Main thread only.
class ModelContext : public QObject {
    Q_OBJECT
public:
    struct Options {
        core::Clock *clock = nullptr; // null: the system clock
        bool autosave = true;
        core::Duration autosaveDelay = std::chrono::seconds(1);
        StoreInterceptor *interceptor = nullptr; // null: none; it must outlive the context
    };

    // "meetings.sqlite" in the application's data folder: the one store the application opens.
    static QString defaultStorePath();

    // Opens the store file at `path`, making it when missing. An unusable file is renamed aside, logged and
    // replaced by a new store (see StoreFile::open). A file that can be read but not written (it or its folder is
    // read-only) is opened read-only: its meetings are listed, this run's are kept in memory. When no file can be
    // had at all (busy in another process, a failing disk), an ERROR is logged and the records of this run are
    // kept in memory only. Both are a trouble (see trouble()).
    static std::unique_ptr<ModelContext> open(const QString &path, Options options);
    static std::unique_ptr<ModelContext> open(const QString &path) { return open(path, Options()); }
    // A store kept in memory only (tests, and the fallback above).
    static std::unique_ptr<ModelContext> inMemory(Options options);
    static std::unique_ptr<ModelContext> inMemory() { return inMemory(Options()); }

    ~ModelContext() override;

    bool isInMemory() const { return m_inMemory; }
    bool isReadOnly() const { return m_readOnly; }
    // The last trouble found that keeps this run's records from the disk; none while saves succeed.
    std::optional<StoreTrouble> trouble() const { return m_trouble; }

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
    // When that fails because of the change itself, each change is written in a transaction of its own; one that
    // fails again is dropped and logged (by its kind, never its values). A failure of the disk or of the store
    // (full, read-only, busy, failing) throws core::PlatformError, and the changes not written stay pending.
    void save();
    // Saves what is pending, for the application's quit; a failure is logged, not thrown.
    void saveBeforeQuit();

    // The meetings that match `query`, unsaved changes included (a pending insert is found, a pending deletion
    // is not). Throws core::PlatformError when the store cannot be read.
    std::vector<std::shared_ptr<Meeting>> fetch(const MeetingQuery &query = {});
    // The meeting with this persistent identifier; null when there is none (or it was deleted). Throws like
    // fetch.
    std::shared_ptr<Meeting> meeting(qint64 persistentID);

    // Rows the last successful save wrote (inserted, updated or deleted; cascaded deletions not counted).
    qint64 rowsWrittenByLastSave() const { return m_rowsWritten; }

signals:
    // The context's records changed (insert, deletion, new value). Sent once from the event loop after a burst
    // of changes; a live list fetches again.
    void changed();
    // This run's records cannot be kept on disk, for this reason; sent once per reason, and logged once as an
    // ERROR. A trouble known at open is not sent (read trouble()).
    void troubleFound(StoreTrouble trouble);

private:
    friend class Meeting;
    friend class MeetingLine;

    enum class Kind { file, readOnlyFile, inMemory };
    ModelContext(SqliteDatabase db, Kind kind, Options options);

    core::Clock &clock() const;
    void noteUpdated(Meeting &meeting);
    void noteUpdated(MeetingLine &line);
    void loadLines(Meeting &meeting);
    std::shared_ptr<MeetingLine> firstLine(const Meeting &meeting);
    // Calls `visit` with each line of `meeting` that is not in the store yet as it stands in memory: lines saved
    // since, changed since, and any the meeting holds (one line can come more than once).
    void forEachUnsavedLine(const Meeting &meeting,
                            const std::function<void(const std::shared_ptr<MeetingLine> &)> &visit) const;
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
    // After the transaction of all changes failed: each change in a transaction of its own.
    void writeEachAlone();
    // Writes one change in a transaction of its own; true when it was written. A failure of the change itself is
    // logged as "<kind> <change>" and the change is given up (false); a failure of the disk is thrown.
    bool writeAlone(const char *kind, const char *change, const std::function<void()> &write);
    // Makes sure the row of a line's meeting exists before the line is written (another program may have
    // deleted it).
    void restoreMeetingRow(qint64 meetingID);
    void noteWriteFailure(const std::exception_ptr &error);
    // Records `trouble`; the first time: logs `logLine` as an ERROR (when not empty) and sends troubleFound.
    void noteTrouble(StoreTrouble trouble, const QString &logLine, bool announce = true);
    // A new record's identifier: one past the largest the store file holds now and the largest given in this run.
    qint64 nextID(qint64 &lastGiven, qint64 (MeetingTables::*storedMax)() const);

    Options m_options;
    bool m_inMemory;
    bool m_readOnly;
    SqliteDatabase m_db;
    MeetingTables m_tables;
    ObjectRegistry<Meeting> m_meetings;
    ObjectRegistry<MeetingLine> m_lines;
    qint64 m_lastMeetingID = 0;
    qint64 m_lastLineID = 0;
    qint64 m_rowsWritten = 0;
    std::optional<core::Clock::TimerId> m_autosaveTimer;
    bool m_changePosted = false;
    std::optional<StoreTrouble> m_trouble;
    std::set<StoreTrouble> m_reportedTroubles;
};
