#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <qqmlintegration.h>

namespace platform {
class Desktop;
}

// What both update prompts share: the offered version, its download address, and opening that address in the
// browser. Opening changes nothing else; the prompt stays until the root view takes it away.
class UpdatePromptModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the root view")
    Q_PROPERTY(QString latestVersion READ latestVersion NOTIFY updateChanged)
    Q_PROPERTY(QUrl downloadURL READ downloadURL NOTIFY updateChanged)
    Q_PROPERTY(QString downloadFailure READ downloadFailure NOTIFY downloadFailureChanged)
public:
    UpdatePromptModel(QString latestVersion, QUrl downloadURL, platform::Desktop &desktop, QObject *parent = nullptr);

    const QString &latestVersion() const { return m_latestVersion; }
    const QUrl &downloadURL() const { return m_downloadURL; }
    void setUpdate(const QString &latestVersion, const QUrl &downloadURL);

    // Opens the download address in the user's browser; where nothing on the desktop takes it, the prompt says
    // so through downloadFailure until a later attempt works.
    Q_INVOKABLE void openDownload();
    const QString &downloadFailure() const { return m_downloadFailure; }

signals:
    void updateChanged();
    void downloadFailureChanged();

private:
    QString m_latestVersion;
    QUrl m_downloadURL;
    platform::Desktop &m_desktop;
    QString m_downloadFailure;
};
