/*
 * Passes report text to the desktop's clipboard; the desktop and clock are held by reference, not
 * owned.
 */
#include "ui/diagnostics/DiagnosticReports.h"

#include "platform/desktop/Desktop.h"

DiagnosticReports::DiagnosticReports(platform::Desktop &desktop, core::Clock &clock, QObject *parent)
    : QObject(parent), m_desktop(desktop), m_clock(clock)
{
}

void DiagnosticReports::copyToClipboard(const QString &report)
{
    m_desktop.copyText(report);
}
