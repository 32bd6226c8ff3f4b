// The /_fake/ endpoints: the same controls a test has in-process, for a person or a script driving the
// standalone program. Parameters come from the JSON body or, for GET, from the query.
#include "FakeService.h"

#include <QJsonArray>
#include <QJsonObject>

namespace testing_support {

namespace {

// A body member wins over a query item of the same name, even when it is null. A missing or empty
// query item gives undefined, so a caller's toString(default) falls back to its default.
QJsonValue param(const HttpRequest &request, const QString &name)
{
    const QJsonValue fromBody = request.json().toObject().value(name);
    if (!fromBody.isUndefined())
        return fromBody;
    const QString fromQuery = request.queryItem(name);
    return fromQuery.isEmpty() ? QJsonValue(QJsonValue::Undefined) : QJsonValue(fromQuery);
}

// The log entry for /_fake/requests. Header names come out in lower case, as the request stores
// them, and the body is read as UTF-8 text.
QJsonObject describe(const HttpRequest &r)
{
    QJsonObject headers;
    for (auto it = r.headers.begin(); it != r.headers.end(); ++it)
        headers.insert(QString::fromLatin1(it.key()), QString::fromUtf8(it.value()));
    return QJsonObject{{"method", r.method}, {"path", r.path}, {"query", r.query},
                       {"headers", headers}, {"body", QString::fromUtf8(r.body)}};
}

FakeService::Scripted scriptedFrom(const QJsonObject &o)
{
    FakeService::Scripted s;
    // The status has to be read first, because the "json" branch replaces the whole reply:
    // {"status": 429, "json": {}} becomes json(429, {}), and without a status it becomes 200.
    // Everything set further down must stay below that assignment or it would be lost. With
    // neither key the status stays unset, which asks for the endpoint's normal answer, for example
    // to hold it.
    if (o.contains("status"))
        s.status = o.value("status").toInt();
    if (o.contains("json"))
        s = FakeService::Scripted::json(s.status.value_or(200), o.value("json"));
    else
        s.body = o.value("body").toString().toUtf8();
    const QJsonObject headers = o.value("headers").toObject();
    for (auto it = headers.begin(); it != headers.end(); ++it)
        s.headers.append({it.key().toUtf8(), it.value().toString().toUtf8()});
    s.drop = o.value("drop").toBool();
    s.hold = o.value("hold").toBool();
    s.delayMs = o.value("delayMs").toInt();
    s.times = o.value("times").toInt(1);
    return s;
}

} // namespace

// Dispatches on the path after its first segment, so /_fake/email/code arrives here as
// "email/code". Endpoints that change settings or scripts demand POST; the others accept other
// methods too, so a browser can open them.
HttpResponse FakeService::control(const HttpRequest &request)
{
    const QString what = request.segments.mid(1).join(QLatin1Char('/'));
    const QJsonObject body = request.json().toObject();
    const bool post = request.method == QLatin1String("POST");
    const auto ok = [] { return HttpResponse::json(200, QJsonObject{}); };

    if (what == "reset" && post) {
        reset();
        return ok();
    }
    if (what == "script" && post) {
        script(body.value("method").toString(), body.value("path").toString(), scriptedFrom(body));
        return ok();
    }
    if (what == "release" && post) {
        releaseHeld();
        return ok();
    }
    if (what == "requests") {
        QJsonArray list;
        for (const HttpRequest &r : m_log)
            list.append(describe(r));
        return HttpResponse::json(200, QJsonObject{{"requests", list}});
    }
    if (what == "violations")
        return HttpResponse::json(200, QJsonObject{{"violations", QJsonArray::fromStringList(m_violations)}});
    if (what == "google/complete") {
        const QStringList challenges = m_accounts.challenges();
        // Without a "challenge" parameter the last one in the list is taken. For an empty list
        // value(-1) yields an empty string, which ends in the 404 below.
        const QString challenge = param(request, "challenge").toString(challenges.value(challenges.size() - 1));
        if (challenge.isEmpty())
            return HttpResponse::error(404, "no_challenge");
        const QString email = param(request, "email").toString(QStringLiteral("person@orvinta.example"));
        const QJsonValue name = param(request, "displayName");
        // A display name that is absent or not a string is passed on as nullopt.
        m_accounts.completeGoogleSignIn(challenge, m_accounts.user(email, name.isString() ? std::optional(name.toString()) : std::nullopt));
        return HttpResponse::html(QStringLiteral("<!doctype html><title>Signed in</title>"
                                                 "<p>Signed in. Return to the application.</p>"));
    }
    if (what == "email/code") {
        const auto code = m_accounts.emailCode(param(request, "email").toString());
        return code ? HttpResponse::json(200, QJsonObject{{"code", *code}}) : HttpResponse::error(404, "no_code");
    }
    // Each key works on its own and several may come in one request; a key left out leaves its
    // setting alone.
    if (what == "tokens" && post) {
        if (body.value("expireAccessTokens").toBool())
            m_accounts.expireAccessTokens();
        if (body.contains("rejectNext"))
            m_accounts.rejectNext(body.value("rejectNext").toInt());
        if (body.contains("revoke"))
            m_accounts.revokeRefreshToken(body.value("revoke").toString());
        if (body.contains("expiresIn")) {
            const QJsonValue v = body.value("expiresIn");
            // A value that is not a number, such as null, sets nullopt, as "--expires-in none"
            // does for the standalone program.
            m_accounts.setExpiresIn(v.isDouble() ? std::optional(v.toDouble()) : std::nullopt);
        }
        if (body.contains("rotate"))
            m_accounts.setRotateRefreshTokens(body.value("rotate").toBool());
        return ok();
    }
    if (what == "app/version" && post) {
        m_appVersion.set(body.value("latestVersion").toString(), body.value("minimumVersion").toString(),
                         body.value("downloadUrl").toString());
        return ok();
    }
    if (what == "meetings" && post) {
        // Meetings are filed under a user's id, so the e-mail address is first turned into its
        // account.
        m_meetings.put(m_accounts.user(body.value("email").toString()).id, body.value("id").toString(),
                       body.value("body"));
        return ok();
    }
    // A known name with the wrong method also ends here: GET /_fake/reset gets this 404.
    return HttpResponse::error(404, QStringLiteral("not_found"));
}

} // namespace testing_support
