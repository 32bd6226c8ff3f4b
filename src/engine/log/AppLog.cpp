/*
 * Records each event in a file, in a bounded list in memory and, when there is a sink, in the
 * system log. write flattens the text to one line and then serves all of them under one mutex, so
 * they agree on the order. If the file cannot be opened, the others carry on. diagnosticsText
 * joins facts about the machine, the caller's lines and recent log lines, turning to the file when
 * memory holds few. LastRunFlag is independent of the log and keeps its state in the settings.
 */
#include "engine/log/AppLog.h"

#include "engine/log/LogFile.h"

#include "core/AppPaths.h"
#include "core/SafeText.h"
#include "core/Settings.h"
#include "platform/system/SystemInfo.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStringDecoder>

#include <cstdio>

#ifndef ORVINTA_VERSION
#define ORVINTA_VERSION ""
#endif
#ifndef ORVINTA_BUILD_NUMBER
#define ORVINTA_BUILD_NUMBER ""
#endif

namespace {

QString orQuestionMark(const QString &value)
{
    return value.isEmpty() ? QStringLiteral("?") : value;
}

} // namespace

AppLog::Environment AppLog::Environment::current()
{
    Environment env;
    env.appVersion = orQuestionMark(QStringLiteral(ORVINTA_VERSION)) + QStringLiteral(" (") +
                     orQuestionMark(QStringLiteral(ORVINTA_BUILD_NUMBER)) + QStringLiteral(")");
    env.system = platform::SystemInfo::systemDescription();
    env.device = platform::SystemInfo::deviceModel();
    // At most the first three preferred languages are listed.
    env.locale = platform::SystemInfo::localeIdentifier() + QStringLiteral(", languages: ") +
                 platform::SystemInfo::preferredLanguages().mid(0, 3).join(QStringLiteral(", "));
    return env;
}

AppLog &AppLog::shared()
{
    // Made once, safely against concurrent first use, and never destroyed (writers may run until exit).
    static AppLog *log = new AppLog(logFileURL(), std::make_shared<platform::SyslogSink>());
    return *log;
}

QString AppLog::logFileURL()
{
    const QString folder = core::AppPaths::dataDir() + QStringLiteral("/Logs");
    // The result is not checked here; a log file that cannot be opened is reported by the
    // constructor.
    QDir().mkpath(folder);
    return folder + QStringLiteral("/orvinta.log");
}

AppLog::AppLog(QString filePath, std::shared_ptr<platform::SystemLogSink> sink, std::function<Environment()> environment)
    : m_filePath(std::move(filePath)), m_sink(std::move(sink)), m_environment(std::move(environment))
{
    // Trimming comes before this object opens the file, and write never trims.
    LogFile::trimTail(m_filePath, trimThreshold, trimKeep);
    m_file.setFileName(m_filePath);
    QString reason;
    if (!LogFile::openForAppend(m_file, &reason)) {
        m_file.setFileName(QString());
        // Said once, where a user running the program from a terminal sees it; the log goes on in memory.
        std::fprintf(stderr, "orvinta: not writing a log file at %s (%s)\n", qPrintable(m_filePath), qPrintable(reason));
    }
}

QString AppLog::levelWord(Level level)
{
    switch (level) {
    case Level::info:
        return QStringLiteral("INFO");
    case Level::warn:
        return QStringLiteral("WARN");
    // Also catches any value outside the enum, so an odd level is logged as an error.
    default:
        return QStringLiteral("ERROR");
    }
}

void AppLog::write(Level level, const QString &rawCategory, const QString &rawMessage)
{
    // One event is one line, whatever the caller passes: a line break in a message must never start what reads
    // as an entry of its own.
    const QString category = core::SafeText::oneLine(rawCategory);
    const QString message = core::SafeText::oneLine(rawMessage);
    // The time is taken under the lock too, so that lines from several threads are stored in the
    // order of their timestamps as long as the clock is not set back.
    std::lock_guard lock(m_mutex);
    const QString time = QLocale::c().toString(QDateTime::currentDateTime(), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    QString line = time + ' ' + levelWord(level) + QStringLiteral(" [") + category + QStringLiteral("] ") + message;
    if (m_file.isOpen())
        m_file.write((line + '\n').toUtf8());
    m_lines.push_back(std::move(line));
    while (m_lines.size() > static_cast<std::size_t>(maxLines))
        m_lines.pop_front();
    if (m_sink) {
        // The sink gets no timestamp and only two types: a warning goes out as an error there.
        m_sink->write(level == Level::info ? platform::SystemLogSink::Type::info : platform::SystemLogSink::Type::error,
                      '[' + category + QStringLiteral("] ") + message);
    }
}

QStringList AppLog::memoryLines() const
{
    std::lock_guard lock(m_mutex);
    return QStringList(m_lines.begin(), m_lines.end());
}

QString AppLog::diagnosticsText(const QStringList &extra) const
{
    // Asked anew for every report, so a changed locale shows up.
    const Environment env = m_environment();
    QStringList report{QStringLiteral("Orvinta diagnostics"), QStringLiteral("App: ") + env.appVersion,
                       QStringLiteral("System: ") + env.system, QStringLiteral("Device: ") + env.device,
                       QStringLiteral("Locale: ") + env.locale};
    report += extra;

    QStringList logLines = memoryLines();
    // Only a file this log opened (a regular one) is read back.
    if (logLines.size() < 200 && m_file.isOpen()) {
        // A second handle, so that reading from the start leaves the position of the one used for
        // writing alone.
        QFile file(m_filePath);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray all = file.readAll();
            const QByteArray tail = all.right(60'000);
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const QString text = decoder.decode(tail);
            // Text that does not decode as UTF-8 is dropped, and the report keeps the lines from
            // memory.
            if (!decoder.hasError()) {
                QStringList pieces = text.split('\n', Qt::SkipEmptyParts);
                // The last 400 lines replace those from memory: 1000 pieces start at index 600,
                // while 150 start at 0 and are all kept.
                logLines = pieces.mid(std::max<qsizetype>(0, pieces.size() - 400));
            }
        }
    }
    report << QString() << QStringLiteral("Log:");
    report += logLines;
    return report.join('\n');
}

bool LastRunFlag::read()
{
    // The first call fetches the previous run's value and at once stores false for this run.
    // Unless something sets it to true again before the end, the next run reads false. Later calls
    // return the fetched value, not the false just stored. A setting that was never written counts
    // as a clean end.
    std::call_once(m_once, [this] {
        m_value = m_settings.boolValue(QStringLiteral("lastRunEndedCleanly")).value_or(true);
        m_settings.setBool(QStringLiteral("lastRunEndedCleanly"), false);
    });
    return m_value;
}
