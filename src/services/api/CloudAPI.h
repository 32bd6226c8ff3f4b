#pragma once

#include "core/AppError.h"
#include "core/CancelToken.h"
#include "core/OneShot.h"
#include "engine/model/DecodingError.h"
#include "services/api/CloudError.h"
#include "services/api/JsonReader.h"
#include "services/api/RefusedReplyError.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <type_traits>

namespace core {
class Clock;
}

// The one client of the service: its base URL and one generic request that sends an optional JSON body and an
// optional bearer token and decodes a typed JSON reply. It keeps no other state and retries nothing; it logs only
// why it refused a reply.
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

// A value meant for a header is not one the protocol allows there (a bearer token outside RFC 6750's grammar,
// say): it would change the request's meaning. Nothing was sent.
class InvalidHeaderError : public core::AppError {
public:
    explicit InvalidHeaderError(QString header) : m_header(std::move(header)) {}
    QString description() const override;

private:
    QString m_header;
};

// The service's error reply: {"error": code}. A missing key or null gives none; other members are ignored.
struct ErrorBody {
    std::optional<QString> error;
    static ErrorBody fromJson(const QJsonValue &value) { return {JsonReader(value).optionalString(QStringLiteral("error"))}; }
};

// The time-outs of a transfer: no data for 20 s, or 60 s in all, ends it as "network_error".
inline constexpr int idleTimeoutSeconds = 20;
inline constexpr int requestTimeoutSeconds = 60;

// The largest reply body accepted, counted after any content encoding is undone. The largest real replies are a
// backed-up meeting and the meeting list. A meeting of eight hours in which both channels finish a line every 4 s
// has 14,400 lines; one line on the wire (time stamp, a long sentence, its translation, two language codes) takes
// about 450 bytes, so the meeting is about 6.5 MB. A list of 20,000 meetings is about 0.9 MB. A reply announced
// or received beyond this is dropped unread as "server_error".
inline constexpr qint64 maxReplyBytes = 8 * 1024 * 1024;
// Replies up to this size are decoded on the main thread (under a millisecond); larger ones on a worker
// thread, so that decoding never holds up a frame.
inline constexpr qint64 mainThreadDecodeBytes = 64 * 1024;

// The base URL: ORVINTA_API_URL when the environment has it (taken unchanged), else the built-in default origin.
// Read once per process, on first use.
QUrl baseURL();
// What baseURL() makes of the environment variable's value (none when it is not set).
QUrl makeBaseURL(const std::optional<QString> &override);
// `path` resolved against `base` as a relative reference: an absolute path ("/v1/...") replaces the base's path,
// so an overriding base URL contributes its scheme, host and port only. A path may carry a query.
QUrl resolve(const QUrl &base, const QString &path);

// The requests sent and not yet ended and cleaned up.
int requestsInFlight();

// The clock of the whole-request time-out (the real one unless a test installs its own; nullptr restores it).
void setClock(core::Clock *clock);

// A 2xx reply, not yet decoded.
struct RawReply {
    int status = 0;
    QByteArray body;
};

// Sends one request and waits for the reply. Call on the main thread. Each request has a network session of its
// own (Qt's manager, with its own network thread): a request whose reply Qt is stuck reading (a head of
// megabytes takes Qt's thread minutes, and nothing can stop it meanwhile) holds up no other request, and its
// session is ended off the main thread. Redirects are never followed: a 3xx reply is "server_error" with its
// status (and a WARN line with the status). Throws CloudError ("network_error" for any failed transfer, time-outs
// included; "server_error" with the status for a redirect, for a reply whose head fails ReplyHead::check or for a
// reply body larger than maxReplyBytes, each with a WARN line; the reply's "error" code, made safe for a log line
// or a label, or "server_error" with its status for another reply outside 200-299), core::CancelledError when
// `cancel` fires first, or InvalidBodyError. A 2xx reply refused for its size is a RefusedReplyError.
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

// Throws the error of a 2xx reply whose body is not JSON. A body that ends inside its JSON value was cut short on
// the way, even where the transfer reported no error (Qt can end a chunked body cut by the server's close as if
// it were whole): "network_error", with the WARN line of any other cut. Anything else is refused
// (RefusedReplyError).
[[noreturn]] void throwUnreadableBody(const RawReply &reply);

// Decodes a 2xx reply as R; a body that is not JSON (see throwUnreadableBody) or not of R's form is refused: a
// RefusedReplyError, "server_error" with the reply's status.
template<typename R>
R decodeReply(const RawReply &reply)
{
    const auto value = JsonReader::parse(reply.body);
    if (!value)
        throwUnreadableBody(reply);
    try {
        return detail::Decoder<R>::decode(*value);
    } catch (const DecodingError &error) {
        throw RefusedReplyError(reply.status, error.description());
    }
}

// Runs `work` on a worker thread of Qt's global pool.
void runInBackground(std::function<void()> work);

// Starts `work` (copyable, holding no reference to anything of the main thread) on a worker thread of Qt's global
// pool; what it returns, or the error it throws, comes in the reply. Make the work in a statement of its own, never
// within a co_await expression: GCC 12 destroys a lambda made there twice (a double free of what it captured).
template<typename Work>
core::OneShot<std::invoke_result_t<Work &>> inBackground(Work work)
{
    const core::OneShot<std::invoke_result_t<Work &>> done;
    runInBackground([done, work = std::move(work)]() mutable {
        try {
            done.send(work());
        } catch (...) {
            done.fail(std::current_exception());
        }
    });
    return done;
}

// decodeReply on the main thread for a small reply, else on a worker thread while the caller waits.
template<typename R>
QCoro::Task<R> decodeOffMainThread(RawReply reply, core::CancelToken cancel)
{
    if (reply.body.size() <= mainThreadDecodeBytes)
        co_return decodeReply<R>(reply);
    const auto decoded = inBackground([reply = std::move(reply)] { return decodeReply<R>(reply); });
    co_return co_await decoded.wait(std::move(cancel));
}

template<typename R>
QCoro::Task<R> request(QString method, QString path, std::optional<QJsonObject> body = std::nullopt,
                       std::optional<QString> token = std::nullopt, core::CancelToken cancel = {})
{
    RawReply reply = co_await transfer(std::move(method), std::move(path), std::move(body), std::move(token), cancel);
    co_return co_await decodeOffMainThread<R>(std::move(reply), std::move(cancel));
}

} // namespace CloudAPI
