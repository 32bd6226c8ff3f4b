#pragma once

#include "core/Settings.h"

#include <QHash>

#include <mutex>

namespace core {

// Settings kept in memory only (tests, and previews that must not touch the user's file).
class MemorySettings final : public Settings {
public:
    QJsonValue value(const QString &key) const override;
    void setValue(const QString &key, const QJsonValue &value) override;
    void remove(const QString &key) override;

private:
    mutable std::mutex m_mutex;
    QHash<QString, QJsonValue> m_values;
};

} // namespace core
