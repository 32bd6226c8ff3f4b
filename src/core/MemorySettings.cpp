/*
 * Holds JSON values in a hash that each call reaches under one mutex, so threads may share it.
 */
#include "core/MemorySettings.h"

namespace core {

QJsonValue MemorySettings::value(const QString &key) const
{
    std::lock_guard lock(m_mutex);
    // Undefined rather than null, so contains() can tell a missing key from a stored null.
    return m_values.value(key, QJsonValue(QJsonValue::Undefined));
}

void MemorySettings::setValue(const QString &key, const QJsonValue &value)
{
    std::lock_guard lock(m_mutex);
    m_values.insert(key, value);
}

void MemorySettings::remove(const QString &key)
{
    std::lock_guard lock(m_mutex);
    m_values.remove(key);
}

} // namespace core
