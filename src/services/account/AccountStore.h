#pragma once

#include "core/CancelToken.h"
#include "core/Clock.h"
#include "core/OneShot.h"
#include "core/Settings.h"
#include "core/TaskHandle.h"
#include "services/account/AccountUser.h"
#include "services/account/SessionReply.h"
#include "services/api/CloudAPI.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <optional>

namespace platform {
class Desktop;
class SecretStore;
} // namespace platform

// The user's account session: who is signed in, the refresh token that carries the session across launches
// (kept in the secret store with the user), and the short-lived access token (kept in memory only). It hands out
// valid access tokens with at most one refresh in flight, makes authorized requests, and runs the Google and
// e-mail sign-ins and the sign-out. Lives on the main thread for the whole process.
class AccountStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool signedIn READ isSignedIn NOTIFY userChanged)
    Q_PROPERTY(bool isSigningIn READ isSigningIn NOTIFY isSigningInChanged)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY errorMessageChanged)
    Q_PROPERTY(bool sessionSaveFailed READ sessionSaveFailed NOTIFY sessionSaveFailedChanged)

public:
    struct AccessToken {
        QString value;
        QDateTime expiresAt;
    };

    // The secret-store item of the session.
    static inline const QString secretService = QStringLiteral("com.orvinta.native.account");
    static inline const QString secretAccount = QStringLiteral("session");
    // The setting that remembers a signed-out session whose saved item the secret store could not remove (a
    // locked or stopped keyring): the SHA-256 of its refresh token, in hexadecimal. A restore never brings that
    // session back, and removes the item once it can.
    static inline const QString signedOutSessionKey = QStringLiteral("signedOutSession");

    static constexpr core::Duration pollInterval = std::chrono::seconds(2);
    static constexpr int signInDeadlineSeconds = 300;
    static constexpr int tokenMarginSeconds = 60;
    static constexpr double defaultTokenLifetimeSeconds = 600;

    // Starts restoring the saved session at once; until that completes, nobody is signed in. `settings`: the
    // process's settings, handed in by the application's wiring.
    AccountStore(platform::SecretStore &secrets, platform::Desktop &desktop, core::Clock &clock,
                 core::Settings &settings, QObject *parent = nullptr);
    ~AccountStore() override;

    const std::optional<AccountUser> &user() const { return m_user; }
    bool isSignedIn() const { return m_user.has_value(); }
    bool isSigningIn() const { return m_isSigningIn; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    QString errorMessageText() const { return m_errorMessage.value_or(QString()); }
    // Whether the current session could not be saved in the secret store: it holds for this run only.
    bool sessionSaveFailed() const { return m_sessionSaveFailed; }
    const std::optional<QString> &refreshToken() const { return m_refreshToken; }
    const std::optional<AccessToken> &accessToken() const { return m_accessToken; }
    const std::optional<core::TaskHandle<QString>> &refreshing() const { return m_refreshing; }
    const std::optional<core::TaskHandle<void>> &signInTask() const { return m_signInTask; }

    // Whether the saved session has been looked for; waiting ends once it has (the start-up sync waits for it).
    bool isRestored() const { return m_restored.isDone(); }
    QCoro::Task<void> waitUntilRestored(core::CancelToken cancel = {}) const;

    // A usable access token: the one held while it is valid for more than another 60 s (unless `forceRefresh`),
    // else the result of the one refresh in flight, started here when there is none. Throws CloudError
    // ("unauthorized" 401 without a session) or core::CancelledError.
    QCoro::Task<QString> validAccessToken(bool forceRefresh, core::CancelToken cancel = {});

    // A service request with the bearer token. After a 401 (from the token or the request) while a session
    // exists, the token is refreshed once by force and the request repeated once; that outcome is final.
    template<typename R>
    QCoro::Task<R> authorizedRequest(QString method, QString path, std::optional<QJsonObject> body = std::nullopt,
                                     core::CancelToken cancel = {});

    // Signs in with a session reply (tokens and user required, else CloudError "server_error" 0, nothing
    // changed) and saves it.
    void applySession(const SessionReply &reply);
    // Forgets the session on this device (user, tokens, saved item); nothing is sent. When the secret store
    // cannot remove the saved item, the session is remembered as signed out (signedOutSessionKey) with a WARN.
    void clearLocalSession();

    // Google sign-in: opens the service's sign-in page in the browser and polls every 2 s for up to 300 s.
    // Does nothing while a sign-in runs. Cancelling signInTask() ends it silently.
    void signInWithGoogle();
    // 32 secure random bytes, base64url without padding (43 characters).
    static QString makeVerifier();
    // base64url (no padding) of the verifier's SHA-256.
    static QString challengeFor(const QString &verifier);
    // `base` with "v1/auth/google/start" appended to its path and the single query item "challenge".
    static QUrl signInAddress(const QUrl &base, const QString &challenge);

    // Asks the service to e-mail a code; the seconds until a new code may be requested (60 when the service
    // does not say), or none after a failure (shown in errorMessage).
    QCoro::Task<std::optional<qint64>> requestEmailCode(QString email);
    // Signs in with an e-mailed code; a failure is shown in errorMessage.
    QCoro::Task<void> verifyEmailCode(QString email, QString code);
    // Forgets the session here first, then tells the service (its answer is ignored).
    QCoro::Task<void> signOut();

    // Sends the diagnostic report `text` (its last 180,000 characters) with this build's and machine's facts:
    // with the token while signed in, once more without one when that is finally refused with 401, and without
    // one when nobody is signed in. Logs the outcome and rethrows a failure (CloudError, core::CancelledError).
    // In AccountStoreReport.cpp.
    QCoro::Task<void> sendReport(QString text, core::CancelToken cancel = {});

signals:
    void userChanged();
    void isSigningInChanged();
    void errorMessageChanged();
    void refreshTokenChanged();
    void accessTokenChanged();
    void refreshingChanged();
    void signInTaskChanged();
    void sessionSaveFailedChanged();

private:
    struct Saved;

    void setUser(const std::optional<AccountUser> &user);
    void setIsSigningIn(bool value);
    void setErrorMessage(const std::optional<QString> &message);
    void setRefreshToken(const std::optional<QString> &token);
    void setAccessToken(const std::optional<AccessToken> &token);
    void setRefreshing(const std::optional<core::TaskHandle<QString>> &handle);
    void setSignInTask(const std::optional<core::TaskHandle<void>> &handle);
    void setSessionSaveFailed(bool failed);

    QCoro::Task<void> restore();
    void saveSession(const Saved &saved);
    static QCoro::Task<void> writeSession(QPointer<AccountStore> self, QByteArray data);
    // Removes the saved item of the session whose refresh token has `tokenHash`; clears the signed-out mark of
    // that session once the item is gone. True when it is.
    static QCoro::Task<bool> removeSavedSession(QPointer<AccountStore> self, QString tokenHash);
    static QString tokenHash(const QString &refreshToken);
    core::TaskHandle<QString> startRefresh();
    static QCoro::Task<QString> refreshSession(QPointer<AccountStore> self, QString sentToken, core::CancelToken cancel);
    QString refreshSucceeded(const SessionReply &reply, const QString &sentToken);
    void refreshRejected(const QString &sentToken);
    static QCoro::Task<void> runGoogleSignIn(QPointer<AccountStore> self, core::CancelToken cancel);
    void endGoogleSignIn(const std::exception_ptr &error);

    platform::SecretStore &m_secrets;
    platform::Desktop &m_desktop;
    core::Clock &m_clock;
    core::Settings &m_settings;
    core::OneShot<void> m_restored;
    // Counts sessions applied or cleared, so a restore that completes late never overwrites a newer session.
    quint64 m_sessionChanges = 0;

    std::optional<AccountUser> m_user;
    bool m_isSigningIn = false;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_refreshToken;
    std::optional<AccessToken> m_accessToken;
    std::optional<core::TaskHandle<QString>> m_refreshing;
    std::optional<core::TaskHandle<void>> m_signInTask;
    bool m_sessionSaveFailed = false;
};

template<typename R>
QCoro::Task<R> AccountStore::authorizedRequest(QString method, QString path, std::optional<QJsonObject> body,
                                               core::CancelToken cancel)
{
    QPointer<AccountStore> self(this);
    try {
        const QString token = co_await validAccessToken(false, cancel);
        co_return co_await CloudAPI::request<R>(method, path, body, token, cancel);
    } catch (const CloudError &error) {
        if (error.status() != 401 || !self || !self->m_refreshToken)
            throw;
    }
    const QString token = co_await self->validAccessToken(true, cancel);
    co_return co_await CloudAPI::request<R>(std::move(method), std::move(path), std::move(body), token, cancel);
}
