#pragma once

#include <QtGlobal>

#include <map>
#include <memory>
#include <set>
#include <unordered_map>

// A model context's bookkeeping for one record type: the one live object per stored row (held weakly, so
// records nobody uses are freed) and the changes that wait for the next save (held strongly, so they cannot be
// lost). Pending sets are ordered by identifier so that a save writes rows in the order they were made.
template<typename T>
class ObjectRegistry {
public:
    using Pending = std::map<qint64, std::shared_ptr<T>>;

    // The live object for `id`, if one exists.
    std::shared_ptr<T> live(qint64 id) const
    {
        const auto it = m_live.find(id);
        return it == m_live.end() ? nullptr : it->second.lock();
    }

    void remember(const std::shared_ptr<T> &object)
    {
        // Dropping the entries of freed objects now and then keeps the map as large as the live set.
        if (m_live.size() >= m_sweepAt) {
            std::erase_if(m_live, [](const auto &entry) { return entry.second.expired(); });
            m_sweepAt = std::max<std::size_t>(minimumSweep, 2 * m_live.size());
        }
        m_live[object->persistentID()] = object;
    }

    template<typename F>
    void forEachLive(F &&visit) const
    {
        for (const auto &[id, weak] : m_live) {
            if (auto object = weak.lock())
                visit(object);
        }
    }

    void markInserted(const std::shared_ptr<T> &object) { m_inserted[object->persistentID()] = object; }

    // A stored row whose values changed (a new row keeps being a plain insert).
    void markUpdated(const std::shared_ptr<T> &object)
    {
        if (!m_inserted.contains(object->persistentID()))
            m_updated[object->persistentID()] = object;
    }

    // Forgets the object. A row that was never written just disappears; a stored row is deleted by the next save,
    // by a statement of its own unless `byCascade` (its meeting's deletion takes it along).
    void markDeleted(qint64 id, bool byCascade)
    {
        m_live.erase(id);
        m_updated.erase(id);
        if (m_inserted.erase(id) == 0)
            (byCascade ? m_cascaded : m_deleted).insert(id);
    }

    // A new record that was never written takes another identifier (`object` already holds it).
    void renumber(qint64 oldID, const std::shared_ptr<T> &object)
    {
        m_live.erase(oldID);
        m_inserted.erase(oldID);
        remember(object);
        markInserted(object);
    }

    bool isInserted(qint64 id) const { return m_inserted.contains(id); }
    bool isUpdated(qint64 id) const { return m_updated.contains(id); }
    bool isDeleted(qint64 id) const { return m_deleted.contains(id) || m_cascaded.contains(id); }

    const Pending &inserted() const { return m_inserted; }
    const Pending &updated() const { return m_updated; }
    const std::set<qint64> &deleted() const { return m_deleted; }

    bool hasPending() const
    {
        return !m_inserted.empty() || !m_updated.empty() || !m_deleted.empty() || !m_cascaded.empty();
    }

    // One change is settled (written, or given up): it no longer waits.
    void settleInsert(qint64 id) { m_inserted.erase(id); }
    void settleUpdate(qint64 id) { m_updated.erase(id); }
    void settleDeletion(qint64 id) { m_deleted.erase(id); }
    // Deletions that ride on their meeting's: settled with the meetings' deletions.
    void settleCascaded() { m_cascaded.clear(); }

    // After a successful save: everything pending is now stored.
    void clearPending()
    {
        m_inserted.clear();
        m_updated.clear();
        m_deleted.clear();
        m_cascaded.clear();
    }

    // Detaches every live object from its context (the context is going away).
    template<typename F>
    void releaseAll(F &&detach)
    {
        forEachLive(detach);
        m_live.clear();
        clearPending();
    }

private:
    static constexpr std::size_t minimumSweep = 1024;

    std::unordered_map<qint64, std::weak_ptr<T>> m_live;
    std::size_t m_sweepAt = minimumSweep;
    Pending m_inserted;
    Pending m_updated;
    std::set<qint64> m_deleted;
    std::set<qint64> m_cascaded;
};
