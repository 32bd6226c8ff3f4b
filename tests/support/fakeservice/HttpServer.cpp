/*
 * Accepts connections, cuts requests out of the bytes each one delivers, passes them to the
 * handler and writes the replies. Bytes collect in the connection's buffer until takeRequest finds
 * a whole request; `busy` then blocks the next one until Reply::send, or pumpPadding for a padded
 * reply, has finished. Both then emit readyRead through the event loop, so that a request already
 * buffered is read without new data from the client. Everything hangs on the sockets' signals, so
 * a running event loop is needed.
 */
#include "HttpServer.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QUrl>

#include <zlib.h>

namespace testing_support {

// One accepted connection: its socket, what it has read so far, and whether a request of it is being answered.
class HttpConnection : public QObject {
public:
    // Taking the socket over from the QTcpServer ties its life to the connection: deleting the
    // connection deletes the socket.
    HttpConnection(QTcpSocket *s, HttpServer *owner) : QObject(owner), socket(s), server(owner) { s->setParent(this); }
    QTcpSocket *socket;
    HttpServer *server;
    QByteArray buffer;
    // Set before the handler runs and cleared once the reply is written. While a reply is held it
    // stays set, and further requests wait in `buffer`.
    bool busy = false;
    // The padding still to be written (blanks of a body, letters of a head field), what follows it, and whether
    // the connection closes after that.
    qint64 paddingLeft = 0;
    char paddingByte = ' ';
    QByteArray afterPadding;
    bool closeAfterPadding = false;
    // The bytesWritten connection that drives pumpPadding, kept so that it can be cut when the
    // padded reply ends; later replies on the same socket must not reach it.
    QMetaObject::Connection pump;
};

namespace {

// Applies while the blank line that ends the header has not arrived.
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

// `body` and `padding` blanks after it, gzip-encoded. The blanks are fed in pieces, so a padding of gigabytes
// needs no more memory than its compressed form.
QByteArray compressed(const QByteArray &body, qint64 padding)
{
    z_stream stream{};
    // Adding 16 to the window bits of 15 makes zlib write a gzip header and trailer instead of its
    // own format.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    QByteArray out;
    char buffer[64 * 1024];
    const auto feed = [&](const char *data, qsizetype size, int flush) {
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
        stream.avail_in = uInt(size);
        // A full output buffer means deflate may have more to give, so it is called again until
        // room is left over.
        do {
            stream.next_out = reinterpret_cast<Bytef *>(buffer);
            stream.avail_out = sizeof buffer;
            deflate(&stream, flush);
            out.append(buffer, qsizetype(sizeof buffer - stream.avail_out));
        } while (stream.avail_out == 0);
    };
    feed(body.constData(), body.size(), Z_NO_FLUSH);
    const QByteArray blanks(1024 * 1024, ' ');
    for (qint64 left = padding; left > 0; left -= blanks.size())
        feed(blanks.constData(), qsizetype(std::min<qint64>(left, blanks.size())), Z_NO_FLUSH);
    // Writes out what deflate still holds and the gzip trailer, whose 8 bytes the corruptTail form
    // cuts off.
    feed(nullptr, 0, Z_FINISH);
    deflateEnd(&stream);
    return out;
}

// `body` in chunks of a few bytes; only its first `limit` bytes (all when negative), with no last chunk then.
QByteArray chunkedBody(const QByteArray &body, qint64 limit)
{
    constexpr qsizetype chunk = 16;
    QByteArray out;
    for (qsizetype at = 0; at < body.size(); at += chunk) {
        const QByteArray piece = body.mid(at, chunk);
        out += QByteArray::number(piece.size(), 16) + "\r\n";
        // With a 40-byte body and a limit of 20, the first chunk of 16 goes out whole; the second
        // announces 16 bytes (hex 10) but carries only 4.
        if (limit >= 0 && at + piece.size() > limit)
            return out + piece.left(limit - at);
        out += piece + "\r\n";
    }
    return limit >= 0 ? out : out + "0\r\n\r\n";
}

// Writes the next padding while the socket's own buffer is nearly empty, then what follows it; ends the reply
// once all of it is out.
void pumpPadding(HttpConnection *connection)
{
    constexpr qint64 chunk = 64 * 1024;
    const QByteArray fill(chunk, connection->paddingByte);
    QTcpSocket *socket = connection->socket;
    // Queues at most 64 KB at a time and stops once 256 KB wait in the socket, so memory stays
    // bounded however large the padding is. Each bytesWritten signal brings control back here to
    // top it up.
    while (connection->paddingLeft > 0 && socket->bytesToWrite() < 4 * chunk) {
        const qint64 n = std::min(chunk, connection->paddingLeft);
        socket->write(fill.constData(), n);
        connection->paddingLeft -= n;
    }
    if (connection->paddingLeft == 0 && !connection->afterPadding.isEmpty()) {
        socket->write(connection->afterPadding);
        connection->afterPadding.clear();
    }
    // The reply counts as ended only when the socket's buffer is empty as well; until then a later
    // bytesWritten signal calls again.
    if (connection->paddingLeft > 0 || socket->bytesToWrite() > 0)
        return;
    QObject::disconnect(connection->pump);
    connection->server->paddedReplyEnded();
    if (connection->closeAfterPadding) {
        socket->disconnectFromHost();
        return;
    }
    connection->busy = false;
    // Queued, so that the next request is not handled inside this call. With `connection` as the
    // context, the call is dropped if the connection is deleted first.
    QMetaObject::invokeMethod(connection, [connection] { emit connection->socket->readyRead(); }, Qt::QueuedConnection);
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
    // Splitting comes before decoding, so an encoded slash stays inside its segment: /a%2Fb gives
    // the one segment "a/b". Empty segments are skipped, so /a//b/ gives "a" and "b".
    for (const QByteArray &segment : target.left(question < 0 ? target.size() : question).split('/')) {
        if (!segment.isEmpty())
            request.segments.append(QUrl::fromPercentEncoding(segment));
    }
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        // A repeated header keeps its last value, and a line without a name before the colon is
        // skipped.
        if (colon > 0)
            request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    bool ok = true;
    const qint64 length = request.headers.value("content-length", "0").toLongLong(&ok);
    if (!ok || length < 0)
        throw std::runtime_error("bad content length");
    if (request.headers.contains("transfer-encoding"))
        throw std::runtime_error("chunked bodies are not supported");
    // Nothing has been removed yet, so the same header is simply parsed again when more arrives.
    // With the header end at 100 and a length of 20, 124 bytes are needed; any beyond them stay
    // for the next request.
    if (buffer.size() < headerEnd + 4 + length)
        return std::nullopt;
    request.body = buffer.mid(headerEnd + 4, length);
    buffer.remove(0, headerEnd + 4 + length);
    return request;
}

} // namespace

QByteArray HttpServer::gzipped(const QByteArray &body, qint64 padding)
{
    // One result for the whole process, keyed by body and padding. The start value -1 makes the
    // first call with a real padding compress.
    static QByteArray lastBody;
    static qint64 lastPadding = -1;
    static QByteArray last;
    if (padding != lastPadding || body != lastBody) {
        last = compressed(body, padding);
        lastBody = body;
        lastPadding = padding;
    }
    return last;
}

void HttpServer::Reply::send(const HttpResponse &response) const
{
    // A held or delayed reply may outlive its connection.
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
    QByteArray body = bodyless ? QByteArray() : response.body;
    qint64 padding = bodyless ? 0 : response.padding;
    if (response.gzip && !bodyless) {
        body = gzipped(body, padding);
        // The blanks are already inside the compressed body, so Content-Length must count that
        // body alone.
        padding = 0;
        if (response.corruptTail)
            body = body.chopped(8) + "corrupt tail";
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    // A padded head field goes first: the rest of the head and the body follow its padding.
    const QByteArray headStart = head + (response.headPadding > 0 ? "X-Padding: " : "");
    // The status line and "X-Padding: " now stand in headStart; this line break ends the padded
    // field once its letters are out.
    if (response.headPadding > 0)
        head = "\r\n";
    bool hasContentType = false;
    for (const auto &[name, value] : response.headers) {
        head += name + ": " + value + "\r\n";
        hasContentType = hasContentType || name.toLower() == "content-type";
    }
    if (!hasContentType && !body.isEmpty())
        head += "Content-Type: application/octet-stream\r\n";
    if (response.gzip && !bodyless)
        head += "Content-Encoding: gzip\r\n";
    if (!bodyless && response.chunked) {
        head += "Transfer-Encoding: chunked\r\n";
        body = chunkedBody(body, response.truncateAfter);
    } else if (!bodyless && !response.closeDelimited) {
        // The padding is announced in full though it is written later: a 2-byte body with 98
        // blanks gives 100.
        head += "Content-Length: " + QByteArray::number(body.size() + padding) + "\r\n";
    }
    head += response.closeDelimited ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
    if (response.headPadding > 0 || padding > 0) {
        const bool inHead = response.headPadding > 0;
        socket->write(inHead ? headStart : head + body);
        connection->server->paddedReplyStarted();
        connection->paddingLeft = inHead ? response.headPadding : padding;
        connection->paddingByte = inHead ? 'a' : ' ';
        connection->afterPadding = inHead ? head + body : QByteArray();
        connection->closeAfterPadding = response.closeDelimited;
        connection->pump = QObject::connect(socket, &QTcpSocket::bytesWritten, connection, [connection](qint64 n) {
            connection->server->paddedBytesSent(n);
            pumpPadding(connection);
        });
        // Fills the socket for the first time; `busy` stays set until the pump has finished.
        pumpPadding(connection);
        return;
    }
    socket->write(head + body);
    // Here the close itself marks the end, or the break, of the body. disconnectFromHost still
    // sends what is queued, unlike abort.
    if (response.closeDelimited || (response.chunked && response.truncateAfter >= 0)) {
        socket->disconnectFromHost();
        return;
    }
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
    // Kept apart from m_server so that port() still answers after close().
    m_port = m_server.serverPort();
    return true;
}

void HttpServer::setRefusing(bool refusing)
{
    m_refusing = refusing;
    if (refusing)
        dropConnections();
}

void HttpServer::close()
{
    m_server.close();
    dropConnections();
}

void HttpServer::dropConnections()
{
    // Relies on connections being the server's only direct children. Deletion is deferred because
    // this can run inside a handler called from one of them.
    for (HttpConnection *connection : findChildren<HttpConnection *>(Qt::FindDirectChildrenOnly)) {
        connection->socket->abort();
        connection->deleteLater();
    }
}

void HttpServer::accept()
{
    // One newConnection signal may stand for several waiting sockets.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        if (m_refusing) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto *connection = new HttpConnection(socket, this);
        connect(socket, &QTcpSocket::readyRead, connection, [this, connection] { readFrom(connection); });
        connect(socket, &QTcpSocket::disconnected, connection, &QObject::deleteLater);
    }
}

void HttpServer::readFrom(HttpConnection *connection)
{
    // Read even while busy, so that early bytes are kept in order.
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
    request->clientPort = connection->socket->peerPort();
    // Must come before the handler: it may reply at once, and send() clears the flag. Set
    // afterwards, it would block the connection for good.
    connection->busy = true;
    m_handler(*request, reply);
}

} // namespace testing_support
