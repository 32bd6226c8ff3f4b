#include "ui/update/UpdatePromptModel.h"

#include "platform/desktop/Desktop.h"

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
    // What happens when nothing takes the address is the desktop's affair; the prompt stays either way.
    m_desktop.openUrl(m_downloadURL);
}
