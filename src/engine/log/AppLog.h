#pragma once

#include "platform/log/SystemLogSink.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace core {
class Settings;
}

// The process-wide diagnostics log: one line per event, from any thread. It keeps the newest 1500 lines in
// memory, appends every line to Logs/orvinta.log in the data folder and mirrors it to the system log. It records
// what the application did, never what was said.
class AppLog {
public:
    enum class Level : std::uint8_t { info = 0, warn = 1, error = 2 };

    struct Environment {
        QString appVersion;
        QString system;
        QString device;
        QString locale;

        // A fresh snapshot of this build and machine.
        static Environment current();
    };

    static constexpr int maxLines = 1500;
    static constexpr qint64 trimThreshold = 1'000'000;
    static constexpr qint64 trimKeep = 500'000;

    // The one log of the process, made on first use.
    static AppLog &shared();

    // Logs/orvinta.log in the application's data folder; reading it makes sure that the Logs folder exists.
    static QString logFileURL();

    // A log writing to `filePath` (trimmed and opened here) and mirroring to `sink`; `environment` gives the
    // report's header. The shared log uses the real file, syslog and Environment::current.
    AppLog(QString filePath, std::shared_ptr<platform::SystemLogSink> sink,
           std::function<Environment()> environment = &Environment::current);

    // Writes one line; control characters and line separators in `category` or `message` are escaped.
    void write(Level level, const QString &category, const QString &message);
    QString diagnosticsText(const QStringList &extra = {}) const;

    // The lines held in memory, oldest first.
    QStringList memoryLines() const;
    const QString &filePath() const { return m_filePath; }

    static QString levelWord(Level level);

private:
    QString m_filePath;
    mutable std::mutex m_mutex;
    std::deque<QString> m_lines;
    QFile m_file;
    std::shared_ptr<platform::SystemLogSink> m_sink;
    std::function<Environment()> m_environment;
};

// Whether the previous run ended through the normal quit path, the application's clean quit storing true under
// "lastRunEndedCleanly". The first read stores false at once; later reads return the first answer.
class LastRunFlag {
public:
    explicit LastRunFlag(core::Settings &settings) : m_settings(settings) {}
    bool read();

private:
    core::Settings &m_settings;
    std::once_flag m_once;
    bool m_value = true;
};

// Shorthands used across the code.
inline void logInfo(const QString &category, const QString &message)
{
    AppLog::shared().write(AppLog::Level::info, category, message);
}
inline void logWarn(const QString &category, const QString &message)
{
    AppLog::shared().write(AppLog::Level::warn, category, message);
}
inline void logError(const QString &category, const QString &message)
{
    AppLog::shared().write(AppLog::Level::error, category, message);
}
