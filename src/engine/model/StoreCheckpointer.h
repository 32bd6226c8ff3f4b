#pragma once

#include "core/SerialQueue.h"
#include "engine/model/SqliteDatabase.h"

#include <QString>

#include <atomic>
#include <optional>

// Copies the store's WAL journal into the store file (a passive checkpoint) on a thread of its own, through a
// connection of its own, so that the waits for the disk a checkpoint makes (the journal before it, the file
// after it) never fall on the thread that saves. A request while one is queued or running is folded into it.
class StoreCheckpointer {
public:
    // Journal pages after which a commit asks for a checkpoint (SQLite's own default).
    static constexpr int pagesPerCheckpoint = 1000;

    explicit StoreCheckpointer(QString path);
    // Waits for a checkpoint under way, then closes the connection.
    ~StoreCheckpointer();
    StoreCheckpointer(const StoreCheckpointer &) = delete;
    StoreCheckpointer &operator=(const StoreCheckpointer &) = delete;

    // After a commit that left `walPages` in the journal: asks for a checkpoint when they are many.
    void committed(int walPages);
    // Asks for a checkpoint now.
    void request();
    // Checkpoints that ran to their end (for tests).
    int completed() const { return m_completed.load(); }

private:
    void checkpoint();

    QString m_path;
    std::atomic<bool> m_queued{false};
    std::atomic<int> m_completed{0};
    std::optional<SqliteDatabase> m_db; // the worker's own; touched on the worker only
    core::SerialQueue m_queue;          // last: its thread ends before the rest goes
};
