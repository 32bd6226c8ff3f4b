#pragma once

#include "core/Clock.h"
#include "engine/model/Meeting.h"
#include "engine/model/MeetingLine.h"
#include "engine/model/MeetingQuery.h"
#include "engine/model/MeetingTables.h"
#include "engine/model/ObjectRegistry.h"
#include "engine/model/SqliteDatabase.h"
#include "engine/model/StoreCheckpointer.h"
#include "engine/model/StoreFile.h"
#include "engine/model/StoreInterceptor.h"
#include "engine/model/StoreTrouble.h"
#include "engine/model/StoredLines.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

// The application's store of meetings: records in memory with identity, backed by an SQLite file. Changes
// (inserts, deletions, new values) wait in the context until a save writes them, all in one transaction; a fetch
// sees them at once. A change that cannot be written never holds the others back: when the transaction fails,
// each change is written on its own, and one that still fails is dropped with an ERROR line (a dropped new record
// leaves the context, as a deletion would). While the store cannot be written (the disk is full or failing, the
// file or folder is read-only, no file could be opened), the changes wait in memory, trouble() says why, and a
// retry every `retryInterval` writes them as soon as it can (opening the file for writing again when it was
// opened read-only or not at all); the trouble clears with the first save that succeeds. A file found damaged
// while saving (SQLite says so, or a new row's identifier turns out taken where the file's largest one is below
// it) is kept aside as it is and replaced by a copy of what can still be read; the save then goes on in the new
// file. A store file that is no longer at its path (deleted, moved or replaced while open) is noticed within a
// second of the next save, and a new store is made there with every meeting of this run. Pending changes are
// also saved by themselves about a second after the first of them (the timer coalesces a burst into one save)
// and when the application quits (saveBeforeQuit). A save never waits for the disk: a StoreCheckpointer syncs
// what it committed within a second (see StoreFile::Durability). Main thread only.
class ModelContext : public QObject {
    Q_OBJECT
public:
    struct Options {
        core::Clock *clock = nullptr; // null: the system clock
        bool autosave = true;
        core::Duration autosaveDelay = std::chrono::seconds(1);
        StoreInterceptor *interceptor = nullptr; // null: none; it must outlive the context
        core::Duration retryInterval = std::chrono::seconds(5);
        StoreFile::Durability durability = StoreFile::Durability::onCheckpoint;
    };

    // "meetings.sqlite" in the application's data folder: the one store the application opens.
    static QString defaultStorePath();

    // Opens the store file at `path`, making it when missing. An unusable file is renamed aside, logged and
    // replaced by a new store (see StoreFile::open; notice() then says where it is kept). A file that can be read
    // but not written (it or its folder is read-only, the disk is full, a newer build wrote it) is opened
    // read-only: its meetings are listed, this run's wait in memory. When no file can be had at all (busy in
    // another process, a failing disk), an ERROR is logged and the records of this run wait in memory. Each is a
    // trouble (see trouble()); a store a newer build wrote is never written, the others are retried.
    static std::unique_ptr<ModelContext> open(const QString &path, Options options);
    static std::unique_ptr<ModelContext> open(const QString &path) { return open(path, Options()); }
    // A store kept in memory only (tests, and the fallback above).
    static std::unique_ptr<ModelContext> inMemory(Options options);
    static std::unique_ptr<ModelContext> inMemory() { return inMemory(Options()); }

    ~ModelContext() override;

    // No store file is open: this run's records are in memory only (a store made in memory, or one whose file
    // could not be opened yet).
    bool isInMemory() const { return m_kind == Kind::inMemory || m_kind == Kind::unavailable; }
    bool isReadOnly() const { return m_kind == Kind::readOnlyFile; }
    // Why this run's records cannot be kept on disk now; none while saves succeed (troubleChanged).
    std::optional<StoreTrouble> trouble() const { return m_trouble; }
    // The user's text for the last store file kept aside (unreadable at open, or damaged while saving), once it
    // has happened (noticeGiven).
    const std::optional<QString> &notice() const { return m_notice; }
    // Whether `line` is written in the store file (not waiting for a save, not dropped or deleted).
    bool isSaved(const MeetingLine &line) const;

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
    // A read of `meeting`'s lines that any thread may run (a long meeting's lines take longer than a frame to
    // read), made once what is pending has been saved (a failure is logged, not thrown). None where the store file
    // is not the whole truth about them, so they are read here (Meeting::lines): a store in memory or read only,
    // a save that failed (the changes waiting in memory are the truth), a meeting not in this context.
    std::optional<StoredLines> storedLines(const Meeting &meeting);

    // Rows of lines this context has read from its store (a StoredLines read is not one of them): for tests and
    // benchmarks.
    qint64 linesRead() const { return m_linesRead; }
    // Rows the last successful save wrote (inserted, updated or deleted; cascaded deletions not counted).
    qint64 rowsWrittenByLastSave() const { return m_rowsWritten; }
    // Syncs of the store file asked of its checkpointer since it was opened, and those that ended (tests and
    // benchmarks; 0 without one).
    int syncsRequested() const { return m_checkpointer ? m_checkpointer->requested() : 0; }
    int syncsCompleted() const { return m_checkpointer ? m_checkpointer->completed() : 0; }

signals:
    // The context's records changed (insert, deletion, new value). Sent once from the event loop after a burst
    // of changes; a live list fetches again.
    void changed();
    // trouble() changed: a trouble began (logged as an ERROR), changed, or ended with a save that succeeded.
    void troubleChanged();
    // A store file was kept aside; `text` tells the user where (also in notice()).
    void noticeGiven(const QString &text);

private:
    friend class Meeting;
    friend class MeetingLine;

    enum class Kind {
        file,         // the store file, written by saves
        readOnlyFile, // the store file, read only; saves are refused and wait
        unavailable,  // no file yet: an empty store in memory is read, saves are refused and wait
        inMemory,     // a store in memory that saves write into
    };
    ModelContext(SqliteDatabase db, Kind kind, Options options, QString path = {});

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
    // Gives each pending new record of `registry` whose identifier a stored row holds a new one, when another
    // program wrote that row since; returns whether any was given. Throws damage when the store's largest
    // identifier is below the taken one: only a damaged page gave it.
    template<typename T>
    bool giveTakenIdentifiersNewOnes(ObjectRegistry<T> &registry, qint64 &lastGiven,
                                     qint64 (MeetingTables::*storedMax)() const,
                                     bool (MeetingTables::*holds)(qint64) const);
    // Makes sure the row of a line's meeting exists before the line is written (another program may have
    // deleted it).
    void restoreMeetingRow(qint64 meetingID);
    void noteWriteFailure(const std::exception_ptr &error);
    // Makes `trouble` the current one; when it is new, logs `logLine` as an ERROR (when not empty) and sends
    // troubleChanged.
    void noteTrouble(StoreTrouble trouble, const QString &logLine);
    void clearTrouble();
    // Opens the store file for writing, else for reading (while nothing is open yet); a failure is a trouble.
    // Returns whether the file is open for writing.
    bool openFile();
    // Makes `db` the context's connection.
    void useDatabase(SqliteDatabase db, Kind kind);
    // The statements, and for a store file written with Durability::onCheckpoint its checkpointer, on m_db (whose
    // file is m_identity).
    void attachToDatabase();
    // Writes every pending change (all together, else each alone); throws a failure of the disk or a damage.
    void writeChanges();
    // After `damage` met a save: keeps the file aside and goes on in a copy of what can be read (see
    // StoreFile::replaceDamaged); the records in memory whose rows the copy lacks wait to be written again.
    // Returns false (and keeps the file) when no new store could be made.
    bool replaceDamagedFile(const std::exception_ptr &damage);
    void noteKeptAside(const QString &asidePath, bool damagedWhileSaving);
    // The checkpointer found another file (or none) at the store's path: when it is so, makes a new store there.
    void storeLost();
    // Makes a new store at the path with every meeting of this run, read from the file still open; the pending
    // changes follow with the next save. Keeps the open file (and says so) when no new store can be made.
    void remakeLostStore();
    // The trouble a failure to open or write means, as the user is told it: a read-only folder without a store to
    // read has no earlier meetings to show.
    std::optional<StoreTrouble> troubleOf(const std::exception_ptr &failure) const;
    void scheduleRetry();
    void cancelRetry();
    void retry();
    // A new record's identifier: one past the largest the store file holds now and the largest given in this run.
    qint64 nextID(qint64 &lastGiven, qint64 (MeetingTables::*storedMax)() const);

    Options m_options;
    Kind m_kind;
    QString m_path; // empty for a store made in memory
    SqliteDatabase m_db;
    std::optional<MeetingTables> m_tables; // over m_db
    std::unique_ptr<StoreCheckpointer> m_checkpointer;
    std::optional<StoreFile::Identity> m_identity; // of the open store file
    std::set<qint64> m_meetingsOfThisRun;          // inserted by this run
    ObjectRegistry<Meeting> m_meetings;
    ObjectRegistry<MeetingLine> m_lines;
    qint64 m_lastMeetingID = 0;
    qint64 m_lastLineID = 0;
    qint64 m_rowsWritten = 0;
    qint64 m_linesRead = 0;
    std::optional<core::Clock::TimerId> m_autosaveTimer;
    std::optional<core::Clock::TimerId> m_retryTimer;
    bool m_changePosted = false;
    std::optional<StoreTrouble> m_trouble;
    std::optional<QString> m_notice;
};
