#pragma once

#include "core/Settings.h"

#include <QString>
#include <QStringList>

// The cloud identifiers of meetings deleted on this device whose deletion has not reached the service yet,
// oldest first, kept in the settings so that they survive a restart. Read afresh on every call: a deletion made
// while a sync runs lands in the same list.
class PendingCloudDeletes {
public:
    static inline const QString key = QStringLiteral("pendingCloudDeletes");

    explicit PendingCloudDeletes(core::Settings &settings) : m_settings(settings) {}

    // The queue as stored (a missing key, or one that holds no list, is an empty queue).
    QStringList list() const { return m_settings.stringListValue(key).value_or(QStringList()); }
    bool contains(const QString &id) const { return list().contains(id); }
    // Queues `id` at the end, also when it is queued already.
    void append(const QString &id);
    // Drops every occurrence of `id`, keeping the order of the others.
    void removeAll(const QString &id);
    // Stores an empty queue.
    void clear() { m_settings.setStringList(key, {}); }

private:
    core::Settings &m_settings;
};
