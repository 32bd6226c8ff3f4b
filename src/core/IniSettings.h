#pragma once

#include "core/Settings.h"

#include <QSettings>

#include <mutex>

namespace core {

// Settings in an INI file. Each value is kept as its JSON text, so a boolean written by one process is read back
// as a boolean by the next. Every write is flushed to disk at once. Safe to use from any thread.
class IniSettings final : public Settings {
public:
    explicit IniSettings(const QString &path);

    QJsonValue value(const QString &key) const override;
    void setValue(const QString &key, const QJsonValue &value) override;
    void remove(const QString &key) override;

    // ~/.config/Orvinta/settings.ini
    static QString defaultPath();

private:
    mutable std::mutex m_mutex;
    mutable QSettings m_settings;
};

} // namespace core
