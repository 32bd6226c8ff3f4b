#pragma once

#include <QObject>
#include <QString>
#include <qqmlintegration.h>

#include <QCoro/QCoroTask>

namespace core {
class Clock;
}
namespace platform {
class Desktop;
}

// What the diagnostics buttons work with: the diagnostic report (the environment lines followed by the log),
// the clipboard it is copied to, the upload to the service, and the clock their labels count on. The application
// makes one over its stores; every copy and send button of every screen uses that one.
class DiagnosticReports : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")

public:
    DiagnosticReports(platform::Desktop &desktop, core::Clock &clock, QObject *parent = nullptr);

    // Gathers the environment lines now and returns the whole report. Never fails.
    virtual QCoro::Task<QString> make() = 0;
    // Uploads a report. Throws the failure, whose localized description is the text for the user.
    virtual QCoro::Task<void> send(QString report) = 0;

    // Replaces whatever the clipboard held with the report as plain text.
    void copyToClipboard(const QString &report);

    core::Clock &clock() const { return m_clock; }

private:
    platform::Desktop &m_desktop;
    core::Clock &m_clock;
};
