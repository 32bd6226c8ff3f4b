#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QDeadlineTimer;
class QFileSystemWatcher;

// Keeps the application to one running copy per data folder. The first copy takes a lock file in the data folder
// (a stale lock of a process that died is taken over) before anything opens the store, and then listens on a
// local socket of its own, on a thread of its own; a later copy finds the lock taken, asks the running copy
// through that socket to bring its window to the front, and ends. A data folder that cannot be written gets its
// lock in the runtime folder.
class RunningCopy : public QObject {
    Q_OBJECT
public:
    // The copy's answer to a second launch.
    enum class Claim { first, handedOver, failed };

    explicit RunningCopy(QString dataFolder, QObject *parent = nullptr);
    ~RunningCopy() override;

    // Takes the lock: `first` when this is the only copy (it keeps the lock for its whole life). Otherwise asks the
    // running copy to show its window: `handedOver` when it answered, `failed` when it did not; `reason` then says
    // why in words for the terminal. A copy that holds the lock but does not listen yet (launched at the same
    // instant) is waited for a few seconds at most; one that lets the lock go meanwhile leaves it to this one.
    Claim claim(QString *reason);

    // While this copy holds the lock: runs `raise` on the main thread whenever a later copy asks for the window.
    // The later copy has its answer at once, whatever the main thread is doing; `raise` runs when it next runs its
    // events. False (with `reason`) when the socket cannot be listened on.
    bool listen(std::function<void()> raise, QString *reason);

    // The socket a data folder's running copy listens on (in the runtime folder: socket paths must be short).
    static QString socketPath(const QString &dataFolder);

private:
    class Answering;
    enum class Answer { raised, notListening, failed };
    Answer askRunningCopy(QString *reason) const;
    static void waitForChange(QFileSystemWatcher &watcher, const QDeadlineTimer &deadline);

    QString m_dataFolder;
    std::unique_ptr<QLockFile> m_lock;
    std::function<void()> m_raise;
    std::unique_ptr<Answering> m_answering;
};
