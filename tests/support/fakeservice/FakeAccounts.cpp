/*
 * Keeps users, tokens and e-mail codes in memory and answers the sign-in endpoints from them.
 * Requests enter through handle(), which picks a handler by path. A finished Google poll or a
 * verified e-mail code ends in issueSession(), which records a refresh token and has sessionFor()
 * mint the access token; a token refresh goes to sessionFor() directly. authorize() later looks
 * bearer tokens up in the same access token map. Lifetimes are measured on m_clock, so they pass
 * as that clock moves.
 */
#include "FakeAccounts.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace testing_support {

namespace {

// Fills the 16 bytes as four 32-bit words; in hex they give 32 characters after the prefix.
QString randomToken(const char *prefix)
{
    QByteArray bytes(16, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    return QLatin1String(prefix) + QString::fromLatin1(bytes.toHex());
}

// Base64url of the SHA-256 without padding, so 32 digest bytes become 43 characters. It has to
// match, character for character, the challenge under which a sign-in was marked complete.
QString challengeOf(const QString &verifier)
{
    const QByteArray digest = QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// A string member of the request's JSON object body, or none.
std::optional<QString> bodyString(const HttpRequest &request, const QString &key)
{
    const QJsonValue value = request.json().toObject().value(key);
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

HttpResponse invalidRequest()
{
    return HttpResponse::error(400, QStringLiteral("invalid_request"));
}

bool isValidEmail(const QString &email)
{
    static const QRegularExpression pattern(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    return pattern.match(email).hasMatch();
}

} // namespace

// A user without a display name gets no "displayName" member at all, rather than a null one.
QJsonObject FakeAccounts::User::json() const
{
    QJsonObject o{{QStringLiteral("id"), id}, {QStringLiteral("email"), email}};
    if (displayName)
        o.insert(QStringLiteral("displayName"), *displayName);
    return o;
}

// Also run by the constructor, and the place where m_pendingReply gets its default. The clock and
// the code listener are left as they are. Numbering restarts, so the next new user is "user-1"
// again.
void FakeAccounts::reset()
{
    m_usersByEmail.clear();
    m_nextUser = 1;
    m_expiresIn = 3600;
    m_rotate = true;
    m_rejectNext = 0;
    m_access.clear();
    m_refresh.clear();
    m_accessOrder.clear();
    m_refreshOrder.clear();
    m_challenges.clear();
    m_completed.clear();
    m_pendingReply = QJsonObject{{QStringLiteral("status"), QStringLiteral("pending")}};
    m_codes.clear();
    m_nextCode.reset();
    m_resendIn = 60;
}

// Addresses are compared exactly, so two spellings that differ in case are two users. The result
// is a copy: changing it does not change the stored user.
FakeAccounts::User FakeAccounts::user(const QString &email, std::optional<QString> displayName)
{
    auto it = m_usersByEmail.find(email);
    if (it == m_usersByEmail.end())
        it = m_usersByEmail.insert(email, User{QStringLiteral("user-%1").arg(m_nextUser++), email, std::nullopt});
    if (displayName)
        it->displayName = displayName;
    return *it;
}

// Scans the values because the map is keyed by address, not by id.
std::optional<FakeAccounts::User> FakeAccounts::userById(const QString &id) const
{
    for (const User &u : m_usersByEmail) {
        if (u.id == id)
            return u;
    }
    return std::nullopt;
}

// Applies to tokens minted from now on; those already recorded keep the expiry they were given.
void FakeAccounts::setExpiresIn(std::optional<double> seconds)
{
    m_expiresIn = seconds;
}

// Mints and records only the access token. The refresh token is just copied into the reply, so the
// caller must have put it in m_refresh already.
QJsonObject FakeAccounts::sessionFor(const QString &userId, const QString &refreshToken)
{
    const QString access = randomToken("at-");
    AccessToken record{userId, std::nullopt};
    // Converted to milliseconds so that fractions count: 1.5 seconds become 1500 ms. With no
    // lifetime set, the record keeps no expiry and authorize() skips the time check.
    if (m_expiresIn)
        record.expiresAt = m_clock->now().addMSecs(qint64(*m_expiresIn * 1000));
    m_access.insert(access, record);
    m_accessOrder.append(access);
    // The user is read from the store by id; an id that is not stored still gets a session, with
    // an empty address and no display name.
    QJsonObject session{{QStringLiteral("accessToken"), access},
                        {QStringLiteral("refreshToken"), refreshToken},
                        {QStringLiteral("user"), userById(userId).value_or(User{userId, {}, {}}).json()}};
    if (m_expiresIn)
        session.insert(QStringLiteral("expiresIn"), *m_expiresIn);
    return session;
}

QJsonObject FakeAccounts::issueSession(const User &user)
{
    const QString refresh = randomToken("rt-");
    m_refresh.insert(refresh, user.id);
    m_refreshOrder.append(refresh);
    return sessionFor(user.id, refresh);
}

// Also gives an expiry to tokens that had none. Refresh tokens are untouched, so a client can
// still renew its session afterwards.
void FakeAccounts::expireAccessTokens()
{
    const QDateTime past = m_clock->now().addSecs(-1);
    for (AccessToken &token : m_access)
        token.expiresAt = past;
}

// Access tokens handed out with this token keep working, and the token stays in the list of issued
// ones.
void FakeAccounts::revokeRefreshToken(const QString &token)
{
    m_refresh.remove(token);
}

bool FakeAccounts::isRefreshTokenLive(const QString &token) const
{
    return m_refresh.contains(token);
}

std::optional<FakeAccounts::User> FakeAccounts::authorize(const HttpRequest &request)
{
    const QByteArray header = request.header("authorization");
    if (!header.startsWith("Bearer "))
        return std::nullopt;
    // Counted down only by requests with a "Bearer " header, before the token is looked at. After
    // rejectNext(2), two such requests fail and the third is checked normally.
    if (m_rejectNext > 0) {
        --m_rejectNext;
        return std::nullopt;
    }
    // Skips the seven characters of "Bearer ".
    const auto it = m_access.constFind(QString::fromUtf8(header.mid(7)));
    // The expiry instant itself counts as expired: a token made at 0 s with a 3600 s lifetime
    // fails at exactly 3600 s.
    if (it == m_access.constEnd() || (it->expiresAt && *it->expiresAt <= m_clock->now()))
        return std::nullopt;
    return userById(it->userId);
}

// The challenge need not have been seen by the start page. Completing the same one again before it
// is polled replaces the user.
void FakeAccounts::completeGoogleSignIn(const QString &challenge, const User &user)
{
    m_completed.insert(challenge, user.id);
}

// An expired code is still returned, since expiry is only acted on in emailVerify().
std::optional<QString> FakeAccounts::emailCode(const QString &email) const
{
    const auto it = m_codes.constFind(email);
    return it == m_codes.constEnd() ? std::nullopt : std::optional(it->code);
}

// The sending time stays, so the wait before another code may be requested is not shortened.
void FakeAccounts::expireEmailCodes()
{
    const QDateTime past = m_clock->now().addSecs(-1);
    for (EmailCode &code : m_codes)
        code.expiresAt = past;
}

std::optional<HttpResponse> FakeAccounts::handle(const HttpRequest &request)
{
    const QStringList &s = request.segments;
    // The start page is reached by appending to the base URL's path, so any prefix is accepted.
    if (s.size() >= 4 && s.mid(s.size() - 4) == QStringList{"v1", "auth", "google", "start"})
        return request.method == QLatin1String("GET") ? googleStart(request) : HttpResponse::error(405, "method_not_allowed");
    // None, rather than a 404, lets the caller offer the request to other handlers.
    if (s.size() < 3 || s[0] != QLatin1String("v1") || s[1] != QLatin1String("auth"))
        return std::nullopt;
    using Handler = HttpResponse (FakeAccounts::*)(const HttpRequest &);
    const QString rest = s.mid(2).join(QLatin1Char('/'));
    const QMap<QString, Handler> posts{{"google/poll", &FakeAccounts::googlePoll},
                                       {"email/code", &FakeAccounts::emailCodeRequest},
                                       {"email/verify", &FakeAccounts::emailVerify},
                                       {"refresh", &FakeAccounts::refresh},
                                       {"logout", &FakeAccounts::logout}};
    const auto it = posts.constFind(rest);
    // The path is judged before the method: an unknown path under /v1/auth is 404 whatever the
    // method, while GET on "refresh" is 405.
    if (it == posts.constEnd())
        return HttpResponse::error(404, QStringLiteral("not_found"));
    if (request.method != QLatin1String("POST"))
        return HttpResponse::error(405, QStringLiteral("method_not_allowed"));
    return (this->*(*it))(request);
}

HttpResponse FakeAccounts::googleStart(const HttpRequest &request)
{
    const QString challenge = request.queryItem(QStringLiteral("challenge"));
    if (challenge.isEmpty())
        return invalidRequest();
    // Recorded on each opening, so a page opened twice with one challenge appears twice in
    // challenges().
    m_challenges.append(challenge);
    return HttpResponse::html(QStringLiteral(
        "<!doctype html><title>Sign in</title><h1>Fake Google sign-in</h1>"
        "<p><a href=\"/_fake/google/complete?challenge=%1\">Complete the sign-in</a></p>").arg(challenge));
}

HttpResponse FakeAccounts::googlePoll(const HttpRequest &request)
{
    const auto verifier = bodyString(request, QStringLiteral("verifier"));
    if (!verifier)
        return invalidRequest();
    // The client polls with the verifier, but completed sign-ins are stored by challenge, hence
    // the hash.
    const auto it = m_completed.constFind(challengeOf(*verifier));
    if (it == m_completed.constEnd())
        return HttpResponse::json(200, m_pendingReply);
    // Copied out first, because the erase invalidates the iterator. Erasing makes the completion
    // good for one poll; the next one with the same verifier gets the pending reply again.
    const QString userId = *it;
    m_completed.erase(it);
    const auto u = userById(userId);
    QJsonObject session = issueSession(u.value_or(User{userId, {}, {}}));
    session.insert(QStringLiteral("status"), QStringLiteral("complete"));
    return HttpResponse::json(200, session);
}

HttpResponse FakeAccounts::emailCodeRequest(const HttpRequest &request)
{
    const auto email = bodyString(request, QStringLiteral("email"));
    if (!email || !isValidEmail(*email))
        return HttpResponse::error(400, QStringLiteral("invalid_email"));
    const QDateTime now = m_clock->now();
    const auto previous = m_codes.constFind(*email);
    // With a wait of 60, a code sent at 0 s blocks a new request at 59 s and allows it at 60 s. A
    // code already used up by emailVerify() leaves no entry and so no wait.
    if (previous != m_codes.constEnd() && m_resendIn && previous->sentAt.addSecs(*m_resendIn) > now)
        return HttpResponse::error(429, QStringLiteral("rate_limited"));
    // The upper bound is exclusive, so the random code runs from 100000 to 999999 and has six
    // digits without padding. A code set by hand serves one request; a refused request returns
    // earlier and does not use it up.
    QString code = m_nextCode.value_or(QString::number(QRandomGenerator::global()->bounded(100000, 1000000)));
    m_nextCode.reset();
    // Replaces any earlier entry for the address: the old code stops working and the wrong tries
    // start at 0 again.
    m_codes.insert(*email, EmailCode{code, now.addSecs(600), now, 0});
    if (m_codeListener)
        m_codeListener(*email, code);
    QJsonObject reply;
    if (m_resendIn)
        reply.insert(QStringLiteral("resendInSeconds"), *m_resendIn);
    return HttpResponse::json(200, reply);
}

HttpResponse FakeAccounts::emailVerify(const HttpRequest &request)
{
    const auto email = bodyString(request, QStringLiteral("email"));
    const auto code = bodyString(request, QStringLiteral("code"));
    if (!email || !code)
        return invalidRequest();
    const auto it = m_codes.find(*email);
    if (it == m_codes.end())
        return HttpResponse::error(400, QStringLiteral("invalid_code"));
    // Checked before the tries, so an expired code is reported as such even after five wrong ones.
    // The entry is then dropped, and a further attempt gets "invalid_code".
    if (it->expiresAt <= m_clock->now()) {
        m_codes.erase(it);
        return HttpResponse::error(400, QStringLiteral("code_expired"));
    }
    // After five wrong tries the right code is refused too, until the entry expires or a new code
    // replaces it.
    if (it->wrongTries >= 5)
        return HttpResponse::error(429, QStringLiteral("too_many_attempts"));
    if (it->code != *code) {
        ++it->wrongTries;
        return HttpResponse::error(400, QStringLiteral("invalid_code"));
    }
    // Each code signs in once. The user is made here if the address is new.
    m_codes.erase(it);
    return HttpResponse::json(200, issueSession(user(*email)));
}

HttpResponse FakeAccounts::refresh(const HttpRequest &request)
{
    const auto token = bodyString(request, QStringLiteral("refreshToken"));
    if (!token)
        return invalidRequest();
    const auto it = m_refresh.constFind(*token);
    if (it == m_refresh.constEnd())
        return HttpResponse::error(401, QStringLiteral("unauthorized"));
    // Taken before the removal below, which invalidates the iterator.
    const QString userId = *it;
    QString refreshToken = *token;
    // With rotation off, the same refresh token goes back to the client and stays live. Either
    // way, earlier access tokens are not revoked.
    if (m_rotate) {
        m_refresh.remove(*token);
        refreshToken = randomToken("rt-");
        m_refresh.insert(refreshToken, userId);
        m_refreshOrder.append(refreshToken);
    }
    return HttpResponse::json(200, sessionFor(userId, refreshToken));
}

HttpResponse FakeAccounts::logout(const HttpRequest &request)
{
    const auto token = bodyString(request, QStringLiteral("refreshToken"));
    if (!token)
        return invalidRequest();
    // An unknown or already removed token is answered 200 as well. Access tokens stay valid after
    // a logout.
    m_refresh.remove(*token);
    return HttpResponse::json(200, QJsonObject{});
}

} // namespace testing_support
