#pragma once

#include "HttpExchange.h"

#include <QObject>
#include <QPointer>
#include <QTcpServer>

#include <functional>
#include <memory>

namespace testing_support {

class HttpConnection;

// A small HTTP/1.1 server on 127.0.0.1: one request at a time per connection, bodies by Content-Length,
// connections kept alive. Each request goes to the handler with a Reply to answer it now or later.
class HttpServer : public QObject {
    Q_OBJECT
public:
    // Answers one request once; a reply whose connection has gone is ignored.
    class Reply {
    public:
        void send(const HttpResponse &response) const;
        bool isConnected() const;

    private:
        friend class HttpServer;
        QPointer<HttpConnection> m_connection;
    };
    using Handler = std::function<void(const HttpRequest &, Reply)>;

    explicit HttpServer(Handler handler, QObject *parent = nullptr);
    ~HttpServer() override;

    // Listens on 127.0.0.1:`port` (0: any free port). Returns false when the port cannot be taken.
    bool listen(quint16 port);
    // Stops listening and closes every open connection, so new attempts are refused.
    void close();
    bool isListening() const { return m_server.isListening(); }
    // While refusing, the server keeps its port but drops every connection at once, open ones and new ones: a
    // service that cannot be reached, without giving the port up to another program meanwhile.
    void setRefusing(bool refusing);
    quint16 port() const { return m_port; }

    // The bytes of the last padded reply that have left the server, and whether all of them did.
    qint64 paddedBytesWritten() const { return m_paddedWritten; }
    bool paddedReplyCompleted() const { return m_paddedCompleted; }
    void paddedReplyStarted() { m_paddedWritten = 0, m_paddedCompleted = false; }
    void paddedBytesSent(qint64 n) { m_paddedWritten += n; }
    void paddedReplyEnded() { m_paddedCompleted = true; }

    // `body` and `padding` blanks after it, gzip-encoded. The last one made is kept: a padding of a gigabyte takes
    // long to compress on a busy machine, so FakeService::script makes it before any request waits for it (a
    // client's idle time limit would run out meanwhile).
    static QByteArray gzipped(const QByteArray &body, qint64 padding);

private:
    void dropConnections();
    void accept();
    void readFrom(HttpConnection *connection);

    Handler m_handler;
    QTcpServer m_server;
    quint16 m_port = 0;
    bool m_refusing = false;
    qint64 m_paddedWritten = 0;
    bool m_paddedCompleted = false;
};

} // namespace testing_support
