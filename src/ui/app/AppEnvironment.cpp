#include "ui/app/AppEnvironment.h"

#include "engine/log/AppLog.h"

#include <QQmlEngine>

AppEnvironment::AppEnvironment(Parts parts, QObject *parent) : QObject(parent), m_parts(parts)
{
    // Objects that QML reaches through a property stay C++'s, whatever the garbage collector thinks of them.
    for (QObject *object : {static_cast<QObject *>(session()), static_cast<QObject *>(readiness()),
                            static_cast<QObject *>(account()), static_cast<QObject *>(sync()),
                            static_cast<QObject *>(updates()), static_cast<QObject *>(subtitles()),
                            static_cast<QObject *>(modelContext())})
        QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
}

QCoro::Task<QString> AppEnvironment::diagnosticReport() const
{
    // The stores and the sources outlive the environment's users; the lines are gathered before the log is read,
    // so the report ends with the newest lines.
    const QStringList lines = co_await Diagnostics::environmentLines(m_parts.readiness, m_parts.account,
                                                                     &m_parts.sync, m_parts.diagnostics);
    co_return AppLog::shared().diagnosticsText(lines);
}
