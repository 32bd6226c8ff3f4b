#pragma once

#include "core/Clock.h"
#include "core/SerialQueue.h"
#include "engine/model/SqliteDatabase.h"
#include "engine/model/StoreFile.h"

#include <QString>

#include <atomic>
#include <functional>
#include <optional>

// Takes what the store's commits wrote to the disk, on a thread of its own through a connection of its own, so
// that the waits for the disk never fall on the thread that saves. A sync is a passive checkpoint (it waits for
// the journal before copying and for the file after it) and, where a reader kept it from copying every page,
// a sync of the journal itself.
//
// A commit is on the disk within `syncDelay` of it: the first commit after a quiet moment is synced at once, the
// ones that follow wait for one sync half of `syncDelay` after the last one began (a burst costs one sync, and
// the sync has the other half to end in). Before each sync the worker looks whether the file at the store's path is still the one the context has
// open, and reports once (`lost`, called on the worker) when it is not: deleted, moved or replaced.
class StoreCheckpointer {
public:
    static constexpr core::Duration syncDelay = std::chrono::seconds(1);

    // `identity` is the open file's; `clock` schedules on the main thread.
    StoreCheckpointer(QString path, StoreFile::Identity identity, core::Clock &clock, std::function<void()> lost);
    // Syncs what was committed since the last sync began (unless retired), waits for it and closes the connection.
    ~StoreCheckpointer();
    StoreCheckpointer(const StoreCheckpointer &) = delete;
    StoreCheckpointer &operator=(const StoreCheckpointer &) = delete;

    // After a commit (main thread).
    void committed();
    // Asks for a sync now, without waiting for it (main thread): the quit's last save.
    void syncNow();
    // The file is no longer at the path: no more syncs, and the connection closes without touching the files at
    // the path (which may belong to a new store by then).
    void retire();

    // Syncs asked of the worker, and those it finished (for tests and benchmarks).
    int requested() const { return m_requested.load(); }
    int completed() const { return m_completed.load(); }

private:
    void request();
    void sync();

    QString m_path;
    StoreFile::Identity m_identity;
    core::Clock &m_clock;
    std::function<void()> m_lost;
    // Main thread only.
    std::optional<core::Duration> m_lastRequest;
    std::optional<core::Clock::TimerId> m_timer;
    std::atomic<bool> m_queued{false};
    std::atomic<bool> m_retired{false};
    std::atomic<int> m_requested{0};
    std::atomic<int> m_completed{0};
    // The worker's own.
    std::optional<SqliteDatabase> m_db;
    bool m_folderSynced = false;
    bool m_lostReported = false;
    core::SerialQueue m_queue; // last: its thread ends before the rest goes
};
