#include "support/display/PrivateDisplay.h"

#include "support/EventLoop.h"

#include <QProcessEnvironment>
#include <QRegularExpression>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace testing_support {

namespace {

constexpr int startLimitMs = 20'000;

// Reads what Xvfb writes to its -displayfd descriptor: the number of the display it took, then a line feed.
QString readDisplayNumber(int fd)
{
    QByteArray number;
    pollfd waiting{fd, POLLIN, 0};
    while (::poll(&waiting, 1, startLimitMs) == 1) {
        char c = 0;
        if (::read(fd, &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    return QString::fromLatin1(number);
}

void stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(10'000)) {
        process.kill();
        process.waitForFinished();
    }
}

} // namespace

PrivateDisplay::PrivateDisplay(QSize size, bool windowManager)
{
    m_ready = startServer(size) && (!windowManager || startWindowManager());
}

PrivateDisplay::~PrivateDisplay()
{
    stop(m_windowManager);
    stop(m_server);
}

bool PrivateDisplay::startServer(QSize size)
{
    // Xvfb takes a free display number itself and says which: no clash with the displays of tests run meanwhile.
    // It never resets: by default it does when its last client leaves, closing the connections still being set
    // up, so the window manager's first connection would fail whenever it met the end of a property read.
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        m_problem = QStringLiteral("no pipe for Xvfb");
        return false;
    }
    const int writeEnd = fds[1];
    m_server.setChildProcessModifier([writeEnd] { ::fcntl(writeEnd, F_SETFD, 0); });
    m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_server.setStandardOutputFile(QProcess::nullDevice());
    m_server.start(QStringLiteral("Xvfb"),
                   {QStringLiteral("-displayfd"), QString::number(writeEnd), QStringLiteral("-screen"),
                    QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(size.width()).arg(size.height()),
                    QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset")});
    const bool started = m_server.waitForStarted();
    ::close(writeEnd);
    const QString number = started ? readDisplayNumber(fds[0]) : QString();
    ::close(fds[0]);
    if (number.isEmpty()) {
        m_problem = QStringLiteral("Xvfb did not start");
        return false;
    }
    m_name = QLatin1Char(':') + number;
    return true;
}

bool PrivateDisplay::startWindowManager()
{
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_name);
    m_windowManager.setProcessEnvironment(environment);
    // openbox says why it cannot start on its standard output: the problem repeats it.
    m_windowManager.setProcessChannelMode(QProcess::MergedChannels);
    m_windowManager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    // The window manager is at work once it has named its check window on the root window.
    const bool managing = m_windowManager.waitForStarted() && runUntil([&] {
        return m_windowManager.state() == QProcess::NotRunning
            || !property(QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")).isEmpty();
    }, std::chrono::milliseconds(startLimitMs)) && m_windowManager.state() == QProcess::Running;
    if (!managing) {
        m_problem = QStringLiteral("openbox did not start on ") + m_name
            + (m_windowManager.state() == QProcess::NotRunning
                   ? QStringLiteral(" (it ended with %1)").arg(m_windowManager.exitCode())
                   : QStringLiteral(" (no check window within the time limit)"))
            + QLatin1Char(' ') + QString::fromLocal8Bit(m_windowManager.readAll()).trimmed();
    }
    return managing;
}

QString PrivateDisplay::run(const QString &program, const QStringList &arguments) const
{
    QProcess client;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_name);
    client.setProcessEnvironment(environment);
    client.start(program, arguments);
    if (!client.waitForFinished(startLimitMs) || client.exitStatus() != QProcess::NormalExit
        || client.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(client.readAllStandardOutput());
}

void PrivateDisplay::click(const QPoint &point) const
{
    run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(point.x()),
                                    QString::number(point.y()), QStringLiteral("click"), QStringLiteral("1")});
}

QList<quint32> PrivateDisplay::property(const QString &window, const QString &name) const
{
    // xprop prints "NAME(TYPE) = 1, 2" for numbers and "NAME(WINDOW): window id # 0x1, 0x2" for windows.
    const QStringList where = window == QLatin1String("-root") ? QStringList{window}
                                                               : QStringList{QStringLiteral("-id"), window};
    const QString printed = run(QStringLiteral("xprop"), where + QStringList{name});
    QList<quint32> values;
    const int separator = printed.indexOf(QRegularExpression(QStringLiteral("[=#]")));
    if (separator < 0)
        return values;
    static const QRegularExpression number(QStringLiteral("0x[0-9a-fA-F]+|\\d+"));
    for (auto match = number.globalMatch(printed.mid(separator + 1)); match.hasNext();)
        values << match.next().captured().toUInt(nullptr, 0);
    return values;
}

} // namespace testing_support
