#include "engine/model/StoreCheckpointer.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The longest a commit waits for its sync to begin.
constexpr core::Duration burstWait = StoreCheckpointer::syncDelay / 2;

} // namespace

StoreCheckpointer::StoreCheckpointer(QString path, StoreFile::Identity identity, core::Clock &clock,
                                     std::function<void()> lost)
    : m_path(std::move(path)), m_identity(identity), m_clock(clock), m_lost(std::move(lost)),
      m_queue(QStringLiteral("orvinta.store-checkpoint"))
{
}

StoreCheckpointer::~StoreCheckpointer()
{
    // A commit still waiting for its sync is synced now; one queued or under way is waited for.
    const bool waiting = m_timer.has_value();
    if (m_timer)
        m_clock.cancel(*std::exchange(m_timer, std::nullopt));
    m_queue.sync([this, waiting] {
        if (waiting && !m_retired)
            sync();
        if (m_db && m_retired)
            m_db->setLeavesFilesAsFoundOnClose(true);
        m_db.reset();
    });
}

void StoreCheckpointer::committed()
{
    // A timer already set takes this commit within the second; a sync queued and not begun yet takes it along
    // (and begins later than now).
    if (m_timer || m_retired)
        return;
    const core::Duration now = m_clock.monotonic();
    if (m_queued.load()) {
        m_lastRequest = now;
        return;
    }
    if (!m_lastRequest || now - *m_lastRequest >= burstWait) {
        request();
        return;
    }
    m_timer = m_clock.schedule(*m_lastRequest + burstWait, [this] {
        m_timer.reset();
        request();
    });
}

void StoreCheckpointer::syncNow()
{
    if (m_timer)
        m_clock.cancel(*std::exchange(m_timer, std::nullopt));
    request();
}

void StoreCheckpointer::retire()
{
    if (m_timer)
        m_clock.cancel(*std::exchange(m_timer, std::nullopt));
    m_retired = true;
}

void StoreCheckpointer::request()
{
    if (m_retired)
        return;
    m_lastRequest = m_clock.monotonic();
    if (m_queued.exchange(true))
        return;
    ++m_requested;
    m_queue.post([this] { sync(); });
}

void StoreCheckpointer::sync()
{
    m_queued = false;
    if (m_retired)
        return;
    if (StoreFile::identity(m_path) != m_identity) {
        // The open file is no longer the one at the path: the context makes a new store there. The open file is
        // still synced through a connection already open; a new connection would open the other file.
        if (!m_lostReported) {
            m_lostReported = true;
            m_lost();
        }
        if (!m_db)
            return;
    }
    try {
        if (!m_db) {
            // Opened by its path, so it must be the store's file: a checkpoint through a file put at the path would
            // copy this store's journal into it.
            m_db = StoreFile::openWhileStillThere(m_path, m_identity, SqliteDatabase::Access::existing);
            if (!m_db) {
                if (!m_lostReported) {
                    m_lostReported = true;
                    m_lost();
                }
                return;
            }
            // Its checkpoints wait for the journal before copying and for the file after it.
            m_db->exec("PRAGMA synchronous = NORMAL");
            m_db->exec("PRAGMA wal_autocheckpoint = 0");
        }
        SqliteStatement checkpoint = m_db->prepare("PRAGMA wal_checkpoint(PASSIVE)");
        const bool copiedAll = checkpoint.step() && checkpoint.int64(2) >= checkpoint.int64(1);
        checkpoint.reset();
        // A reader that kept pages from being copied also kept the journal from being synced.
        if (!copiedAll)
            m_db->syncJournal();
        if (!m_folderSynced) {
            // The names of a file and journal made in this run.
            const int folder = ::open(QFile::encodeName(QFileInfo(m_path).absolutePath()).constData(),
                                      O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (folder >= 0) {
                m_folderSynced = ::fsync(folder) == 0;
                ::close(folder);
            }
        }
        ++m_completed;
    } catch (...) {
        // The journal keeps its pages: the next commit's sync takes them (and the closing connection does at quit).
        m_db.reset();
    }
}
