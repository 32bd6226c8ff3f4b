/*
 * Runs a pulseaudio process of its own inside a temporary folder, with PULSE_SERVER pointing
 * clients at its socket. The constructor prepares the folders and the variable; start() writes the
 * server's script, launches it and polls with pactl until it answers. kill() ends the process but
 * leaves the folder and the variable alone, so a later start() comes up on the same socket path.
 * Whether the server runs is read from the QProcess, which is why it must stay a direct child.
 */
#include "support/audio/PrivatePulseServer.h"

#include "support/EventLoop.h"

#include <QDir>
#include <QFile>

#include <csignal>

namespace testing_support {

// qgetenv gives an empty array both for an unset variable and for one set to nothing; the separate
// flag lets the destructor tell the two apart.
PrivatePulseServer::PrivatePulseServer()
    : m_savedServer(qgetenv("PULSE_SERVER")), m_hadServer(qEnvironmentVariableIsSet("PULSE_SERVER"))
{
    const QString runtime = m_dir.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    // mkpath leaves the mode to the umask, while an XDG runtime folder has to be accessible to its
    // owner alone.
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QDir().mkpath(m_dir.filePath(QStringLiteral("home")));
    qputenv("PULSE_SERVER", "unix:" + m_dir.filePath(QStringLiteral("runtime/native")).toUtf8());
}

PrivatePulseServer::~PrivatePulseServer()
{
    // The server must end before m_dir, destroyed after this body, removes the folder that holds
    // its socket and log.
    kill();
    if (m_hadServer)
        qputenv("PULSE_SERVER", m_savedServer);
    else
        qunsetenv("PULSE_SERVER");
}

QString PrivatePulseServer::log() const
{
    QFile file(m_dir.filePath(QStringLiteral("pulseaudio.log")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool PrivatePulseServer::pactl(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("pactl"), arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool PrivatePulseServer::start()
{
    if (isRunning())
        return true;
    // The devices of scripts/services, and its defaults set before the socket opens: no client ever sees the
    // server with other defaults.
    const QString script = m_dir.filePath(QStringLiteral("server.pa"));
    QFile file(script);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write("load-module module-null-sink sink_name=virt sink_properties=device.description=Speakers\n"
               "load-module module-null-sink sink_name=micsink sink_properties=device.description=MicFeed\n"
               "load-module module-remap-source master=micsink.monitor source_name=virtmic "
               "source_properties=device.description=Microphone\n"
               "load-module module-always-sink\n"
               "set-default-sink virt\n"
               "set-default-source virtmic\n");
    // The constructor put this same path in PULSE_SERVER, so the two must change together.
    file.write("load-module module-native-protocol-unix auth-anonymous=1 socket=" +
               m_dir.filePath(QStringLiteral("runtime/native")).toUtf8() + "\n");
    // Closing flushes the script to disk before the server reads it.
    file.close();

    // Its own runtime folder and home, and no session bus (where the shared server holds the server's name), so
    // that it shares nothing with the shared server.
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.filePath(QStringLiteral("runtime")));
    environment.insert(QStringLiteral("HOME"), m_dir.filePath(QStringLiteral("home")));
    environment.remove(QStringLiteral("XDG_CONFIG_HOME"));
    environment.remove(QStringLiteral("PULSE_SERVER"));
    m_process.setProcessEnvironment(environment);
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.setStandardErrorFile(QProcess::nullDevice());
    // With -n only the script given by -F is loaded, not the system's default one. --daemonize=no
    // keeps the server as m_process itself, so its state and process id stay meaningful, and the
    // idle time of -1 keeps it up without clients.
    m_process.start(QStringLiteral("pulseaudio"),
                    {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                     QStringLiteral("--disallow-exit"), QStringLiteral("--use-pid-file=no"),
                     QStringLiteral("--disable-shm=yes"),
                     QStringLiteral("--log-target=file:") + m_dir.filePath(QStringLiteral("pulseaudio.log")),
                     QStringLiteral("-F"), script});
    if (!m_process.waitForStarted(10000))
        return false;
    // Bounded: a wait for another process to come up, not for time to pass.
    runUntil([&] { return !isRunning() || pactl({QStringLiteral("info")}); }, std::chrono::seconds(10));
    // The wait also ends when the process dies or time runs out, so the outcome is checked afresh.
    return isRunning() && pactl({QStringLiteral("info")});
}

void PrivatePulseServer::pause()
{
    // Without a process processId() is 0, and signalling pid 0 would stop the test's whole process
    // group. A stopped server still counts as running, so resume() passes the same check.
    if (isRunning())
        ::kill(pid_t(m_process.processId()), SIGSTOP);
}

void PrivatePulseServer::resume()
{
    if (isRunning())
        ::kill(pid_t(m_process.processId()), SIGCONT);
}

void PrivatePulseServer::kill()
{
    if (!isRunning())
        return;
    // SIGKILL also ends a server that pause() has stopped.
    m_process.kill();
    // Waiting brings the state to NotRunning; otherwise a following start() would take the old
    // process for a live server and return early.
    m_process.waitForFinished(10000);
}

} // namespace testing_support
