#include "ui/diagnostics/DiagnosticsButtonModel.h"

#include "ui/i18n/Translations.h"
#include "ui/style/CopiedConfirmation.h"

#include <QCoreApplication>

DiagnosticsButtonModel::DiagnosticsButtonModel(QObject *parent) : ReportButtonModel(parent) {}

QString DiagnosticsButtonModel::title() const
{
    return m_copied ? QCoreApplication::translate(ui::textContext, "Copied")
                    : QCoreApplication::translate(ui::textContext, "Copy Diagnostic Log");
}

QString DiagnosticsButtonModel::symbol() const
{
    return m_copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc");
}

void DiagnosticsButtonModel::copyLog()
{
    if (reports())
        copy(this, reports(), lifetime());
}

void DiagnosticsButtonModel::setCopied(bool copied)
{
    if (m_copied == copied)
        return;
    m_copied = copied;
    emit copiedChanged();
}

QCoro::Task<void> DiagnosticsButtonModel::copy(QPointer<DiagnosticsButtonModel> self,
                                               QPointer<DiagnosticReports> reports, core::CancelToken lifetime)
{
    core::Clock &clock = reports->clock();
    const QString report = co_await reports->make();
    // The user asked for the copy: it happens even when the button has gone meanwhile.
    if (!reports)
        co_return;
    reports->copyToClipboard(report);
    if (!self)
        co_return;
    DiagnosticsButtonModel *model = self;
    // Made in a statement of its own: GCC 12 destroys what is made within a co_await expression twice.
    const auto setCopied = [model](bool copied) { model->setCopied(copied); };
    co_await CopiedConfirmation::show(self.data(), setCopied, clock, lifetime);
}
