#pragma once

#include "core/CancelToken.h"
#include "core/Clock.h"
#include "ui/diagnostics/DiagnosticReports.h"

#include <QObject>
#include <QPointer>
#include <qqmlintegration.h>

#include <QCoro/QCoroTask>

// The copy button's rules: a press copies a fresh report to the clipboard, after which the label reads "Copied"
// with a check mark for two seconds. Every press starts its own two seconds; the first to end turns the label
// back. The button is never disabled.
class DiagnosticsButtonModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(DiagnosticReports *reports READ reports WRITE setReports NOTIFY reportsChanged)
    Q_PROPERTY(bool copied READ copied NOTIFY copiedChanged)
    Q_PROPERTY(QString title READ title NOTIFY copiedChanged)
    Q_PROPERTY(QString symbol READ symbol NOTIFY copiedChanged)

public:
    static constexpr core::Duration copiedDuration = std::chrono::seconds(2);

    explicit DiagnosticsButtonModel(QObject *parent = nullptr);
    // Ends the wait of a copy still showing "Copied"; a copy in progress still reaches the clipboard.
    ~DiagnosticsButtonModel() override;

    DiagnosticReports *reports() const { return m_reports; }
    void setReports(DiagnosticReports *reports);

    bool copied() const { return m_copied; }
    QString title() const;
    QString symbol() const;

    // The button's action. Does nothing without reports.
    Q_INVOKABLE void copyLog();

signals:
    void reportsChanged();
    void copiedChanged();

private:
    void setCopied(bool copied);
    static QCoro::Task<void> copy(QPointer<DiagnosticsButtonModel> self, QPointer<DiagnosticReports> reports,
                                  core::CancelToken lifetime);

    QPointer<DiagnosticReports> m_reports;
    bool m_copied = false;
    core::CancelToken m_lifetime;
};
