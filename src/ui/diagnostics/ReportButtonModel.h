#pragma once

#include "core/CancelToken.h"
#include "ui/diagnostics/DiagnosticReports.h"

#include <QObject>
#include <QPointer>
#include <qqmlintegration.h>

// What the copy and the send button share: the reports they work with, and a lifetime that ends the label's
// timed wait when the button goes (the work a press started still runs to its end).
class ReportButtonModel : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(DiagnosticReports *reports READ reports WRITE setReports NOTIFY reportsChanged)

public:
    explicit ReportButtonModel(QObject *parent = nullptr) : QObject(parent) {}
    ~ReportButtonModel() override { m_lifetime.cancel(); }

    DiagnosticReports *reports() const { return m_reports; }
    void setReports(DiagnosticReports *reports)
    {
        if (m_reports == reports)
            return;
        m_reports = reports;
        emit reportsChanged();
    }

signals:
    void reportsChanged();

protected:
    const core::CancelToken &lifetime() const { return m_lifetime; }

private:
    QPointer<DiagnosticReports> m_reports;
    core::CancelToken m_lifetime;
};
