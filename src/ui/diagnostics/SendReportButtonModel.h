#pragma once

#include "core/Clock.h"
#include "ui/diagnostics/ReportButtonModel.h"

#include <qqmlintegration.h>

#include <QCoro/QCoroTask>

// The send button's rules: a press uploads a fresh report ("Sending…"), a success shows "Sent" for three
// seconds, a failure shows its text under the button until the next press. The button is enabled only while
// idle, so one button never has two uploads in flight.
class SendReportButtonModel : public ReportButtonModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Phase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(QString title READ title NOTIFY phaseChanged)
    Q_PROPERTY(QString symbol READ symbol NOTIFY phaseChanged)
    Q_PROPERTY(bool enabled READ isEnabled NOTIFY phaseChanged)
    Q_PROPERTY(QString failure READ failureText NOTIFY failureChanged)
    Q_PROPERTY(bool hasFailure READ hasFailure NOTIFY failureChanged)

public:
    enum class Phase { idle, sending, sent };
    Q_ENUM(Phase)

    static constexpr core::Duration sentDuration = std::chrono::seconds(3);

    explicit SendReportButtonModel(QObject *parent = nullptr);

    Phase phase() const { return m_phase; }
    QString title() const;
    QString symbol() const;
    bool isEnabled() const { return m_phase == Phase::idle; }
    // The user-facing text of the last failed upload; none once a new one starts.
    const std::optional<QString> &failure() const { return m_failure; }
    QString failureText() const { return m_failure.value_or(QString()); }
    bool hasFailure() const { return m_failure.has_value(); }

    // The button's action. Does nothing without reports or while not idle.
    Q_INVOKABLE void send();

signals:
    void phaseChanged();
    void failureChanged();

private:
    void setPhase(Phase phase);
    void setFailure(const std::optional<QString> &failure);
    static QCoro::Task<void> upload(QPointer<SendReportButtonModel> self, QPointer<DiagnosticReports> reports,
                                    core::CancelToken lifetime);

    Phase m_phase = Phase::idle;
    std::optional<QString> m_failure;
};
