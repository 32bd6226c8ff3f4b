/*
 * Carries out the desktop requests through Qt and the session bus. Revealing a file asks the file
 * manager by D-Bus and opens the containing folder if the bus is absent or the call fails; both
 * ways report through the same callback.
 */
#include "platform/desktop/LinuxDesktop.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>

namespace platform {

void LinuxDesktop::copyText(const QString &text)
{
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

void LinuxDesktop::revealFile(const QString &path, std::function<void(bool shown)> done)
{
    const QFileInfo info(path);
    const QUrl file = QUrl::fromLocalFile(info.absoluteFilePath());
    const QUrl folder = QUrl::fromLocalFile(info.absolutePath());
    // Wraps the callback so that both paths may call it even when the caller gave none.
    const auto tell = [done = std::move(done)](bool shown) {
        if (done)
            done(shown);
    };
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        tell(QDesktopServices::openUrl(folder));
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{file.toString(QUrl::FullyEncoded)} << QString();
    // Asynchronous: a file manager that must first be started may take a while, and the main thread never waits.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    // The watcher has no parent and the lambda does not use this object, so the answer is handled
    // even if the LinuxDesktop is gone. The watcher therefore deletes itself.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, folder, tell] {
        // The folder is opened only when the call failed.
        tell(!watcher->isError() || QDesktopServices::openUrl(folder));
        watcher->deleteLater();
    });
}

bool LinuxDesktop::openUrl(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

} // namespace platform
