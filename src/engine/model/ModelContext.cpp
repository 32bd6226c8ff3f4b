#include "engine/model/ModelContext.h"

#include "core/AppError.h"
#include "core/AppPaths.h"
#include "engine/log/AppLog.h"
#include "engine/model/StoreFile.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <stdexcept>
#include <type_traits>
#include <unordered_set>

namespace {

const QString category = QStringLiteral("store");

} // namespace

QString ModelContext::defaultStorePath()
{
    return core::AppPaths::dataDir() + QStringLiteral("/meetings.sqlite");
}

std::unique_ptr<ModelContext> ModelContext::open(const QString &path, Options options)
{
    std::unique_ptr<ModelContext> context(new ModelContext(StoreFile::openInMemory(), Kind::unavailable, options, path));
    context->openFile();
    return context;
}

std::unique_ptr<ModelContext> ModelContext::inMemory(Options options)
{
    return std::unique_ptr<ModelContext>(new ModelContext(StoreFile::openInMemory(), Kind::inMemory, options));
}

ModelContext::ModelContext(SqliteDatabase db, Kind kind, Options options, QString path)
    : m_options(options), m_kind(kind), m_path(std::move(path)), m_db(std::move(db))
{
    m_tables.emplace(m_db);
}

ModelContext::~ModelContext()
{
    cancelAutosave();
    cancelRetry();
    // Records outlive their context; they keep their values but no longer read or report anything.
    m_meetings.releaseAll([](const auto &meeting) { meeting->m_context = nullptr; });
    m_lines.releaseAll([](const auto &line) { line->m_context = nullptr; });
    m_tables.reset();
    m_checkpointer.reset();
    if (m_kind == Kind::file)
        StoreFile::prepareToClose(m_db);
}

bool ModelContext::openFile()
{
    const QString name = QFileInfo(m_path).fileName();
    // The file is opened for writing by itself: a read-only connection left open would lend the new one its
    // read-only journal and shared memory.
    if (m_kind == Kind::readOnlyFile)
        useDatabase(StoreFile::openInMemory(), Kind::unavailable);
    QString keptAside;
    std::exception_ptr failure;
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    try {
        useDatabase(StoreFile::open(m_path, clock().now(), m_options.durability, &keptAside), Kind::file);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!keptAside.isEmpty())
        noteKeptAside(keptAside, false);
    if (!failure)
        return true;
    const bool newer = StoreTroubles::isNewerVersion(failure);
    if (m_kind == Kind::unavailable && QFileInfo(m_path).isFile()
        && (newer || StoreTroubles::isEnvironmental(failure))) {
        // Readable but not writable (a read-only file, folder or disk, a full disk, a newer build's file): the
        // meetings on disk are still shown.
        try {
            useDatabase(StoreFile::openReadOnly(m_path), Kind::readOnlyFile);
        } catch (...) {
        }
    }
    StoreTrouble trouble = StoreTrouble::keptInMemory;
    if (newer)
        trouble = StoreTrouble::newerVersion;
    else if (const auto found = troubleOf(failure))
        trouble = *found;
    const QString kept = m_kind == Kind::readOnlyFile
        ? QStringLiteral("could not open %1 for writing (%2); opened it read-only, the meetings of this run wait in "
                         "memory")
        : QStringLiteral("could not open %1 (%2); the meetings of this run are kept in memory only");
    noteTrouble(trouble, kept.arg(name, core::describe(failure)));
    return false;
}

void ModelContext::useDatabase(SqliteDatabase db, Kind kind)
{
    m_tables.reset();
    m_checkpointer.reset();
    if (m_kind == Kind::file)
        StoreFile::prepareToClose(m_db);
    std::swap(m_db, db);
    m_kind = kind;
    m_identity = kind == Kind::file ? StoreFile::identity(m_path) : std::nullopt;
    attachToDatabase();
}

void ModelContext::attachToDatabase()
{
    m_tables.emplace(m_db);
    if (m_kind == Kind::file && m_options.durability == StoreFile::Durability::onCheckpoint) {
        // The checkpointer reports from its thread; the context hears it on the main thread (or never, once gone).
        m_checkpointer = std::make_unique<StoreCheckpointer>(
            m_path, m_identity.value_or(StoreFile::Identity()), clock(),
            [this] { QMetaObject::invokeMethod(this, &ModelContext::storeLost, Qt::QueuedConnection); });
        m_db.setCommitHook([checkpointer = m_checkpointer.get()](int) { checkpointer->committed(); });
    }
}

std::optional<StoreTrouble> ModelContext::troubleOf(const std::exception_ptr &failure) const
{
    const auto trouble = StoreTroubles::ofWriteFailure(failure, QFileInfo(m_path).absolutePath());
    if (trouble == StoreTrouble::readOnly && m_kind != Kind::file && m_kind != Kind::readOnlyFile)
        return StoreTrouble::readOnlyWithoutStore;
    return trouble;
}

void ModelContext::storeLost()
{
    if (m_kind == Kind::file && StoreFile::identity(m_path) != m_identity)
        remakeLostStore();
}

void ModelContext::remakeLostStore()
{
    const QString name = QFileInfo(m_path).fileName();
    m_tables.reset();
    if (m_checkpointer)
        m_checkpointer->retire();
    m_checkpointer.reset();
    // Every page of the journal goes into the file still open (this connection never waits for the disk), so the
    // journal files left at the path hold nothing it needs; they would be read into the new store otherwise.
    // From now on this connection touches nothing at the path.
    try {
        m_db.exec("PRAGMA wal_checkpoint(PASSIVE)");
    } catch (...) {
    }
    m_db.setLeavesFilesAsFoundOnClose(true);
    std::optional<SqliteDatabase> fresh;
    QString keptAside;
    QString replacement;
    qint64 copied = 0;
    try {
        // A file another program put in its place is kept as it is, beside the new store.
        replacement = StoreFile::clearLostPlace(m_path, clock().now());
        QDir().mkpath(QFileInfo(m_path).absolutePath());
        fresh.emplace(StoreFile::open(m_path, clock().now(), m_options.durability, &keptAside));
        copied = StoreFile::copyMeetings(m_db, *fresh, m_meetingsOfThisRun);
    } catch (...) {
        const auto error = std::current_exception();
        // The lines go on into the file still open; the next sync finds it lost again and tries again.
        attachToDatabase();
        noteTrouble(troubleOf(error).value_or(StoreTrouble::keptInMemory),
                    QStringLiteral("%1 is no longer the file this run opened, and no new store could be made there "
                                   "(%2); the meetings of this run are kept in the file still open until quit")
                        .arg(name, core::describe(error)));
        return;
    }
    logError(category, QStringLiteral("%1 is no longer the file this run opened (deleted, moved or replaced); made "
                                      "a new store there with the %2 meetings of this run%3")
                           .arg(name)
                           .arg(copied)
                           .arg(replacement.isEmpty() ? QString()
                                                      : QStringLiteral("; kept the file found there as ") +
                                                            QFileInfo(replacement).fileName()));
    useDatabase(std::move(*fresh), Kind::file);
    m_notice = StoreTroubles::lostStoreText(replacement);
    emit noticeGiven(*m_notice);
    saveLoggingFailure(QStringLiteral("saving into the new store failed: "));
}

core::Clock &ModelContext::clock() const
{
    return m_options.clock ? *m_options.clock : core::Clock::system();
}

void ModelContext::insert(const std::shared_ptr<Meeting> &meeting)
{
    if (!meeting || meeting->m_context == this)
        return;
    if (meeting->m_context)
        throw std::logic_error("the meeting belongs to another model context");
    adopt(meeting, m_meetings, nextID(m_lastMeetingID, &MeetingTables::lastMeetingID));
    m_meetings.markInserted(meeting);
    m_meetingsOfThisRun.insert(meeting->m_id);
    for (const auto &line : meeting->m_lines) {
        line->m_meetingID = meeting->m_id;
        insert(line);
    }
    didMutate();
}

void ModelContext::insert(const std::shared_ptr<MeetingLine> &line)
{
    if (!line || line->m_context == this)
        return;
    const auto meeting = line->m_meeting.lock();
    if (line->m_context || (meeting && meeting->m_context && meeting->m_context != this))
        throw std::logic_error("the line or its meeting belongs to another model context");
    adopt(line, m_lines, nextID(m_lastLineID, &MeetingTables::lastLineID));
    m_lines.markInserted(line);
    if (meeting)
        insert(meeting);
    didMutate();
}

void ModelContext::remove(const std::shared_ptr<Meeting> &meeting)
{
    if (!meeting || meeting->m_context != this)
        return;
    const qint64 id = meeting->m_id;
    // The lines go with their meeting: those it holds and any other live object of one of its rows.
    std::vector<std::shared_ptr<MeetingLine>> lines = meeting->m_lines;
    m_lines.forEachLive([&](const auto &line) {
        if (line->meetingID() == id)
            lines.push_back(line);
    });
    for (const auto &line : lines) {
        if (line->m_context != this)
            continue;
        // A stored line moved here since the last save still names its old meeting on disk: delete it by its id.
        m_lines.markDeleted(line->m_id, !m_lines.isUpdated(line->m_id));
        markRemoved(*line);
    }
    m_meetings.markDeleted(id, false);
    markRemoved(*meeting);
    didMutate();
}

void ModelContext::remove(const std::shared_ptr<MeetingLine> &line)
{
    if (!line || line->m_context != this)
        return;
    if (auto meeting = line->m_meeting.lock())
        meeting->detachLine(line.get());
    m_lines.markDeleted(line->m_id, false);
    markRemoved(*line);
    didMutate();
}

template<typename T>
void ModelContext::adopt(const std::shared_ptr<T> &record, ObjectRegistry<T> &registry, qint64 id)
{
    record->m_id = id;
    record->m_context = this;
    record->m_deleted = false;
    registry.remember(record);
}

void ModelContext::markRemoved(PersistentModel &record)
{
    record.m_context = nullptr;
    record.m_deleted = true;
}

bool ModelContext::hasChanges() const
{
    return m_meetings.hasPending() || m_lines.hasPending();
}

qint64 ModelContext::nextID(qint64 &lastGiven, qint64 (MeetingTables::*storedMax)() const)
{
    qint64 stored = 0;
    try {
        stored = ((*m_tables).*storedMax)();
    } catch (...) {
        // An unreadable store: the identifiers of this run still never repeat.
    }
    lastGiven = std::max(lastGiven, stored) + 1;
    return lastGiven;
}

void ModelContext::save()
{
    if (!hasChanges()) {
        m_rowsWritten = 0;
        cancelAutosave();
        return;
    }
    if (m_kind == Kind::readOnlyFile || m_kind == Kind::unavailable) {
        // The changes wait for the retry, which opens the file for writing first.
        scheduleRetry();
        throw core::PlatformError(QStringLiteral("SQLite"), SQLITE_READONLY,
                                  QStringLiteral("the store cannot be written now"));
    }
    qint64 before = m_db.totalChanges();
    try {
        writeChanges();
    } catch (...) {
        const auto error = std::current_exception();
        if (!StoreTroubles::isDamage(error) || !replaceDamagedFile(error)) {
            noteWriteFailure(error);
            throw;
        }
        before = m_db.totalChanges();
        try {
            writeChanges();
        } catch (...) {
            noteWriteFailure(std::current_exception());
            throw;
        }
    }
    m_rowsWritten = m_db.totalChanges() - before;
    cancelAutosave();
    cancelRetry();
    clearTrouble();
}

void ModelContext::writeChanges()
{
    for (bool again = false;; again = true) {
        try {
            SqliteTransaction transaction(m_db);
            writePending();
            if (m_options.interceptor)
                m_options.interceptor->beforeCommit();
            transaction.commit();
            m_meetings.clearPending();
            m_lines.clearPending();
            return;
        } catch (...) {
            const auto error = std::current_exception();
            if (StoreTroubles::isEnvironmental(error) || StoreTroubles::isDamage(error))
                throw;
            // A new row's identifier that is taken: written by another program since (the record takes a new
            // one, and all is written again) or read from a damaged page (thrown as damage, before anything of
            // this save is written into the file).
            if (!again && StoreTroubles::isTakenIdentifier(error)
                && (giveTakenIdentifiersNewOnes(m_meetings, m_lastMeetingID, &MeetingTables::lastMeetingID,
                                                &MeetingTables::hasMeeting)
                    | giveTakenIdentifiersNewOnes(m_lines, m_lastLineID, &MeetingTables::lastLineID,
                                                  &MeetingTables::hasLine)))
                continue;
        }
        // One change the store refuses: find it by writing each on its own, so the others are kept.
        writeEachAlone();
        return;
    }
}

bool ModelContext::replaceDamagedFile(const std::exception_ptr &damage)
{
    if (m_kind != Kind::file)
        return false;
    logError(category, QStringLiteral("a save found the store damaged: ") + core::describe(damage));
    m_tables.reset();
    m_checkpointer.reset();
    QString aside;
    std::optional<SqliteDatabase> replacement;
    try {
        replacement.emplace(StoreFile::replaceDamaged(m_db, m_path, clock().now(), m_options.durability, &aside));
    } catch (...) {
        logError(category, QStringLiteral("could not replace the damaged store: ") +
                               core::describe(std::current_exception()));
    }
    if (!replacement) {
        // The damaged file stays in use (its connection is still open) unless it could not be kept.
        if (m_db.isOpen())
            attachToDatabase();
        else
            useDatabase(StoreFile::openInMemory(), Kind::unavailable);
        return false;
    }
    useDatabase(std::move(*replacement), Kind::file);
    // Records in memory whose rows could not be copied are written again (with the pending changes).
    m_meetings.forEachLive([&](const std::shared_ptr<Meeting> &meeting) {
        if (!m_meetings.isInserted(meeting->m_id) && !m_tables->hasMeeting(meeting->m_id))
            m_meetings.markInserted(meeting);
    });
    m_lines.forEachLive([&](const std::shared_ptr<MeetingLine> &line) {
        if (!m_lines.isInserted(line->m_id) && !m_tables->hasLine(line->m_id))
            m_lines.markInserted(line);
    });
    noteKeptAside(aside, true);
    return true;
}

void ModelContext::noteKeptAside(const QString &asidePath, bool damagedWhileSaving)
{
    m_notice = StoreTroubles::keptAsideText(asidePath, damagedWhileSaving);
    emit noticeGiven(*m_notice);
}

bool ModelContext::isSaved(const MeetingLine &line) const
{
    return line.m_context == this && !m_lines.isInserted(line.m_id) && m_kind != Kind::unavailable;
}

void ModelContext::writeEachAlone()
{
    // The order of writePending; each change leaves the pending sets once written or given up (the loops walk
    // copies). A failure of the disk ends the walk and leaves the rest pending.
    const auto meetingsInserted = m_meetings.inserted();
    // A new record that cannot be written leaves the context, so nobody takes it for stored.
    for (const auto &[id, meeting] : meetingsInserted) {
        if (meeting->m_context != this)
            continue;
        if (writeAlone("meeting", "insert", [&] { m_tables->insert(id, meeting->fields()); }))
            m_meetings.settleInsert(id);
        else
            remove(meeting);
    }
    const auto linesInserted = m_lines.inserted();
    for (const auto &[id, line] : linesInserted) {
        if (line->m_context != this)
            continue;
        const bool written = writeAlone("meeting line", "insert", [&] {
            restoreMeetingRow(line->meetingID());
            m_tables->insert(id, line->meetingID(), line->fields());
        });
        if (written)
            m_lines.settleInsert(id);
        else
            remove(line);
    }
    const auto meetingsUpdated = m_meetings.updated();
    for (const auto &[id, meeting] : meetingsUpdated) {
        writeAlone("meeting", "update", [&] { m_tables->update(id, meeting->fields()); });
        m_meetings.settleUpdate(id);
    }
    const auto linesUpdated = m_lines.updated();
    for (const auto &[id, line] : linesUpdated) {
        writeAlone("meeting line", "update", [&] {
            restoreMeetingRow(line->meetingID());
            m_tables->update(id, line->meetingID(), line->fields());
        });
        m_lines.settleUpdate(id);
    }
    const auto linesDeleted = m_lines.deleted();
    for (const qint64 id : linesDeleted) {
        writeAlone("meeting line", "deletion", [&] { m_tables->deleteLine(id); });
        m_lines.settleDeletion(id);
    }
    const auto meetingsDeleted = m_meetings.deleted();
    for (const qint64 id : meetingsDeleted) {
        writeAlone("meeting", "deletion", [&] { m_tables->deleteMeeting(id); });
        m_meetings.settleDeletion(id);
    }
    m_lines.settleCascaded();
}

bool ModelContext::writeAlone(const char *kind, const char *change, const std::function<void()> &write)
{
    try {
        SqliteTransaction transaction(m_db);
        write();
        transaction.commit();
        return true;
    } catch (...) {
        const auto error = std::current_exception();
        if (StoreTroubles::isEnvironmental(error) || StoreTroubles::isDamage(error))
            throw;
        // Never the record's values: they may hold what was said.
        logError(category, QStringLiteral("could not save a %1 %2; dropped it: %3")
                               .arg(QLatin1String(kind), QLatin1String(change), core::describe(error)));
        return false;
    }
}

template<typename T>
bool ModelContext::giveTakenIdentifiersNewOnes(ObjectRegistry<T> &registry, qint64 &lastGiven,
                                               qint64 (MeetingTables::*storedMax)() const,
                                               bool (MeetingTables::*holds)(qint64) const)
{
    bool renumbered = false;
    const auto inserted = registry.inserted();
    for (const auto &[id, record] : inserted) {
        if (!((*m_tables).*holds)(id))
            continue;
        // Only a row written since the identifier was given can hold it (the store's largest reaches it): another
        // program's. Else the identifier came from a damaged page (a damaged page read here throws itself).
        if (((*m_tables).*storedMax)() < id) {
            throw core::PlatformError(QStringLiteral("SQLite"), SQLITE_CORRUPT,
                                      QStringLiteral("a new row's identifier is taken though the largest stored is "
                                                     "below it"));
        }
        record->m_id = nextID(lastGiven, storedMax);
        registry.renumber(id, record);
        if constexpr (std::is_same_v<T, Meeting>) {
            m_meetingsOfThisRun.erase(id);
            m_meetingsOfThisRun.insert(record->m_id);
            m_lines.forEachLive([&](const std::shared_ptr<MeetingLine> &line) {
                if (line->m_meetingID == id)
                    line->m_meetingID = record->m_id;
            });
        }
        renumbered = true;
    }
    return renumbered;
}

void ModelContext::restoreMeetingRow(qint64 meetingID)
{
    if (meetingID == 0 || m_meetings.isDeleted(meetingID))
        return;
    if (const auto meeting = m_meetings.live(meetingID))
        m_tables->insertIfMissing(meetingID, meeting->fields());
}

void ModelContext::noteWriteFailure(const std::exception_ptr &error)
{
    if (const auto trouble = troubleOf(error)) {
        noteTrouble(*trouble, QStringLiteral("the meetings of this run cannot be saved: %1 (%2)")
                                  .arg(StoreTroubles::logWords(*trouble), core::describe(error)));
    }
    scheduleRetry();
}

void ModelContext::noteTrouble(StoreTrouble trouble, const QString &logLine)
{
    if (m_trouble == trouble)
        return;
    m_trouble = trouble;
    if (!logLine.isEmpty())
        logError(category, logLine);
    emit troubleChanged();
}

void ModelContext::clearTrouble()
{
    if (!m_trouble)
        return;
    m_trouble.reset();
    logInfo(category, QStringLiteral("the meetings of this run are saved again"));
    emit troubleChanged();
}

void ModelContext::scheduleRetry()
{
    // Only changes wait; a file a newer build wrote is never written; a store in memory has no disk.
    if (m_retryTimer || !hasChanges() || m_kind == Kind::inMemory || m_trouble == StoreTrouble::newerVersion)
        return;
    m_retryTimer = clock().schedule(clock().monotonic() + m_options.retryInterval, [this] {
        m_retryTimer.reset();
        retry();
    });
}

void ModelContext::cancelRetry()
{
    if (m_retryTimer)
        clock().cancel(*std::exchange(m_retryTimer, std::nullopt));
}

void ModelContext::retry()
{
    if (!hasChanges())
        return;
    if ((m_kind == Kind::readOnlyFile || m_kind == Kind::unavailable) && !openFile()) {
        scheduleRetry();
        return;
    }
    saveLoggingFailure(QStringLiteral("saving again failed: "));
}

void ModelContext::writePending()
{
    // New rows first (meetings before the lines that name them), then changed rows (a line may move to a new
    // meeting), then deletions (a line that moved away is no longer taken along by its old meeting).
    for (const auto &[id, meeting] : m_meetings.inserted())
        m_tables->insert(id, meeting->fields());
    for (const auto &[id, line] : m_lines.inserted())
        m_tables->insert(id, line->meetingID(), line->fields());
    for (const auto &[id, meeting] : m_meetings.updated())
        m_tables->update(id, meeting->fields());
    for (const auto &[id, line] : m_lines.updated())
        m_tables->update(id, line->meetingID(), line->fields());
    for (const qint64 id : m_lines.deleted())
        m_tables->deleteLine(id);
    for (const qint64 id : m_meetings.deleted())
        m_tables->deleteMeeting(id);
}

void ModelContext::saveBeforeQuit()
{
    cancelAutosave();
    // A store lost since the last sync would take this run's last lines away with it.
    storeLost();
    saveLoggingFailure(QStringLiteral("saving at quit failed: "));
    // What is not on the disk yet is synced now, while the rest of the quit goes on; the context's end waits for
    // that one sync.
    if (m_checkpointer)
        m_checkpointer->syncNow();
}

std::vector<std::shared_ptr<Meeting>> ModelContext::fetch(const MeetingQuery &query)
{
    if (m_options.interceptor)
        m_options.interceptor->beforeRead();
    std::vector<std::shared_ptr<Meeting>> result;
    m_tables->selectMeetingIDs(query, [&](qint64 id, const SqliteStatement &) {
        // A changed meeting is judged by its values in memory, below. A meeting not in memory yet is read while
        // the scan still holds its read transaction (one lock for the whole fetch).
        if (m_meetings.isDeleted(id) || m_meetings.isUpdated(id))
            return;
        auto meeting = m_meetings.live(id);
        if (!meeting)
            meeting = readStoredMeeting(id);
        if (meeting)
            result.push_back(std::move(meeting));
    });
    bool added = false;
    for (const auto *pending : {&m_meetings.inserted(), &m_meetings.updated()}) {
        for (const auto &[id, meeting] : *pending) {
            if (query.matches(*meeting)) {
                result.push_back(meeting);
                added = true;
            }
        }
    }
    if (added && query.order != MeetingQuery::Order::unspecified) {
        std::stable_sort(result.begin(), result.end(),
                         [&](const auto &a, const auto &b) { return query.precedes(*a, *b); });
    }
    return result;
}

std::shared_ptr<Meeting> ModelContext::meeting(qint64 persistentID)
{
    if (persistentID <= 0 || m_meetings.isDeleted(persistentID))
        return nullptr;
    if (auto live = m_meetings.live(persistentID))
        return live;
    if (m_options.interceptor)
        m_options.interceptor->beforeRead();
    return readStoredMeeting(persistentID);
}

std::optional<StoredLines> ModelContext::storedLines(const Meeting &meeting)
{
    if (meeting.m_context != this || m_kind != Kind::file)
        return std::nullopt;
    saveLoggingFailure(QStringLiteral("saving before a meeting's lines are read failed: "));
    // Once nothing waits, every record in memory is as the file holds it. (A save may also have gone on in a new
    // file, or have given up the file.)
    if (hasChanges() || m_kind != Kind::file || !m_identity || meeting.m_context != this)
        return std::nullopt;
    return StoredLines(m_path, *m_identity, meeting.m_id);
}

std::shared_ptr<Meeting> ModelContext::readStoredMeeting(qint64 id)
{
    std::shared_ptr<Meeting> meeting;
    m_tables->selectMeeting(id, [&](qint64, const SqliteStatement &row) {
        meeting.reset(new Meeting(MeetingTables::meetingFields(row)));
    });
    if (meeting)
        adopt(meeting, m_meetings, id);
    return meeting;
}

std::shared_ptr<Meeting> ModelContext::meetingOfLine(const MeetingLine &line)
{
    try {
        auto found = meeting(line.m_meetingID);
        line.m_meeting = found;
        return found;
    } catch (...) {
        logError(category, QStringLiteral("could not read a line's meeting: ") +
                               core::describe(std::current_exception()));
        return nullptr;
    }
}

void ModelContext::loadLines(Meeting &meeting)
{
    const qint64 id = meeting.m_id;
    const auto owner = meeting.shared_from_this();
    std::vector<std::shared_ptr<MeetingLine>> lines;
    std::unordered_set<const MeetingLine *> seen;
    auto take = [&](const std::shared_ptr<MeetingLine> &line) {
        if (seen.insert(line.get()).second) {
            line->m_meeting = owner;
            lines.push_back(line);
        }
    };
    m_tables->selectLines(id, [&](qint64 lineID, const SqliteStatement &row) {
        ++m_linesRead;
        if (m_lines.isDeleted(lineID))
            return;
        if (auto live = m_lines.live(lineID)) {
            if (live->meetingID() == id) // else it moved to another meeting since the last save
                take(live);
            return;
        }
        std::shared_ptr<MeetingLine> line(new MeetingLine(MeetingTables::lineFields(row), id));
        adopt(line, m_lines, lineID);
        take(line);
    });
    // Lines that joined the meeting since the last save, and any it was given before this read.
    forEachUnsavedLine(meeting, take);
    meeting.m_lines = std::move(lines);
    meeting.m_linesLoaded = true;
}

std::shared_ptr<MeetingLine> ModelContext::firstLine(const Meeting &meeting)
{
    // The lines loadLines would find, judged alike, without reading the ones after the first stored one.
    const qint64 id = meeting.m_id;
    std::shared_ptr<MeetingLine> first;
    const auto consider = [&](const std::shared_ptr<MeetingLine> &line) {
        if (!first || line->index() < first->index()
            || (line->index() == first->index() && line->m_id < first->m_id))
            first = line;
    };
    m_tables->scanLinesInOrder(id, [&](qint64 lineID, const SqliteStatement &row) {
        ++m_linesRead;
        // A deleted row is skipped, and a changed one is judged by its values in memory, below.
        if (m_lines.isDeleted(lineID) || m_lines.isUpdated(lineID))
            return true;
        auto line = m_lines.live(lineID);
        if (!line) {
            line.reset(new MeetingLine(MeetingTables::lineFields(row), id));
            adopt(line, m_lines, lineID);
        }
        consider(line);
        return false;
    });
    forEachUnsavedLine(meeting, consider);
    return first;
}

void ModelContext::forEachUnsavedLine(const Meeting &meeting,
                                      const std::function<void(const std::shared_ptr<MeetingLine> &)> &visit) const
{
    for (const auto *pending : {&m_lines.inserted(), &m_lines.updated()}) {
        for (const auto &[lineID, line] : *pending) {
            if (line->meetingID() == meeting.m_id)
                visit(line);
        }
    }
    for (const auto &line : meeting.m_lines)
        visit(line);
}

void ModelContext::noteUpdated(Meeting &meeting)
{
    if (auto held = m_meetings.live(meeting.m_id))
        m_meetings.markUpdated(held);
    didMutate();
}

void ModelContext::noteUpdated(MeetingLine &line)
{
    if (auto held = m_lines.live(line.m_id))
        m_lines.markUpdated(held);
    didMutate();
}

void ModelContext::didMutate()
{
    if (!m_changePosted) {
        m_changePosted = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_changePosted = false;
                emit changed();
            },
            Qt::QueuedConnection);
    }
    if (m_options.autosave && !m_autosaveTimer) {
        m_autosaveTimer = clock().schedule(clock().monotonic() + m_options.autosaveDelay, [this] {
            m_autosaveTimer.reset();
            saveLoggingFailure(QStringLiteral("autosave failed: "));
        });
    }
}

void ModelContext::saveLoggingFailure(const QString &failure)
{
    if (!hasChanges())
        return;
    try {
        save();
    } catch (...) {
        // The changes stay pending; the retry, the next change or the quit saves them again. A trouble is logged
        // when it begins.
        const auto error = std::current_exception();
        if (!StoreTroubles::ofWriteFailure(error) && !m_trouble)
            logError(category, failure + core::describe(error));
    }
}

void ModelContext::cancelAutosave()
{
    if (m_autosaveTimer)
        clock().cancel(*std::exchange(m_autosaveTimer, std::nullopt));
}
