#pragma once

#include "core/AppError.h"
#include "core/CancelToken.h"
#include "engine/model/DecodingError.h"
#include "services/api/CloudError.h"
#include "services/api/JsonReader.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <optional>

class QNetworkAccessManager;

namespace core {
class Clock;
}

// The one client of the service: its base URL, one shared network session on the main thread, and one generic
// request that sends an optional JSON body and an optional bearer token and decodes a typed JSON reply. It keeps
// no other state, logs nothing and retries nothing.
//
// A reply type R is decoded by `R::fromJson(const QJsonValue &)`, which throws DecodingError when the value does
// not have its form; `std::optional<R>` accepts null as none.
namespace CloudAPI {

// The JSON body of a request could not be written (a number that JSON cannot hold). Nothing was sent.
class InvalidBodyError : public core::AppError {
public:
    explicit InvalidBodyError(QString key) : m_key(std::move(key)) {}
    QString description() const override;

private:
    QString m_key;
};

// The service's error reply: {"error": code}. A missing key or null gives none; other members are ignored.
struct ErrorBody {
    std::optional<QString> error;
    static ErrorBody fromJson(const QJsonValue &value) { return {JsonReader(value).optionalString(QStringLiteral("error"))}; }
};

// The time-outs of a transfer: no data for 20 s, or 60 s in all, ends it as "network_error".
inline constexpr int idleTimeoutSeconds = 20;
inline constexpr int requestTimeoutSeconds = 60;

// The base URL: ORVINTA_API_URL when the environment has it (taken unchanged), else the built-in default origin.
// Read once per process, on first use.
QUrl baseURL();
// What baseURL() makes of the environment variable's value (none when it is not set).
QUrl makeBaseURL(const std::optional<QString> &override);
// `path` resolved against `base` as a relative reference: an absolute path ("/v1/...") replaces the base's path,
// so an overriding base URL contributes its scheme, host and port only. A path may carry a query.
QUrl resolve(const QUrl &base, const QString &path);

// The shared session: made on first use on the main thread and kept for the whole process.
QNetworkAccessManager &session();

// The clock of the whole-request time-out (the real one unless a test installs its own; nullptr restores it).
void setClock(core::Clock *clock);

// A 2xx reply, not yet decoded.
struct RawReply {
    int status = 0;
    QByteArray body;
};

// Sends one request and waits for the reply. Call on the main thread. Throws CloudError ("network_error" for any
// failed transfer, time-outs included; the reply's "error" code or "server_error" with its status for a reply
// outside 200-299), core::CancelledError when `cancel` fires first, or InvalidBodyError.
QCoro::Task<RawReply> transfer(QString method, QString path, std::optional<QJsonObject> body,
                               std::optional<QString> token, core::CancelToken cancel);

namespace detail {
template<typename R>
struct Decoder {
    static R decode(const QJsonValue &value) { return R::fromJson(value); }
};
template<typename R>
struct Decoder<std::optional<R>> {
    static std::optional<R> decode(const QJsonValue &value)
    {
        if (value.isNull())
            return std::nullopt;
        return R::fromJson(value);
    }
};
} // namespace detail

// Decodes a 2xx reply as R; a body that is not JSON or not of R's form is "server_error" with the reply's status.
template<typename R>
R decodeReply(const RawReply &reply)
{
    const auto value = JsonReader::parse(reply.body);
    if (!value)
        throw CloudError::serverError(reply.status);
    try {
        return detail::Decoder<R>::decode(*value);
    } catch (const DecodingError &) {
        throw CloudError::serverError(reply.status);
    }
}

template<typename R>
QCoro::Task<R> request(QString method, QString path, std::optional<QJsonObject> body = std::nullopt,
                       std::optional<QString> token = std::nullopt, core::CancelToken cancel = {})
{
    const RawReply reply = co_await transfer(std::move(method), std::move(path), std::move(body), std::move(token),
                                             std::move(cancel));
    co_return decodeReply<R>(reply);
}

} // namespace CloudAPI
