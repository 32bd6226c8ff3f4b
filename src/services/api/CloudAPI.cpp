#include "services/api/CloudAPI.h"

#include "core/Clock.h"
#include "core/MainThread.h"
#include "core/OneShot.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <atomic>
#include <cmath>
#include <memory>

#ifndef ORVINTA_DEFAULT_API_URL
#error "ORVINTA_DEFAULT_API_URL must be defined by the build"
#endif

namespace CloudAPI {

namespace {

std::atomic<core::Clock *> installedClock{nullptr};

core::Clock &activeClock()
{
    core::Clock *clock = installedClock.load();
    return clock ? *clock : core::Clock::system();
}

// QJsonDocument writes a NaN or an infinity as null without complaint; JSON cannot hold them, so such a body
// is refused before anything is sent.
void checkWritable(const QJsonValue &value, const QString &key)
{
    if (value.isDouble() && !std::isfinite(value.toDouble()))
        throw InvalidBodyError(key);
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            checkWritable(it.value(), it.key());
    } else if (value.isArray()) {
        for (const QJsonValue &element : value.toArray())
            checkWritable(element, key);
    }
}

// Failures of the transfer itself (connection, name, TLS, time-out, abort, proxy), as opposed to an HTTP reply
// whose status Qt also reports as an error (404, 500...).
bool isTransportFailure(QNetworkReply::NetworkError error)
{
    return error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
}

QString errorCode(const QByteArray &body)
{
    const auto value = JsonReader::parse(body);
    if (!value)
        return QStringLiteral("server_error");
    try {
        return ErrorBody::fromJson(*value).error.value_or(QStringLiteral("server_error"));
    } catch (const DecodingError &) {
        return QStringLiteral("server_error");
    }
}

struct LaterDeleter {
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};

} // namespace

QString InvalidBodyError::description() const
{
    return QStringLiteral("invalidValue(\"%1\": not a finite number)").arg(m_key);
}

QUrl makeBaseURL(const std::optional<QString> &override)
{
    return QUrl(override.value_or(QStringLiteral(ORVINTA_DEFAULT_API_URL)));
}

QUrl baseURL()
{
    static const QUrl url = makeBaseURL(qEnvironmentVariableIsSet("ORVINTA_API_URL")
                                            ? std::optional<QString>(qEnvironmentVariable("ORVINTA_API_URL"))
                                            : std::nullopt);
    return url;
}

QUrl resolve(const QUrl &base, const QString &path)
{
    return base.resolved(QUrl(path));
}

QNetworkAccessManager &session()
{
    Q_ASSERT(core::isMainThread());
    // Kept until the process ends; Qt's manager keeps cookies and credentials in memory only and has no cache.
    static QNetworkAccessManager *manager = [] {
        auto *m = new QNetworkAccessManager();
        m->setTransferTimeout(idleTimeoutSeconds * 1000);
        return m;
    }();
    return *manager;
}

void setClock(core::Clock *clock)
{
    installedClock.store(clock);
}

QCoro::Task<RawReply> transfer(QString method, QString path, std::optional<QJsonObject> body,
                               std::optional<QString> token, core::CancelToken cancel)
{
    QNetworkRequest request(resolve(baseURL(), path));
    QByteArray data;
    if (body) {
        request.setRawHeader("content-type", "application/json");
        checkWritable(*body, QString());
        data = QJsonDocument(*body).toJson(QJsonDocument::Compact);
    }
    if (token)
        request.setRawHeader("authorization", "Bearer " + token->toUtf8());
    cancel.throwIfCancelled();

    const QByteArray verb = method.toLatin1();
    std::unique_ptr<QNetworkReply, LaterDeleter> reply(body ? session().sendCustomRequest(request, verb, data)
                                                            : session().sendCustomRequest(request, verb));

    // Our own outcome flags: a time-out of the whole request and a cancellation by the caller are told apart
    // here, not from Qt's error code (an aborted reply reports the same code for both).
    enum class End { finished, timedOut };
    core::OneShot<End> ended;
    QObject::connect(reply.get(), &QNetworkReply::finished, reply.get(), [ended] { ended.send(End::finished); });
    core::Clock &clock = activeClock();
    const auto timer = clock.schedule(clock.monotonic() + std::chrono::seconds(requestTimeoutSeconds),
                                      [ended] { ended.send(End::timedOut); });
    End end = End::finished;
    try {
        end = co_await ended.wait(cancel);
    } catch (...) {
        clock.cancel(timer);
        reply->abort();
        throw;
    }
    clock.cancel(timer);
    if (end == End::timedOut) {
        reply->abort();
        throw CloudError::networkError();
    }

    // An HTTP reply counts by its status even when Qt flags the status as an error; only a failure of the
    // transfer itself is "network_error".
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    if (isTransportFailure(error) || (!statusAttribute.isValid() && error != QNetworkReply::NoError))
        throw CloudError::networkError();
    const int status = statusAttribute.isValid() ? statusAttribute.toInt() : 0;
    const QByteArray bytes = reply->readAll();
    if (status >= 200 && status <= 299)
        co_return RawReply{status, bytes};
    throw CloudError(errorCode(bytes), status);
}

} // namespace CloudAPI
