/*
 * Carries a signal from its handler to the Qt event loop over a socket pair. The handler writes
 * the signal's number as one byte to one end, and a notifier on the other end reads it and calls
 * the quit handler as ordinary code.
 */
#include "ui/app/QuitSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// At file scope because a signal handler is given no object to work on.
int g_fds[2] = {-1, -1};

// May interrupt the program at any point, so it is limited to write(), which is async-signal-safe.
void onSignal(int signal)
{
    const auto byte = static_cast<char>(signal);
    [[maybe_unused]] auto written = ::write(g_fds[0], &byte, 1);
}

QString signalName(int signal)
{
    switch (signal) {
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGINT:
        return QStringLiteral("SIGINT");
    case SIGHUP:
        return QStringLiteral("SIGHUP");
    default:
        return QStringLiteral("signal %1").arg(signal);
    }
}
} // namespace

QuitSignals::QuitSignals(QObject *parent) : QObject(parent)
{
    // Comes before sigaction, so the handler has a descriptor to write to; on failure the signals
    // keep their previous handling.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_fds) != 0)
        return;
    m_notifier = new QSocketNotifier(g_fds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        if (::read(g_fds[1], &byte, 1) != 1)
            return;
        if (m_handler)
            m_handler(signalName(byte));
        else
            QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaction(sig, &action, nullptr);
}

void QuitSignals::setHandler(std::function<void(const QString &)> handler)
{
    m_handler = std::move(handler);
}
