#include "ui/app/AppEnvironment.h"

#include "ui/translate/AppTranslateScreenHost.h"

#include <QQmlEngine>

AppEnvironment::AppEnvironment(Parts parts, QObject *parent)
    : QObject(parent), m_parts(parts),
      m_reports(std::make_unique<StoreDiagnosticReports>(StoreDiagnosticReports::Parts{
          parts.readiness, parts.account, parts.sync, parts.diagnostics, parts.desktop, parts.clock}))
{
    // Objects that QML reaches through a property stay C++'s, whatever the garbage collector thinks of them.
    for (QObject *object : {static_cast<QObject *>(session()), static_cast<QObject *>(readiness()),
                            static_cast<QObject *>(account()), static_cast<QObject *>(sync()),
                            static_cast<QObject *>(updates()), static_cast<QObject *>(subtitles()),
                            static_cast<QObject *>(modelContext()),
                            static_cast<QObject *>(reports())})
        QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
}

HistoryModel *AppEnvironment::makeHistory(QObject *owner) const
{
    // Parented to its sheet, so the sheet's removal ends it; QML never collects an object that has a parent.
    return new HistoryModel({m_parts.modelContext, m_parts.account, m_parts.sync, m_parts.desktop, m_parts.clock}, owner);
}

TranslateViewModel *AppEnvironment::makeTranslateScreen(QObject *owner) const
{
    // The host is kept by the screen and by the tasks it starts, which may outlive it.
    auto host = std::make_shared<AppTranslateScreenHost>(
        AppTranslateScreenHost::Parts{m_parts.session, m_parts.readiness, m_parts.sync, m_parts.subtitles});
    auto *screen = new TranslateViewModel({m_parts.session, m_parts.readiness, std::move(host), &m_parts.modelContext},
                                          {m_parts.settings, &m_parts.clock, QLocale()}, owner);
    screen->appear();
    return screen;
}
