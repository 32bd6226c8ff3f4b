#pragma once

// A session bus that accepts the connection and never answers, for a test program of its own: the process's bus
// address points at it before anything in the program opens the bus. libsecret keeps what it learnt of a bus for
// the whole process, so each program holds one test of it.
#include <QCoreApplication>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

namespace {

// Where the silent bus listens; the process is pointed at it before anything in it opens the bus.
const QString busPath = [] {
    const QString path = QDir::tempPath() + QStringLiteral("/orvinta-silent-bus-%1").arg(QCoreApplication::applicationPid());
    qputenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + path).toUtf8());
    return path;
}();

// A bus that takes connections and never says a word.
struct SilentBus {
    SilentBus()
    {
        QLocalServer::removeServer(busPath);
        server.listen(busPath);
        QObject::connect(&server, &QLocalServer::newConnection, [this] {
            while (QLocalSocket *socket = server.nextPendingConnection()) {
                socket->setParent(&server); // kept open, never read
                ++connections;
                QObject::connect(socket, &QLocalSocket::disconnected, [this] { ++closed; });
            }
        });
    }
    ~SilentBus() { server.close(); }
    QLocalServer server;
    int connections = 0;
    // Connections the other end has closed.
    int closed = 0;
};

SilentBus &silentBus()
{
    static SilentBus *bus = new SilentBus();
    return *bus;
}

} // namespace
