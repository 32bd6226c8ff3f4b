#include "app/instance/RunningCopy.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSemaphore>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

namespace {

const QByteArray raiseRequest = "raise\n";
const QByteArray raisedReply = "raised\n";
constexpr int answerLimitMs = 5000;
// How long a later launch waits for a copy that holds the lock to listen (it may have taken the lock a moment ago).
constexpr int listenLimitMs = 5000;

QString runtimeFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return folder.isEmpty() ? QDir::tempPath() : folder;
}

// The same folder gives the same key however it is reached (through a symbolic link, with "..", relative).
QString folderKey(const QString &dataFolder)
{
    QString path = QFileInfo(dataFolder).canonicalFilePath();
    if (path.isEmpty())
        path = QDir(dataFolder).absolutePath();
    const QByteArray canonical = path.toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(canonical, QCryptographicHash::Sha256).toHex().left(16));
}

QString describe(QLockFile::LockError error)
{
    switch (error) {
    case QLockFile::PermissionError:
        return QStringLiteral("no permission to create the lock file");
    case QLockFile::LockFailedError:
        return QStringLiteral("the lock is held by another process");
    default:
        return QStringLiteral("the lock file could not be created");
    }
}

} // namespace

// Answers later launches on a thread of its own, so that a copy whose main thread is busy (making its first window
// on a loaded machine, say) still takes their hand-over at once; the window is brought to the front on the main
// thread, as soon as it runs its events.
class RunningCopy::Answering : public QThread {
public:
    Answering(QString path, RunningCopy &copy) : m_path(std::move(path)), m_copy(copy)
    {
        setObjectName(QStringLiteral("running-copy"));
    }

    // Begins to listen on the socket; false (with why) when it cannot.
    bool listen(QString *failure)
    {
        start();
        m_ready.acquire();
        if (!m_listens && failure)
            *failure = m_failure;
        return m_listens;
    }

protected:
    void run() override
    {
        QLocalServer server;
        server.setSocketOptions(QLocalServer::UserAccessOption);
        m_listens = server.listen(m_path);
        if (!m_listens) {
            m_failure = server.errorString();
            m_ready.release();
            return;
        }
        connect(&server, &QLocalServer::newConnection, &server, [this, &server] {
            while (QLocalSocket *socket = server.nextPendingConnection()) {
                connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
                    if (!socket->canReadLine())
                        return;
                    if (socket->readLine() == raiseRequest) {
                        QMetaObject::invokeMethod(
                            &m_copy,
                            [copy = &m_copy] {
                                if (copy->m_raise)
                                    copy->m_raise();
                            },
                            Qt::QueuedConnection);
                        socket->write(raisedReply);
                    }
                    socket->disconnectFromServer();
                });
            }
        });
        m_ready.release();
        exec();
    }

private:
    const QString m_path;
    RunningCopy &m_copy;
    QSemaphore m_ready;
    bool m_listens = false;
    QString m_failure;
};

RunningCopy::RunningCopy(QString dataFolder, QObject *parent) : QObject(parent), m_dataFolder(std::move(dataFolder)) {}

RunningCopy::~RunningCopy()
{
    if (m_answering) {
        m_answering->quit();
        m_answering->wait();
    }
}

QString RunningCopy::socketPath(const QString &dataFolder)
{
    return runtimeFolder() + QStringLiteral("/orvinta-") + folderKey(dataFolder) + QStringLiteral(".socket");
}

RunningCopy::Claim RunningCopy::claim(QString *reason)
{
    QDir().mkpath(m_dataFolder);
    const QStringList places{m_dataFolder + QStringLiteral("/orvinta.lock"),
                             runtimeFolder() + QStringLiteral("/orvinta-") + folderKey(m_dataFolder) + QStringLiteral(".lock")};
    // A copy that took the lock a moment ago listens a moment later; one that ends lets the lock go. Either shows
    // as a change in the folder of its socket or of its lock, which is watched before each attempt.
    QFileSystemWatcher watcher;
    watcher.addPaths({runtimeFolder(), m_dataFolder});
    const QDeadlineTimer deadline(listenLimitMs);
    for (;;) {
        QString failure;
        bool lockTaken = false;
        for (const QString &place : places) {
            auto lock = std::make_unique<QLockFile>(place);
            // Only a lock whose process is gone is stale, however old it is.
            lock->setStaleLockTime(0);
            if (lock->tryLock(0)) {
                m_lock = std::move(lock);
                return Claim::first;
            }
            if (lock->error() == QLockFile::LockFailedError) {
                lockTaken = true;
                break;
            }
            // The data folder cannot be written (read-only): the runtime folder holds the lock instead.
            failure = describe(lock->error()) + QStringLiteral(" at ") + place;
        }
        if (!lockTaken) {
            if (reason)
                *reason = failure;
            return Claim::failed;
        }
        switch (askRunningCopy(reason)) {
        case Answer::raised:
            return Claim::handedOver;
        case Answer::failed:
            return Claim::failed;
        case Answer::notListening:
            if (deadline.hasExpired())
                return Claim::failed;
            waitForChange(watcher, deadline);
            break;
        }
    }
}

void RunningCopy::waitForChange(QFileSystemWatcher &watcher, const QDeadlineTimer &deadline)
{
    QEventLoop loop;
    connect(&watcher, &QFileSystemWatcher::directoryChanged, &loop, &QEventLoop::quit);
    QTimer::singleShot(std::max<qint64>(0, deadline.remainingTime()), &loop, &QEventLoop::quit);
    // This copy has no window yet and shows none: nothing else waits on its event loop.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

RunningCopy::Answer RunningCopy::askRunningCopy(QString *reason) const
{
    QLocalSocket socket;
    socket.connectToServer(socketPath(m_dataFolder));
    if (!socket.waitForConnected(answerLimitMs)) {
        if (reason)
            *reason = QStringLiteral("another copy is running on %1 but does not answer (%2)")
                          .arg(m_dataFolder, socket.errorString());
        // No socket yet, or one left by a copy that died: the copy holding the lock has not begun to listen.
        const bool notYet = socket.error() == QLocalSocket::ServerNotFoundError
            || socket.error() == QLocalSocket::ConnectionRefusedError;
        return notYet ? Answer::notListening : Answer::failed;
    }
    socket.write(raiseRequest);
    socket.waitForBytesWritten(answerLimitMs);
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(answerLimitMs)) {
            if (reason)
                *reason = QStringLiteral("another copy is running on %1 but did not show its window (%2)")
                              .arg(m_dataFolder, socket.errorString());
            return Answer::failed;
        }
    }
    return socket.readLine() == raisedReply ? Answer::raised : Answer::failed;
}

bool RunningCopy::listen(std::function<void()> raise, QString *reason)
{
    if (!m_lock || m_answering)
        return false;
    m_raise = std::move(raise);
    const QString path = socketPath(m_dataFolder);
    // A socket file left by a copy that died: we hold the lock, so nobody listens on it.
    QLocalServer::removeServer(path);
    auto answering = std::make_unique<Answering>(path, *this);
    if (!answering->listen(reason)) {
        answering->wait();
        return false;
    }
    m_answering = std::move(answering);
    return true;
}
