/*
 * Turns received bodies and queries into values, and values into replies with a matching
 * Content-Type. The JSON code works around QJsonDocument, which takes only an object or an array
 * at the top level, by wrapping scalars in an array in both directions.
 */
#include "HttpExchange.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

namespace testing_support {

QJsonValue HttpRequest::json() const
{
    // Inside brackets a scalar parses too: 5 becomes [5]. An empty body gives [] and "1,2" gives
    // two elements, so the size check turns both into undefined.
    const QJsonDocument doc = QJsonDocument::fromJson("[" + body + "]");
    if (!doc.isArray() || doc.array().size() != 1)
        return QJsonValue(QJsonValue::Undefined);
    return doc.array().first();
}

QString HttpRequest::queryItem(const QString &name) const
{
    return QUrlQuery(query).queryItemValue(name, QUrl::FullyDecoded);
}

HttpResponse HttpResponse::json(int status, const QJsonValue &body)
{
    HttpResponse r;
    r.status = status;
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    if (body.isObject())
        r.body = QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact);
    else if (body.isArray())
        r.body = QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact);
    else // a scalar: written as the one element of an array, whose brackets are then dropped
        r.body = QJsonDocument(QJsonArray{body}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    return r;
}

HttpResponse HttpResponse::error(int status, const QString &code)
{
    return json(status, QJsonObject{{QStringLiteral("error"), code}});
}

HttpResponse HttpResponse::html(const QString &page)
{
    HttpResponse r;
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/html; charset=utf-8")));
    r.body = page.toUtf8();
    return r;
}

} // namespace testing_support
