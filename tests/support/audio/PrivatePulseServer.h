#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace testing_support {

// A sound server of the test's own, with the devices scripts/services gives the shared one (the speakers "virt",
// the microphone "virtmic" fed through "micsink"), on a socket in a runtime folder of its own, so that a test can
// kill it and start it again without disturbing the other tests of the run. While it exists PULSE_SERVER names
// its socket, for the code under test and for pactl and paplay (PulseAudioControl); the variable is restored when
// it goes away.
class PrivatePulseServer {
public:
    PrivatePulseServer();
    ~PrivatePulseServer();
    PrivatePulseServer(const PrivatePulseServer &) = delete;
    PrivatePulseServer &operator=(const PrivatePulseServer &) = delete;

    // Starts the server (again) on the same socket and waits until it answers, with its defaults set. False when
    // it does not come up; `log()` then says why.
    bool start();
    // Kills the server outright (SIGKILL, as a crash would) and waits for its end.
    void kill();
    // Stops the server where it stands (SIGSTOP: a server that hangs) and lets it go on (SIGCONT).
    void pause();
    void resume();
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    QString log() const;

private:
    bool pactl(const QStringList &arguments);

    QTemporaryDir m_dir;
    QProcess m_process;
    QByteArray m_savedServer;
    bool m_hadServer = false;
};

} // namespace testing_support
