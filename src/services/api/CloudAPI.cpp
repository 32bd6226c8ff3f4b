#include "services/api/CloudAPI.h"

#include "core/Clock.h"
#include "core/OneShot.h"
#include "core/SafeText.h"
#include "engine/log/AppLog.h"
#include "services/api/HeaderValue.h"
#include "services/api/OneTimeBody.h"
#include "services/api/ReplyHead.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <cmath>
#include <memory>

#ifndef ORVINTA_DEFAULT_API_URL
#error "ORVINTA_DEFAULT_API_URL must be defined by the build"
#endif

namespace CloudAPI {

namespace {

std::atomic<core::Clock *> installedClock{nullptr};
std::atomic<int> inFlight{0};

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

// A request body is written on the main thread while it carries no more items than this in its lists and objects
// (one level down), else on a worker thread: checking and writing a meeting's upload of thousands of lines takes
// longer than a frame.
constexpr qsizetype mainThreadBodyItems = 500;

qsizetype itemCount(const QJsonObject &body)
{
    qsizetype count = body.size();
    for (const QJsonValue &value : body) {
        if (value.isArray())
            count += value.toArray().size();
        else if (value.isObject())
            count += value.toObject().size();
    }
    return count;
}

QByteArray written(const QJsonObject &body)
{
    checkWritable(body, QString());
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

// The JSON text of a request body; InvalidBodyError for one that JSON cannot hold.
QCoro::Task<QByteArray> writeBody(QJsonObject body, core::CancelToken cancel)
{
    if (itemCount(body) <= mainThreadBodyItems)
        co_return written(body);
    const auto text = inBackground([body = std::move(body)] { return written(body); });
    co_return co_await text.wait(std::move(cancel));
}

// Failures of the transfer itself (connection, name, TLS, time-out, abort, proxy, a body cut short), as opposed
// to the errors Qt derives from an HTTP status (404, 500...) or from a body it could not decode.
bool isTransportFailure(QNetworkReply::NetworkError error)
{
    return error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
}

// Methods whose repetition changes nothing more than their first sending (RFC 9110): Qt may send them again
// after a closed connection. Anything else is sent once at most.
bool isIdempotent(const QString &method)
{
    return method == QLatin1String("GET") || method == QLatin1String("PUT") || method == QLatin1String("DELETE") ||
           method == QLatin1String("HEAD");
}

// The code of an error reply, made safe at once: it travels into log lines, the diagnostic report and the texts
// shown to the user.
QString errorCode(const QByteArray &body)
{
    const auto value = JsonReader::parse(body);
    if (!value)
        return QStringLiteral("server_error");
    try {
        const auto code = ErrorBody::fromJson(*value).error;
        return code ? core::SafeText::forDisplay(*code) : QStringLiteral("server_error");
    } catch (const DecodingError &) {
        return QStringLiteral("server_error");
    }
}

const QString logCategory = QStringLiteral("api");

// A reply whose body stopped before its end, whatever told us so.
CloudError cutShort(int status)
{
    logWarn(logCategory, QStringLiteral("a reply ended before its whole body arrived (status %1)").arg(status));
    return CloudError::networkError();
}

// Whether the reply's head promised body bytes: chunks, or a length above zero.
bool announcesBody(const QNetworkReply &reply)
{
    if (reply.rawHeader("transfer-encoding").toLower().contains("chunked"))
        return true;
    const QVariant length = reply.header(QNetworkRequest::ContentLengthHeader);
    return length.isValid() && length.toLongLong() > 0;
}

struct LaterDeleter {
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};

} // namespace

QString InvalidBodyError::description() const
{
    return QStringLiteral("invalidValue(\"%1\": not a finite number)").arg(m_key);
}

QString InvalidHeaderError::description() const
{
    return QStringLiteral("invalidValue(\"%1\": not allowed in the header)").arg(m_header);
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

namespace {

// The session of one request. Qt's manager keeps cookies and credentials in memory only and has no cache.
QNetworkAccessManager *makeManager()
{
    auto *m = new QNetworkAccessManager();
    m->setTransferTimeout(idleTimeoutSeconds * 1000);
    // A redirect would carry the method, the body and the bearer token to wherever the reply points.
    m->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    return m;
}

// Where the sessions of ended requests are deleted, for the whole process. Deleting Qt's manager waits up to 5 s
// for its network thread to stop, and that thread does not stop while it reads a reply's head.
QThread &endedSessions()
{
    static QThread *thread = [] {
        auto *t = new QThread();
        t->setObjectName(QStringLiteral("orvinta.ended-sessions"));
        t->start();
        return t;
    }();
    return *thread;
}

// Deletes `manager` on that thread, once the reply it held has left it (from the event loop).
void retire(QNetworkAccessManager *manager)
{
    QMetaObject::invokeMethod(
        manager,
        [manager] {
            manager->moveToThread(&endedSessions());
            manager->deleteLater();
        },
        Qt::QueuedConnection);
}

} // namespace

int requestsInFlight()
{
    return inFlight.load();
}

void setClock(core::Clock *clock)
{
    installedClock.store(clock);
}

void runInBackground(std::function<void()> work)
{
    QThreadPool::globalInstance()->start(std::move(work));
}

void throwUnreadableBody(const RawReply &reply)
{
    if (JsonReader::endsInsideValue(reply.body))
        throw cutShort(reply.status);
    throw RefusedReplyError(reply.status, QStringLiteral("not JSON"));
}

QCoro::Task<RawReply> transfer(QString method, QString path, std::optional<QJsonObject> body,
                               std::optional<QString> token, core::CancelToken cancel)
{
    QNetworkRequest request(resolve(baseURL(), path));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // The size limit below is ours, counted on the decoded body as it arrives; Qt's own check of compressed
    // replies would end a bomb with a decoding error of its own before our limit can name it.
    request.setDecompressedSafetyCheckThreshold(-1);
    QByteArray data;
    if (body) {
        request.setRawHeader("content-type", "application/json");
        data = co_await writeBody(std::move(*body), cancel);
    }
    if (token) {
        if (!HeaderValue::isBearerToken(*token))
            throw InvalidHeaderError(QStringLiteral("authorization"));
        request.setRawHeader("authorization", "Bearer " + token->toLatin1());
    }
    cancel.throwIfCancelled();

    const QByteArray verb = method.toLatin1();
    // A session of its own, gone with its reply. Qt reads a reply's head on the session's network thread a byte at
    // a time and cannot be stopped meanwhile, so a huge head would hold up every request sharing the thread. It
    // also means a request never takes a connection left from an earlier one, which the service may have closed
    // meanwhile (fatal to a request Qt may not send again). The price is a new connection for each request.
    QNetworkAccessManager *manager = makeManager();
    QNetworkReply *sent = nullptr;
    if (isIdempotent(method)) {
        sent = body ? manager->sendCustomRequest(request, verb, data) : manager->sendCustomRequest(request, verb);
    } else {
        // Read once only, so that Qt cannot send it a second time by itself (see OneTimeBody).
        request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        request.setHeader(QNetworkRequest::ContentLengthHeader, data.size());
        auto *device = new OneTimeBody(data);
        sent = manager->sendCustomRequest(request, verb, device);
        device->setParent(sent);
    }
    ++inFlight;
    QObject::connect(sent, &QObject::destroyed, manager, [manager] {
        --inFlight;
        retire(manager);
    });
    std::unique_ptr<QNetworkReply, LaterDeleter> reply(sent);

    // Our own outcome flags: a time-out of the whole request, a body over the limit and a cancellation by the
    // caller are told apart here, not from Qt's error code (an aborted reply reports the same code for all).
    enum class End { finished, timedOut, tooLarge, refusedHead };
    core::OneShot<End> ended;
    // The body is taken as it arrives (decoded, when the service compressed it), so it is counted before it can
    // pile up; Qt's own buffer is kept small as well.
    auto bytes = std::make_shared<QByteArray>();
    // Set when a reply's head arrives after part of a body did: Qt started the request over, and what was read
    // belongs to the abandoned attempt.
    auto startedOver = std::make_shared<bool>(false);
    QNetworkReply *raw = reply.get();
    raw->setReadBufferSize(256 * 1024);
    const auto overLimit = [ended, raw] {
        if (ended.send(End::tooLarge))
            raw->abort();
    };
    // Checked as soon as the head is in, before a byte of the body is taken.
    auto headProblem = std::make_shared<ReplyHead::Problem>(ReplyHead::Problem::none);
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [raw, ended, overLimit, bytes, startedOver, headProblem] {
        if (!bytes->isEmpty())
            *startedOver = true;
        *headProblem = ReplyHead::check(raw->rawHeaderPairs());
        if (*headProblem != ReplyHead::Problem::none) {
            if (ended.send(End::refusedHead))
                raw->abort();
            return;
        }
        const QVariant length = raw->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > maxReplyBytes)
            overLimit();
    });
    QObject::connect(raw, &QNetworkReply::readyRead, raw, [raw, bytes, overLimit] {
        // A compressed body is decoded as it is read, and a few bytes of it can hold far more than one read
        // gives; Qt says so only once for what it received. So everything is read now, up to the limit.
        while (bytes->size() <= maxReplyBytes) {
            const QByteArray piece = raw->read(maxReplyBytes + 1 - bytes->size());
            if (piece.isEmpty())
                break;
            bytes->append(piece);
        }
        if (bytes->size() > maxReplyBytes)
            overLimit();
    });
    QObject::connect(raw, &QNetworkReply::finished, raw, [ended] { ended.send(End::finished); });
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
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusAttribute.isValid() ? statusAttribute.toInt() : 0;
    if (end == End::refusedHead) {
        logWarn(logCategory, ReplyHead::logLine(*headProblem, status));
        throw CloudError::serverError(status);
    }
    const auto refuseTooLarge = [status] {
        logWarn(logCategory, QStringLiteral("refused a reply larger than %1 bytes (status %2)")
                                 .arg(QString::number(maxReplyBytes), QString::number(status)));
        if (status >= 200 && status <= 299)
            throw RefusedReplyError(status, QStringLiteral("larger than %1 bytes").arg(maxReplyBytes));
        throw CloudError::serverError(status);
    };
    if (end == End::tooLarge)
        refuseTooLarge();

    const QNetworkReply::NetworkError error = reply->error();
    if (!statusAttribute.isValid()) {
        // No reply at all: the connection, the name, TLS, a proxy, or a request Qt would have had to send again.
        if (error != QNetworkReply::NoError)
            throw CloudError::networkError();
    } else if (isTransportFailure(error) || *startedOver) {
        throw cutShort(status);
    } else if (status >= 300 && status <= 399) {
        // Its own error, whatever its body says: the service never redirects its clients.
        logWarn(logCategory, QStringLiteral("refused a redirect (status %1)").arg(status));
        throw CloudError::serverError(status);
    } else if (error != QNetworkReply::NoError && status < 400) {
        // Qt's errors on a 4xx or 5xx reply come from the status itself; on any other reply they mean a body
        // that could not be decoded (a broken compressed stream, say).
        logWarn(logCategory, QStringLiteral("refused a reply whose body could not be read (status %1)").arg(status));
        throw CloudError::serverError(status);
    }
    bytes->append(reply->read(maxReplyBytes + 1 - bytes->size()));
    if (bytes->size() > maxReplyBytes)
        refuseTooLarge();
    // Qt can end a chunked body cut by the server's close as if it were whole; one cut before its first byte
    // arrives empty (a cut later on shows in the body itself, see unreadableBody).
    if (bytes->isEmpty() && announcesBody(*reply))
        throw cutShort(status);
    if (status >= 200 && status <= 299)
        co_return RawReply{status, std::move(*bytes)};
    throw CloudError(errorCode(*bytes), status);
}

} // namespace CloudAPI
