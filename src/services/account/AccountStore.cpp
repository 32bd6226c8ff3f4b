#include "services/account/AccountStore.h"

#include "engine/log/AppLog.h"
#include "engine/model/DecodingError.h"
#include "platform/secrets/SecretStore.h"
#include "services/api/HeaderValue.h"
#include "services/api/JsonReader.h"

#include <QCryptographicHash>
#include <QJsonDocument>

#include <cmath>

// The saved form of a session: {"refreshToken", "user"}, both required.
struct AccountStore::Saved {
    QString refreshToken;
    AccountUser user;

    static std::optional<Saved> decode(const QByteArray &data)
    {
        const auto value = JsonReader::parse(data);
        if (!value)
            return std::nullopt;
        try {
            const JsonReader reader(*value);
            Saved saved{reader.string(QStringLiteral("refreshToken")),
                        AccountUser::fromJson(reader.value(QStringLiteral("user")))};
            if (!HeaderValue::isVisibleAscii(saved.refreshToken))
                return std::nullopt;
            return saved;
        } catch (const DecodingError &) {
            return std::nullopt;
        }
    }

    QByteArray encode() const
    {
        const QJsonObject object{{QStringLiteral("refreshToken"), refreshToken}, {QStringLiteral("user"), user.toJson()}};
        return QJsonDocument(object).toJson(QJsonDocument::Compact);
    }
};

AccountStore::AccountStore(platform::SecretStore &secrets, platform::Desktop &desktop, core::Clock &clock,
                           core::Settings &settings, QObject *parent)
    : QObject(parent), m_secrets(secrets), m_desktop(desktop), m_clock(clock), m_settings(settings)
{
    // Runs on by itself; it reports through m_restored.
    [[maybe_unused]] auto restoring = restore();
}

AccountStore::~AccountStore()
{
    if (m_signInTask)
        m_signInTask->cancel();
    if (m_refreshing)
        m_refreshing->cancel();
}

QCoro::Task<void> AccountStore::waitUntilRestored(core::CancelToken cancel) const
{
    const core::OneShot<void> restored = m_restored;
    co_await restored.wait(std::move(cancel));
}

QCoro::Task<void> AccountStore::restore()
{
    QPointer<AccountStore> self(this);
    const core::OneShot<void> restored = m_restored;
    const quint64 changesBefore = m_sessionChanges;
    std::optional<QByteArray> data;
    try {
        data = co_await m_secrets.read(secretService, secretAccount);
    } catch (...) {
        // An unreadable item is no session.
    }
    std::optional<Saved> saved = data ? Saved::decode(*data) : std::nullopt;
    if (self && saved) {
        // A session signed out while its item could not be removed stays signed out; its removal is tried again.
        const QString hash = tokenHash(saved->refreshToken);
        if (self->m_settings.stringValue(signedOutSessionKey) == hash) {
            saved.reset();
            co_await removeSavedSession(self, hash);
        }
    }
    // A session applied or cleared meanwhile is newer than the saved one.
    if (self && saved && self->m_sessionChanges == changesBefore) {
        self->setRefreshToken(saved->refreshToken);
        self->setUser(saved->user);
    }
    restored.send();
}

QString AccountStore::tokenHash(const QString &refreshToken)
{
    return QString::fromLatin1(QCryptographicHash::hash(refreshToken.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QCoro::Task<bool> AccountStore::removeSavedSession(QPointer<AccountStore> self, QString tokenHash)
{
    platform::SecretStore &secrets = self->m_secrets;
    core::Settings &settings = self->m_settings;
    bool removed = false;
    try {
        removed = co_await secrets.remove(secretService, secretAccount);
    } catch (...) {
        // Counts as not removed.
    }
    // The settings outlive every store; a newer sign-out has a mark of its own.
    if (removed && settings.stringValue(signedOutSessionKey) == tokenHash)
        settings.remove(signedOutSessionKey);
    co_return removed;
}

void AccountStore::saveSession(const Saved &saved)
{
    // Replaces the item; runs on by itself.
    [[maybe_unused]] auto writing = writeSession(QPointer<AccountStore>(this), saved.encode());
}

QCoro::Task<void> AccountStore::writeSession(QPointer<AccountStore> self, QByteArray data)
{
    const quint64 changesBefore = self->m_sessionChanges;
    bool stored = false;
    try {
        stored = co_await self->m_secrets.write(secretService, secretAccount, data);
    } catch (...) {
        // Counts as not stored.
    }
    // The session holds for this run either way; the user is told that it ends with the application.
    if (!stored)
        logWarn(QStringLiteral("account"), QStringLiteral("the session could not be saved in the secret store; it ends when the application quits"));
    // The item of a session signed out earlier is replaced now, so nothing is left to keep from a restore (unless
    // this session was signed out meanwhile).
    if (self && stored && self->m_sessionChanges == changesBefore)
        self->m_settings.remove(signedOutSessionKey);
    // A newer session (or a sign-out) has a write of its own.
    if (self && self->m_sessionChanges == changesBefore)
        self->setSessionSaveFailed(!stored);
}

void AccountStore::applySession(const SessionReply &reply)
{
    if (!reply.accessToken || !reply.refreshToken || !reply.user)
        throw CloudError(QStringLiteral("server_error"), 0);
    if (!m_user)
        logInfo(QStringLiteral("account"), QStringLiteral("signed in"));
    ++m_sessionChanges;
    setUser(reply.user);
    setRefreshToken(reply.refreshToken);
    // Bounded so that a nonsensical lifetime cannot overflow the date arithmetic.
    const double lifetime = std::clamp(reply.expiresIn.value_or(defaultTokenLifetimeSeconds), -1e9, 1e9);
    setAccessToken(AccessToken{*reply.accessToken, m_clock.now().addMSecs(std::llround(lifetime * 1000))});
    saveSession(Saved{*reply.refreshToken, *reply.user});
}

void AccountStore::clearLocalSession()
{
    const std::optional<QString> token = m_refreshToken;
    if (m_user)
        logInfo(QStringLiteral("account"), QStringLiteral("signed out"));
    ++m_sessionChanges;
    setUser(std::nullopt);
    setRefreshToken(std::nullopt);
    setAccessToken(std::nullopt);
    setSessionSaveFailed(false);
    if (!token) {
        [[maybe_unused]] auto removing = m_secrets.remove(secretService, secretAccount);
        return;
    }
    // Marked first, so that the session stays signed out even when the application ends before the removal.
    const QString hash = tokenHash(*token);
    m_settings.setString(signedOutSessionKey, hash);
    [[maybe_unused]] auto removing = [](QPointer<AccountStore> self, QString hash) -> QCoro::Task<void> {
        if (!co_await removeSavedSession(self, hash))
            logWarn(QStringLiteral("account"), QStringLiteral("the saved session could not be removed from the "
                                                              "secret store; it will not be restored"));
    }(QPointer<AccountStore>(this), hash);
}

void AccountStore::setUser(const std::optional<AccountUser> &user)
{
    if (m_user == user)
        return;
    m_user = user;
    emit userChanged();
}

void AccountStore::setIsSigningIn(bool value)
{
    if (m_isSigningIn == value)
        return;
    m_isSigningIn = value;
    emit isSigningInChanged();
}

void AccountStore::setErrorMessage(const std::optional<QString> &message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = message;
    emit errorMessageChanged();
}

void AccountStore::setRefreshToken(const std::optional<QString> &token)
{
    if (m_refreshToken == token)
        return;
    m_refreshToken = token;
    emit refreshTokenChanged();
}

void AccountStore::setSessionSaveFailed(bool failed)
{
    if (m_sessionSaveFailed == failed)
        return;
    m_sessionSaveFailed = failed;
    emit sessionSaveFailedChanged();
}

void AccountStore::setAccessToken(const std::optional<AccessToken> &token)
{
    // Every assignment notifies.
    m_accessToken = token;
    emit accessTokenChanged();
}

namespace {
// Task handles are the same task when they share their token.
template<typename T>
bool sameTask(const std::optional<core::TaskHandle<T>> &a, const std::optional<core::TaskHandle<T>> &b)
{
    return a.has_value() == b.has_value() && (!a || a->token() == b->token());
}
} // namespace

void AccountStore::setRefreshing(const std::optional<core::TaskHandle<QString>> &handle)
{
    if (sameTask(m_refreshing, handle))
        return;
    m_refreshing = handle;
    emit refreshingChanged();
}

void AccountStore::setSignInTask(const std::optional<core::TaskHandle<void>> &handle)
{
    if (sameTask(m_signInTask, handle))
        return;
    m_signInTask = handle;
    emit signInTaskChanged();
}
