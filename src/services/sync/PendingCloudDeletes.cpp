/*
 * Each change reads the whole stored list, edits that copy and writes it all back.
 */
#include "services/sync/PendingCloudDeletes.h"

void PendingCloudDeletes::append(const QString &id)
{
    QStringList ids = list();
    ids.append(id);
    m_settings.setStringList(key, ids);
}

void PendingCloudDeletes::removeAll(const QString &id)
{
    QStringList ids = list();
    ids.removeAll(id);
    m_settings.setStringList(key, ids);
}
