/*
 * Runs a program as a child process and talks to it over a local socket, one JSON object per line
 * in each direction. start() has to succeed first: it passes the socket's path through the child's
 * environment, launches the child and retries the connection until something listens there. The
 * calls that find, read, click or type build a command object and hand it to request(), which
 * blocks until a reply line or a timeout and reports a channel failure as an object with "ok"
 * false, so callers check one shape. quit() ends the child, and the destructor calls it for one
 * still running.
 */
#include "AppUnderTest.h"

#include <QJsonDocument>
#include <QTest>

#include <csignal>

namespace testing_support {

namespace {

constexpr int replyTimeoutMs = 10'000;

QJsonObject failure(const QString &message)
{
    return {{QStringLiteral("ok"), false}, {QStringLiteral("error"), message}};
}

} // namespace

AppUnderTest::AppUnderTest(QString program, QProcessEnvironment environment)
    : m_program(std::move(program)), m_environment(std::move(environment))
{
}

AppUnderTest::~AppUnderTest()
{
    if (m_process.state() != QProcess::NotRunning)
        quit();
}

bool AppUnderTest::start(std::chrono::milliseconds limit)
{
    const QString socketPath = m_socketFolder.filePath(QStringLiteral("control"));
    // The path has to be in the environment before the process starts, as a running child no
    // longer sees changes to it.
    m_environment.insert(QStringLiteral("ORVINTA_TEST_CONTROL"), socketPath);
    m_process.setProcessEnvironment(m_environment);
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    // Standard output is discarded, while standard error stays piped for errorOutput().
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.start(m_program, {});
    if (!m_process.waitForStarted())
        return false;
    return waitUntil(
        [&] {
            // A program that has already ended stops the polling at once; the socket check after
            // the wait then turns this into false instead of using up the whole limit.
            if (m_process.state() == QProcess::NotRunning)
                return true;
            m_socket.connectToServer(socketPath);
            // Attempts fail until the program listens, so each gets 100 ms and the next poll
            // connects afresh.
            return m_socket.waitForConnected(100);
        },
        limit)
        && m_socket.state() == QLocalSocket::ConnectedState;
}

int AppUnderTest::quit()
{
    m_socket.abort();
    if (m_process.state() == QProcess::NotRunning)
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    ::kill(static_cast<pid_t>(m_process.processId()), SIGTERM);
    // A program that ignores SIGTERM for 20 seconds is killed and reported as -1, the same as a
    // crash.
    if (!m_process.waitForFinished(20'000)) {
        m_process.kill();
        m_process.waitForFinished();
        return -1;
    }
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

QString AppUnderTest::errorOutput()
{
    // Reading empties the process's buffer, so the bytes are collected and the whole is decoded
    // anew each time; a character split between two reads still comes out right.
    m_stderr += m_process.readAllStandardError();
    return QString::fromLocal8Bit(m_stderr);
}

QJsonObject AppUnderTest::request(const QJsonObject &request)
{
    if (m_socket.state() != QLocalSocket::ConnectedState)
        return failure(QStringLiteral("not connected"));
    // Compact JSON has no raw line breaks (those inside strings are escaped), so the newline marks
    // the end of the request.
    m_socket.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
    if (!m_socket.waitForBytesWritten(replyTimeoutMs))
        return failure(QStringLiteral("request not sent"));
    // The timeout covers each wait for more bytes, not the whole reply: a partial line starts
    // another 10 seconds.
    while (!m_socket.canReadLine()) {
        if (!m_socket.waitForReadyRead(replyTimeoutMs))
            return failure(QStringLiteral("no answer"));
    }
    const QJsonDocument reply = QJsonDocument::fromJson(m_socket.readLine());
    return reply.isObject() ? reply.object() : failure(QStringLiteral("an answer that is no JSON object"));
}

QJsonObject AppUnderTest::find(const QString &object)
{
    return request({{QStringLiteral("command"), QStringLiteral("find")}, {QStringLiteral("object"), object}});
}

QJsonArray AppUnderTest::texts(const QString &object)
{
    return request({{QStringLiteral("command"), QStringLiteral("texts")}, {QStringLiteral("object"), object}})
        .value(QStringLiteral("texts"))
        .toArray();
}

QJsonValue AppUnderTest::read(const QString &object, const QString &property)
{
    const QJsonObject reply = request({{QStringLiteral("command"), QStringLiteral("read")},
                                       {QStringLiteral("object"), object},
                                       {QStringLiteral("property"), property}});
    // A failed read gives a null value, which toString(), toInt() and toBool() turn into empty, 0
    // and false.
    return reply.value(QStringLiteral("ok")).toBool() ? reply.value(QStringLiteral("value")) : QJsonValue();
}

bool AppUnderTest::click(const QString &object)
{
    return request({{QStringLiteral("command"), QStringLiteral("click")}, {QStringLiteral("object"), object}})
        .value(QStringLiteral("ok"))
        .toBool();
}

bool AppUnderTest::key(const QString &sequence)
{
    return request({{QStringLiteral("command"), QStringLiteral("key")}, {QStringLiteral("sequence"), sequence}})
        .value(QStringLiteral("ok"))
        .toBool();
}

bool AppUnderTest::type(const QString &text)
{
    return request({{QStringLiteral("command"), QStringLiteral("type")}, {QStringLiteral("text"), text}})
        .value(QStringLiteral("ok"))
        .toBool();
}

bool AppUnderTest::isShown(const QString &object)
{
    const QJsonObject reply = find(object);
    return reply.value(QStringLiteral("ok")).toBool() && reply.value(QStringLiteral("visible")).toBool();
}

bool AppUnderTest::choose(const QString &menu, const QString &entry)
{
    // The steps short-circuit: the entry is clicked only once it is shown, and the menu counts as
    // closed when the entry is no longer shown.
    return click(menu) && waitUntil([&] { return isShown(entry); }) && click(entry)
        && waitUntil([&] { return !isShown(entry); });
}

QProcessEnvironment AppUnderTest::environmentIn(const QString &home)
{
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
    // LANGUAGE outranks LANG in the choice of interface language, so an inherited value could
    // otherwise bring up another one.
    environment.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
    return environment;
}

bool AppUnderTest::waitUntil(const std::function<bool()> &condition, std::chrono::milliseconds limit)
{
    return QTest::qWaitFor(condition, static_cast<int>(limit.count()));
}

} // namespace testing_support
