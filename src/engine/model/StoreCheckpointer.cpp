#include "engine/model/StoreCheckpointer.h"

StoreCheckpointer::StoreCheckpointer(QString path) : m_path(std::move(path)), m_queue(QStringLiteral("orvinta.store-checkpoint"))
{
}

StoreCheckpointer::~StoreCheckpointer()
{
    m_queue.sync([this] { m_db.reset(); });
}

void StoreCheckpointer::committed(int walPages)
{
    if (walPages >= pagesPerCheckpoint)
        request();
}

void StoreCheckpointer::request()
{
    if (m_queued.exchange(true))
        return;
    m_queue.post([this] { checkpoint(); });
}

void StoreCheckpointer::checkpoint()
{
    m_queued = false;
    try {
        if (!m_db) {
            m_db.emplace(m_path);
            // Its checkpoints wait for the journal before copying and for the file after it.
            m_db->exec("PRAGMA synchronous = NORMAL");
            m_db->exec("PRAGMA wal_autocheckpoint = 0");
        }
        m_db->exec("PRAGMA wal_checkpoint(PASSIVE)");
        ++m_completed;
    } catch (...) {
        // The journal keeps its pages: a later request copies them (and the closing connection does at quit).
        m_db.reset();
    }
}
