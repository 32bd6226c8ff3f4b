/*
 * Holds the offer that the update prompts show and opens its download address, turning a failed
 * attempt into a message that stays until an attempt works. Both methods compare before they
 * store, so views are signalled only when something changed.
 */
#include "ui/update/UpdatePromptModel.h"

#include "engine/log/AppLog.h"
#include "platform/desktop/Desktop.h"
#include "ui/i18n/Translations.h"

#include <QCoreApplication>

UpdatePromptModel::UpdatePromptModel(QString latestVersion, QUrl downloadURL, platform::Desktop &desktop,
                                     QObject *parent)
    : QObject(parent), m_latestVersion(std::move(latestVersion)), m_downloadURL(std::move(downloadURL)),
      m_desktop(desktop)
{
}

void UpdatePromptModel::setUpdate(const QString &latestVersion, const QUrl &downloadURL)
{
    if (latestVersion == m_latestVersion && downloadURL == m_downloadURL)
        return;
    m_latestVersion = latestVersion;
    m_downloadURL = downloadURL;
    emit updateChanged();
}

void UpdatePromptModel::openDownload()
{
    // The prompt stays either way.
    QString failure;
    if (!m_desktop.openUrl(m_downloadURL)) {
        logWarn(QStringLiteral("update"), QStringLiteral("could not open the download address in a browser"));
        failure = QCoreApplication::translate(
            ui::textContext,
            "No web browser could be opened for the download. Set a default web browser, then try again.");
    }
    // A repeated failure with the same text signals nothing. After a success failure is empty, so
    // storing it clears an earlier message.
    if (failure == m_downloadFailure)
        return;
    m_downloadFailure = failure;
    emit downloadFailureChanged();
}
