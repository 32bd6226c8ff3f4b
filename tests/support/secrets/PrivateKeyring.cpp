/*
 * Runs a session bus and a keyring daemon as child processes and drives them through command line
 * tools: dbus-send for the service, secret-tool for items and xdotool for the unlock dialog. The
 * constructor fixes the bus address in the process environment before the bus exists; start() then
 * makes a bus listen there and puts the keyring on it. The tools inherit that variable, so they
 * reach this bus without being told its address. Each wait on a process or a tool is bounded, and
 * its failure comes back as false, nullopt or an `ok` flag.
 */
#include "support/secrets/PrivateKeyring.h"

#include "support/EventLoop.h"

#include <QDir>
#include <QFile>

namespace testing_support {

namespace {

const QString loginCollection = QStringLiteral("/org/freedesktop/secrets/collection/login");

// Runs a small X tool to its end; true when it succeeded.
bool runTool(const QString &program, const QStringList &arguments)
{
    // waitForFinished is also false when the program could not be started, so a tool that is not
    // installed counts as a failure, like a timeout.
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// xdotool commands chain: a windowfocus added after this search acts on the window it found.
// Alone, the search tells by its exit code whether such a window exists.
const QStringList promptWindow = {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                  QStringLiteral("^Unlock ")};

} // namespace

// The flag keeps an unset variable apart from an empty one, which qgetenv alone would not, so that
// the destructor can put back either state.
PrivateKeyring::PrivateKeyring()
    : m_savedAddress(qgetenv("DBUS_SESSION_BUS_ADDRESS")), m_hadAddress(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
{
    for (const char *folder : {"runtime", "home", "data"})
        QDir().mkpath(m_dir.filePath(QString::fromLatin1(folder)));
    // The XDG base directory rules want the runtime folder open to its owner alone.
    QFile::setPermissions(m_dir.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Must be the same path as the --address that start() gives to dbus-daemon.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + m_dir.filePath(QStringLiteral("runtime/bus")).toUtf8());
}

PrivateKeyring::~PrivateKeyring()
{
    // The keyring ends before the bus it is connected to. Each process gets 10 seconds to leave
    // after terminate and is killed after that, so that neither is still running when its QProcess
    // member and the temporary folder are destroyed.
    for (QProcess *process : {&m_keyring, &m_bus}) {
        if (process->state() != QProcess::NotRunning) {
            process->terminate();
            if (!process->waitForFinished(10000)) {
                process->kill();
                process->waitForFinished(10000);
            }
        }
    }
    // The prompter leaves with its bus; a prompt still on the screen would pass for the next test's.
    runUntil([] { return !isPromptShown(); }, std::chrono::seconds(10));
    if (m_hadAddress)
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_savedAddress);
    else
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}

QString PrivateKeyring::log() const
{
    // The keyring's output comes first, then the bus's; a log that was not created yet is skipped,
    // so this can be called after a start that failed early.
    QString text;
    for (const char *name : {"keyring.log", "bus.log"}) {
        QFile file(m_dir.filePath(QString::fromLatin1(name)));
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(file.readAll());
    }
    return text;
}

QString PrivateKeyring::call(const QStringList &arguments, bool *ok)
{
    QProcess process;
    process.start(QStringLiteral("dbus-send"), QStringList{QStringLiteral("--session"), QStringLiteral("--print-reply")} + arguments);
    const bool done = process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    // The output is returned either way; a caller that must tell a failed call from an unexpected
    // reply passes `ok`.
    if (ok)
        *ok = done;
    return QString::fromUtf8(process.readAllStandardOutput());
}

bool PrivateKeyring::start()
{
    // An earlier test's prompt, whose bus has just ended, is on its way out.
    runUntil([] { return !isPromptShown(); }, std::chrono::seconds(10));
    if (!m_display.hold())
        return false;
    // The bus hands its environment (the display among it) to the prompter it starts.
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), m_dir.filePath(QStringLiteral("home")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.filePath(QStringLiteral("runtime")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("data")));
    // Without it programs fall back to .config under HOME, which is the temporary home here, so
    // the user's own settings stay out of the test.
    environment.remove(QStringLiteral("XDG_CONFIG_HOME"));
    m_bus.setProcessEnvironment(environment);
    // What the prompter it starts says goes there too.
    m_bus.setProcessChannelMode(QProcess::MergedChannels);
    m_bus.setStandardOutputFile(m_dir.filePath(QStringLiteral("bus.log")));
    m_bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                                                QStringLiteral("--address=unix:path=") + m_dir.filePath(QStringLiteral("runtime/bus"))});
    if (!m_bus.waitForStarted(10000))
        return false;
    // The bus itself answers this question, so it serves twice: at first any successful reply
    // shows that the bus takes calls, later a reply of true shows that the keyring has claimed its
    // name.
    const QStringList nameOwner = {QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                   QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
                                   QStringLiteral("string:org.freedesktop.secrets")};
    // A started process may not listen on its socket yet, so the call is repeated until it
    // succeeds. A bus that has exited ends the wait early and leaves this false.
    bool answers = false;
    // Bounded: waits for other processes to come up, not for time to pass.
    runUntil([&] { call(nameOwner, &answers); return answers || m_bus.state() == QProcess::NotRunning; }, std::chrono::seconds(10));
    if (!answers)
        return false;

    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(qgetenv("DBUS_SESSION_BUS_ADDRESS")));
    m_keyring.setProcessEnvironment(environment);
    m_keyring.setProcessChannelMode(QProcess::MergedChannels);
    m_keyring.setStandardOutputFile(m_dir.filePath(QStringLiteral("keyring.log")));
    m_keyring.start(QStringLiteral("gnome-keyring-daemon"),
                    {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    if (!m_keyring.waitForStarted(10000))
        return false;
    // With --unlock the daemon reads the password from its standard input up to the end, so the
    // channel has to be closed before it goes on. No newline is added, as it would become part of
    // the password.
    m_keyring.write(password);
    m_keyring.closeWriteChannel();
    runUntil([&] { return !isRunning() || call(nameOwner).contains(QStringLiteral("boolean true")); }, std::chrono::seconds(10));
    // Asked once more because the wait above also ends when the daemon exits or the time runs out.
    return isRunning() && call(nameOwner).contains(QStringLiteral("boolean true"));
}

bool PrivateKeyring::store(const QStringList &attributes, const QByteArray &secret)
{
    QProcess process;
    process.start(QStringLiteral("secret-tool"), QStringList{QStringLiteral("store"), QStringLiteral("--label=test item")} + attributes);
    // secret-tool takes the secret from standard input, which keeps it off the command line;
    // closing the channel marks its end.
    process.write(secret);
    process.closeWriteChannel();
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

std::optional<QByteArray> PrivateKeyring::lookup(const QStringList &attributes)
{
    QProcess process;
    process.start(QStringLiteral("secret-tool"), QStringList{QStringLiteral("lookup")} + attributes);
    // A failed run gives nullopt, while an item whose secret is empty gives an empty array. A
    // prompt that nobody answers can hold secret-tool past the 10 seconds, which also ends as
    // nullopt.
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput();
}

bool PrivateKeyring::lock()
{
    bool ok = false;
    call({QStringLiteral("--dest=org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
          QStringLiteral("org.freedesktop.Secret.Service.Lock"), QStringLiteral("array:objpath:") + loginCollection},
         &ok);
    // The Lock call can succeed without the collection being locked, so its Locked property is
    // read back.
    return ok && isLocked();
}

bool PrivateKeyring::isLocked()
{
    // A call that fails prints no such reply, so false means either unlocked or no answer; lock()
    // therefore checks both.
    return call({QStringLiteral("--dest=org.freedesktop.secrets"), loginCollection,
                 QStringLiteral("org.freedesktop.DBus.Properties.Get"), QStringLiteral("string:org.freedesktop.Secret.Collection"),
                 QStringLiteral("string:Locked")})
        .contains(QStringLiteral("boolean true"));
}

bool PrivateKeyring::isPromptShown()
{
    return runTool(QStringLiteral("xdotool"), promptWindow);
}

// The steps run in order and stop at the first that fails. --sync waits until the window has the
// focus, so that no key is typed before the dialog can receive it; 30 is the pause in milliseconds
// between keys.
bool PrivateKeyring::answerPrompt()
{
    // The prompt takes the keyboard for itself: the keys reach its password field.
    return runTool(QStringLiteral("xdotool"), promptWindow + QStringList{QStringLiteral("windowfocus"), QStringLiteral("--sync")})
        && runTool(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"),
                                               QString::fromLatin1(password)})
        && runTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")}) && promptHasGone();
}

bool PrivateKeyring::dismissPrompt()
{
    // Focus comes first here too, or Escape would go to whichever window has the keyboard.
    return runTool(QStringLiteral("xdotool"), promptWindow + QStringList{QStringLiteral("windowfocus"), QStringLiteral("--sync")})
        && runTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")}) && promptHasGone();
}

bool PrivateKeyring::promptHasGone()
{
    // A closing prompt would pass for the next one.
    return runUntil([] { return !isPromptShown(); });
}

} // namespace testing_support
