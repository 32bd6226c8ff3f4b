/*
 * Ties the fake endpoints to one local HTTP server and lets tests script replies. Each request
 * outside /_fake is logged and checked against the header rules, then answered by a matching
 * script or by the accounts, meetings and version handlers in turn. The reply goes out at once,
 * after a delay, or when releaseHeld() is called. Rule breaches are only collected in
 * m_violations; they do not change the answer.
 */
#include "FakeService.h"

#include <QTimer>

namespace testing_support {

namespace {

// What check() expects of the authorization header; "none" and "optional" both accept its presence
// or absence.
enum class BearerRule { none, forbidden, optional, required };

BearerRule bearerRule(const HttpRequest &request)
{
    const QStringList &s = request.segments;
    if (s.size() >= 2 && s[0] == QLatin1String("v1") && s[1] == QLatin1String("meetings"))
        return BearerRule::required;
    if (s == QStringList{"v1", "reports"})
        return BearerRule::optional;
    // Looks for "auth" anywhere in the path because the Google start page may sit behind a prefix.
    if (s.contains(QLatin1String("auth")) || s == QStringList{"v1", "app", "version"})
        return BearerRule::forbidden;
    return BearerRule::none;
}

} // namespace

// An empty content type adds no header at all.
FakeService::Scripted FakeService::Scripted::raw(int status, QByteArray body, QByteArray contentType)
{
    Scripted s;
    s.status = status;
    s.body = std::move(body);
    if (!contentType.isEmpty())
        s.headers.append({"Content-Type", contentType});
    return s;
}

// Only the serialised body is taken from the HttpResponse; raw() sets the content type anew.
FakeService::Scripted FakeService::Scripted::json(int status, const QJsonValue &body)
{
    const HttpResponse r = HttpResponse::json(status, body);
    return raw(status, r.body, "application/json");
}

FakeService::Scripted FakeService::Scripted::error(int status, const QString &code)
{
    return json(status, QJsonObject{{QStringLiteral("error"), code}});
}

// Sets no status, so handle() still works out the real answer with its effects before marking it
// dropped. A dropped token refresh, for instance, has already rotated the token.
FakeService::Scripted FakeService::Scripted::dropped(int times)
{
    Scripted s;
    s.drop = true;
    s.times = times;
    return s;
}

FakeService::Scripted FakeService::Scripted::redirect(int status, const QByteArray &location)
{
    Scripted s = raw(status, {});
    s.headers.append({"Location", location});
    return s;
}

FakeService::Scripted FakeService::Scripted::padded(const QJsonValue &json, qint64 totalBytes)
{
    Scripted s = Scripted::json(200, json);
    // Only the remainder is padding: a 40-byte body with a total of 1000 gets 960. A total below
    // the body's size gives 0, and the body is not cut.
    s.padding = std::max<qint64>(0, totalBytes - s.body.size());
    return s;
}

// Without a status of its own, the reply is the real answer as worked out when the request came
// in, not when it is released.
FakeService::Scripted FakeService::Scripted::held()
{
    Scripted s;
    s.hold = true;
    return s;
}

// The meetings use this object's accounts, so a token issued by a sign-in here is accepted by the
// meeting endpoints.
FakeService::FakeService(core::Clock &clock, QObject *parent)
    : QObject(parent), m_accounts(clock), m_meetings(m_accounts),
      m_server([this](const HttpRequest &request, HttpServer::Reply reply) { handle(request, reply); })
{
}

bool FakeService::listen(quint16 port)
{
    if (!m_server.listen(port))
        return false;
    // Read back from the server, since url() is built from it.
    m_port = m_server.port();
    return true;
}

QUrl FakeService::url() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port));
}

void FakeService::setReachable(bool reachable)
{
    m_server.setRefusing(!reachable);
}

// Held replies are discarded without being sent. The port and the reachable setting stay as they
// are.
void FakeService::reset()
{
    m_accounts.reset();
    m_meetings.reset();
    m_appVersion.reset();
    m_scripts.clear();
    m_held.clear();
    m_log.clear();
    m_violations.clear();
}

void FakeService::script(const QString &method, const QString &path, Scripted scripted)
{
    if (scripted.gzip && scripted.status)
        HttpServer::gzipped(scripted.body, scripted.padding);
    m_scripts.push_back(Script{method, path, std::move(scripted)});
}

void FakeService::releaseHeld()
{
    // Moved out before sending, so a reply held while the loop runs lands in the fresh m_held and
    // does not disturb the iteration.
    auto held = std::move(m_held);
    m_held.clear();
    for (auto &[reply, response] : held)
        reply.send(response);
}

// In order of arrival. Requests under /_fake are not in the log and so are not found here.
QList<HttpRequest> FakeService::requests(const QString &method, const QString &path) const
{
    QList<HttpRequest> matching;
    for (const HttpRequest &r : m_log) {
        if (r.method == method && r.decodedPath() == path)
            matching.append(r);
    }
    return matching;
}

// The earliest added script for the method and path wins, so several scripts for one path are used
// up in turn.
std::optional<FakeService::Scripted> FakeService::takeScript(const HttpRequest &request)
{
    const QString path = request.decodedPath();
    for (auto it = m_scripts.begin(); it != m_scripts.end(); ++it) {
        if (it->method != request.method || it->path != path)
            continue;
        // Copied before the erase can destroy it. A script with times 3 serves three requests;
        // with 1 or less it serves one.
        Scripted scripted = it->scripted;
        if (--it->scripted.times <= 0)
            m_scripts.erase(it);
        return scripted;
    }
    return std::nullopt;
}

void FakeService::check(const HttpRequest &request)
{
    const QString what = request.method + QLatin1Char(' ') + request.decodedPath() + QStringLiteral(": ");
    const bool hasBody = !request.body.isEmpty();
    if (hasBody && request.header("content-type") != "application/json")
        m_violations.append(what + QStringLiteral("a body without content-type application/json"));
    if (!hasBody && request.hasHeader("content-type"))
        m_violations.append(what + QStringLiteral("a content-type without a body"));
    const BearerRule rule = bearerRule(request);
    const bool hasAuthorization = request.hasHeader("authorization");
    if (rule == BearerRule::forbidden && hasAuthorization)
        m_violations.append(what + QStringLiteral("an authorization header where none belongs"));
    if (rule == BearerRule::required && !hasAuthorization)
        m_violations.append(what + QStringLiteral("no authorization header"));
    const QByteArray authorization = request.header("authorization");
    // "Bearer " is seven characters, so a longer size means at least one character of token; a
    // doubled space anywhere is a breach too.
    if (hasAuthorization && (!authorization.startsWith("Bearer ") || authorization.size() <= 7 || authorization.contains("  ")))
        m_violations.append(what + QStringLiteral("an authorization header that is not \"Bearer <token>\""));
}

// Each handler returns none for paths that are not its own, which passes the request on to the
// next.
HttpResponse FakeService::answer(const HttpRequest &request)
{
    if (auto r = m_accounts.handle(request))
        return *r;
    if (auto r = m_meetings.handle(request))
        return *r;
    if (auto r = m_appVersion.handle(request))
        return *r;
    return HttpResponse::error(404, QStringLiteral("not_found"));
}

void FakeService::handle(const HttpRequest &request, HttpServer::Reply reply)
{
    // Control requests skip the log, the checks, the scripts and the requestHandled signal, so
    // they do not disturb what a test counts.
    if (!request.segments.isEmpty() && request.segments.first() == QLatin1String("_fake")) {
        reply.send(control(request));
        return;
    }
    m_log.append(request);
    // Comes before the scripts, so requests with a scripted reply are checked as well.
    check(request);
    const std::optional<Scripted> scripted = takeScript(request);
    HttpResponse response;
    // A scripted status replaces the answer entirely and the handlers do not run, so no tokens or
    // meetings change. Without one, the real answer is used and the script's other settings are
    // laid over it.
    if (scripted && scripted->status) {
        response.status = *scripted->status;
        response.body = scripted->body;
        response.headers = scripted->headers;
    } else {
        response = answer(request);
    }
    response.drop = scripted && scripted->drop;
    if (scripted) {
        response.padding = scripted->padding;
        response.gzip = scripted->gzip;
        response.closeDelimited = scripted->closeDelimited;
        response.corruptTail = scripted->corruptTail;
        response.chunked = scripted->chunked;
        response.truncateAfter = scripted->truncateAfter;
        response.headPadding = scripted->headPadding;
    }
    // Holding wins over a delay. The delayed send is bound to this object, so it does not happen
    // once the service is destroyed.
    if (scripted && scripted->hold)
        m_held.emplace_back(reply, response);
    else if (scripted && scripted->delayMs > 0)
        QTimer::singleShot(scripted->delayMs, this, [reply, response] { reply.send(response); });
    else
        reply.send(response);
    // Also emitted for held and delayed replies, so it does not mean that the reply has been sent.
    emit requestHandled();
}

} // namespace testing_support
