#pragma once

#include "HttpExchange.h"

#include "core/Clock.h"

#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QSet>

#include <functional>
#include <optional>

namespace testing_support {

// The fake service's users, sessions and sign-in flows: the Google start page and poll, e-mail codes, token
// refresh and logout, and the bearer check of the endpoints that take a token.
class FakeAccounts {
public:
    struct User {
        QString id;
        QString email;
        std::optional<QString> displayName;
        QJsonObject json() const;
    };

    explicit FakeAccounts(core::Clock &clock) : m_clock(&clock) { reset(); }
    void reset();
    // The clock of token and code lifetimes.
    void setClock(core::Clock &clock) { m_clock = &clock; }

    // The user with this address, made on first use (ids "user-1", "user-2"...). A display name given here
    // replaces the stored one.
    User user(const QString &email, std::optional<QString> displayName = std::nullopt);

    // Sessions. Access tokens live `expiresIn` seconds (3600 unless changed; none leaves "expiresIn" out of
    // the reply and lets tokens live until expired by hand). A refresh issues a new refresh token and revokes
    // the old one unless rotation is turned off.
    void setExpiresIn(std::optional<double> seconds);
    void setRotateRefreshTokens(bool rotate) { m_rotate = rotate; }
    // A new session for `user`: {"accessToken","refreshToken","expiresIn"?,"user"}.
    QJsonObject issueSession(const User &user);
    void expireAccessTokens();
    // The next `count` requests that present a bearer token are answered 401, whatever the token.
    void rejectNext(int count) { m_rejectNext = count; }
    void revokeRefreshToken(const QString &token);
    bool isRefreshTokenLive(const QString &token) const;
    QStringList issuedAccessTokens() const { return m_accessOrder; }
    QStringList issuedRefreshTokens() const { return m_refreshOrder; }

    // The user of a request's bearer token; none for a missing, unknown, expired or rejected one.
    std::optional<User> authorize(const HttpRequest &request);

    // Google sign-in: the challenges the start page was opened with, and marking one complete for a user.
    QStringList challenges() const { return m_challenges; }
    void completeGoogleSignIn(const QString &challenge, const User &user);
    // The 2xx reply of a poll that is not complete ({"status":"pending"} unless changed).
    void setPendingReply(const QJsonObject &reply) { m_pendingReply = reply; }

    // E-mail codes: six digits (or the one set next), valid 600 s, at most 5 wrong tries; a new code may be
    // requested after `resendInSeconds` (60 unless changed; none leaves it out of the reply and allows it at once).
    std::optional<QString> emailCode(const QString &email) const;
    void setNextEmailCode(const QString &code) { m_nextCode = code; }
    void setResendInSeconds(std::optional<int> seconds) { m_resendIn = seconds; }
    void expireEmailCodes();
    // Told about every code sent (the standalone program prints them).
    void setCodeListener(std::function<void(const QString &email, const QString &code)> listener)
    {
        m_codeListener = std::move(listener);
    }

    // Answers the /v1/auth/... endpoints; none for any other path.
    std::optional<HttpResponse> handle(const HttpRequest &request);

private:
    struct AccessToken {
        QString userId;
        std::optional<QDateTime> expiresAt;
    };
    struct EmailCode {
        QString code;
        QDateTime expiresAt;
        QDateTime sentAt;
        int wrongTries = 0;
    };

    HttpResponse googleStart(const HttpRequest &request);
    HttpResponse googlePoll(const HttpRequest &request);
    HttpResponse emailCodeRequest(const HttpRequest &request);
    HttpResponse emailVerify(const HttpRequest &request);
    HttpResponse refresh(const HttpRequest &request);
    HttpResponse logout(const HttpRequest &request);
    QJsonObject sessionFor(const QString &userId, const QString &refreshToken);
    std::optional<User> userById(const QString &id) const;

    core::Clock *m_clock;
    QMap<QString, User> m_usersByEmail;
    int m_nextUser = 1;
    std::optional<double> m_expiresIn = 3600;
    bool m_rotate = true;
    int m_rejectNext = 0;
    QMap<QString, AccessToken> m_access;
    QMap<QString, QString> m_refresh; // live refresh token -> user id
    QStringList m_accessOrder;
    QStringList m_refreshOrder;
    QStringList m_challenges;
    QMap<QString, QString> m_completed; // challenge -> user id
    QJsonObject m_pendingReply;
    QMap<QString, EmailCode> m_codes;
    std::optional<QString> m_nextCode;
    std::optional<int> m_resendIn = 60;
    std::function<void(const QString &, const QString &)> m_codeListener;
};

} // namespace testing_support
