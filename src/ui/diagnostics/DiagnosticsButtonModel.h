#pragma once

#include "core/Clock.h"
#include "ui/diagnostics/ReportButtonModel.h"

#include <qqmlintegration.h>

#include <QCoro/QCoroTask>

// The copy button's rules: a press copies a fresh report to the clipboard, after which the label reads "Copied"
// with a check mark for two seconds. Every press starts its own two seconds; the first to end turns the label
// back. The button is never disabled.
class DiagnosticsButtonModel : public ReportButtonModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool copied READ copied NOTIFY copiedChanged)
    Q_PROPERTY(QString title READ title NOTIFY copiedChanged)
    Q_PROPERTY(QString symbol READ symbol NOTIFY copiedChanged)

public:
    explicit DiagnosticsButtonModel(QObject *parent = nullptr);

    bool copied() const { return m_copied; }
    QString title() const;
    QString symbol() const;

    // The button's action. Does nothing without reports.
    Q_INVOKABLE void copyLog();

signals:
    void copiedChanged();

private:
    void setCopied(bool copied);
    static QCoro::Task<void> copy(QPointer<DiagnosticsButtonModel> self, QPointer<DiagnosticReports> reports,
                                  core::CancelToken lifetime);

    bool m_copied = false;
};
