#include "HttpServer.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QUrl>

namespace testing_support {

// One accepted connection: its socket, what it has read so far, and whether a request of it is being answered.
class HttpConnection : public QObject {
public:
    explicit HttpConnection(QTcpSocket *s, QObject *parent) : QObject(parent), socket(s) { s->setParent(this); }
    QTcpSocket *socket;
    QByteArray buffer;
    bool busy = false;
};

namespace {

constexpr int maxHeaderBytes = 64 * 1024;

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

// Parses one complete request from the front of `buffer` and removes it; none while it is still incomplete.
// Throws std::runtime_error for a request that cannot be read.
std::optional<HttpRequest> takeRequest(QByteArray &buffer)
{
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0) {
        if (buffer.size() > maxHeaderBytes)
            throw std::runtime_error("header too large");
        return std::nullopt;
    }
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    if (requestLine.size() != 3)
        throw std::runtime_error("bad request line");
    HttpRequest request;
    request.method = QString::fromLatin1(requestLine[0]);
    const QByteArray target = requestLine[1];
    const qsizetype question = target.indexOf('?');
    request.path = QString::fromLatin1(question < 0 ? target : target.left(question));
    request.query = question < 0 ? QString() : QString::fromLatin1(target.mid(question + 1));
    for (const QByteArray &segment : target.left(question < 0 ? target.size() : question).split('/')) {
        if (!segment.isEmpty())
            request.segments.append(QUrl::fromPercentEncoding(segment));
    }
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    bool ok = true;
    const qint64 length = request.headers.value("content-length", "0").toLongLong(&ok);
    if (!ok || length < 0)
        throw std::runtime_error("bad content length");
    if (request.headers.contains("transfer-encoding"))
        throw std::runtime_error("chunked bodies are not supported");
    if (buffer.size() < headerEnd + 4 + length)
        return std::nullopt;
    request.body = buffer.mid(headerEnd + 4, length);
    buffer.remove(0, headerEnd + 4 + length);
    return request;
}

} // namespace

void HttpServer::Reply::send(const HttpResponse &response) const
{
    if (!isConnected())
        return;
    HttpConnection *connection = m_connection;
    QTcpSocket *socket = connection->socket;
    if (response.drop) {
        socket->abort();
        return;
    }
    // 204 and 304 carry no body on the wire, whatever was scripted.
    const bool bodyless = response.status == 204 || response.status == 304;
    const QByteArray body = bodyless ? QByteArray() : response.body;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    bool hasContentType = false;
    for (const auto &[name, value] : response.headers) {
        head += name + ": " + value + "\r\n";
        hasContentType = hasContentType || name.toLower() == "content-type";
    }
    if (!hasContentType && !body.isEmpty())
        head += "Content-Type: application/octet-stream\r\n";
    if (!bodyless)
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    head += "Connection: keep-alive\r\n\r\n";
    socket->write(head + body);
    connection->busy = false;
    // The next request on this connection may already be waiting in the buffer.
    QMetaObject::invokeMethod(connection, [connection] { emit connection->socket->readyRead(); }, Qt::QueuedConnection);
}

bool HttpServer::Reply::isConnected() const
{
    return m_connection && m_connection->socket->state() == QAbstractSocket::ConnectedState;
}

HttpServer::HttpServer(Handler handler, QObject *parent) : QObject(parent), m_handler(std::move(handler))
{
    connect(&m_server, &QTcpServer::newConnection, this, &HttpServer::accept);
}

HttpServer::~HttpServer()
{
    close();
}

bool HttpServer::listen(quint16 port)
{
    if (!m_server.listen(QHostAddress::LocalHost, port))
        return false;
    m_port = m_server.serverPort();
    return true;
}

void HttpServer::close()
{
    m_server.close();
    for (HttpConnection *connection : findChildren<HttpConnection *>(Qt::FindDirectChildrenOnly)) {
        connection->socket->abort();
        connection->deleteLater();
    }
}

void HttpServer::accept()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        auto *connection = new HttpConnection(socket, this);
        connect(socket, &QTcpSocket::readyRead, connection, [this, connection] { readFrom(connection); });
        connect(socket, &QTcpSocket::disconnected, connection, &QObject::deleteLater);
    }
}

void HttpServer::readFrom(HttpConnection *connection)
{
    connection->buffer += connection->socket->readAll();
    if (connection->busy)
        return;
    Reply reply;
    reply.m_connection = connection;
    std::optional<HttpRequest> request;
    try {
        request = takeRequest(connection->buffer);
    } catch (const std::exception &) {
        reply.send(HttpResponse::error(400, QStringLiteral("bad_request")));
        connection->socket->disconnectFromHost();
        return;
    }
    if (!request)
        return;
    connection->busy = true;
    m_handler(*request, reply);
}

} // namespace testing_support
