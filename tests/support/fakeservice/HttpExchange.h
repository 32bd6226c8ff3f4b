#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

namespace testing_support {

// One HTTP request as the fake service received it.
struct HttpRequest {
    QString method;
    QString path;        // as sent, still percent-encoded, without the query
    QString query;       // the raw query, without "?"
    QStringList segments; // the path's segments, each percent-decoded
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
    // The client's port of the connection it came on: requests with the same one shared a connection.
    quint16 clientPort = 0;

    QString decodedPath() const { return QLatin1Char('/') + segments.join(QLatin1Char('/')); }
    bool hasHeader(const QByteArray &name) const { return headers.contains(name.toLower()); }
    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    // The body as JSON (undefined when it is empty or not JSON).
    QJsonValue json() const;
    // A query item, percent-decoded (empty when missing).
    QString queryItem(const QString &name) const;
};

// One reply, or the decision to close the connection without one.
struct HttpResponse {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    bool drop = false;
    // The hostile forms of a body: `padding` blanks after it, written only as the client reads them (a body of
    // hundreds of MB costs the server almost no memory); the body and its padding gzip-encoded with
    // "Content-Encoding: gzip"; no Content-Length, so that the body ends when the server closes the connection.
    qint64 padding = 0;
    bool gzip = false;
    bool closeDelimited = false;
    // A gzip body whose end is broken: junk in place of the stream's check sum and length. Most of a large body
    // decodes before the client can tell.
    bool corruptTail = false;
    // The body in chunks ("Transfer-Encoding: chunked"); with `truncateAfter` >= 0 the connection closes once
    // that many body bytes were sent, in the middle of a chunk and without the last chunk.
    bool chunked = false;
    qint64 truncateAfter = -1;
    // A hostile head: one more header field, "X-Padding", whose value is this many letters, written (like a
    // body's padding) only as the client reads them. Not together with a body's padding.
    qint64 headPadding = 0;

    static HttpResponse json(int status, const QJsonValue &body);
    // The service's error form: {"error": code}.
    static HttpResponse error(int status, const QString &code);
    static HttpResponse html(const QString &page);
};

} // namespace testing_support
