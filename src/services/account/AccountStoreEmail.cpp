// E-mail code sign-in and sign-out. None of these throws: failures go to errorMessage (sign-out has none).
#include "services/account/AccountStore.h"

#include "engine/log/AppLog.h"
#include "services/api/EmptyReply.h"

using namespace Qt::StringLiterals;

// Signs in by an e-mailed code in two steps, and signs out. Requesting and verifying a code each
// clear the old error message before their POST; a verified reply then goes through applySession,
// as Google sign-ins and token refreshes do. Sign-out works the other way round: local state goes
// first, the request follows.
QCoro::Task<std::optional<qint64>> AccountStore::requestEmailCode(QString email)
{
    // The reply of the code request: when a new code may be requested.
    struct Reply {
        std::optional<qint64> resendInSeconds;
        static Reply fromJson(const QJsonValue &value)
        {
            return {JsonReader(value).optionalInteger(u"resendInSeconds"_s)};
        }
    };

    QPointer<AccountStore> self(this);
    setErrorMessage(std::nullopt);
    QJsonObject body;
    body.insert(u"email"_s, email);
    std::exception_ptr error;
    try {
        const Reply reply = co_await CloudAPI::request<Reply>(u"POST"_s, u"/v1/auth/email/code"_s, body);
        logInfo(u"account"_s, u"email code requested"_s);
        co_return reply.resendInSeconds.value_or(60);
    } catch (...) {
        error = std::current_exception();
    }
    logError(u"account"_s, u"email code request failed: "_s + core::describe(error));
    // The store may have been destroyed during the await, so members are reached only through the
    // guarded pointer.
    if (self)
        self->setErrorMessage(core::localizedDescribe(error));
    co_return std::nullopt;
}

QCoro::Task<void> AccountStore::verifyEmailCode(QString email, QString code)
{
    QPointer<AccountStore> self(this);
    setErrorMessage(std::nullopt);
    QJsonObject body;
    body.insert(u"email"_s, email);
    body.insert(u"code"_s, code);
    std::exception_ptr error;
    try {
        const SessionReply reply = co_await CloudAPI::request<SessionReply>(u"POST"_s, u"/v1/auth/email/verify"_s, body);
        if (!self)
            co_return;
        // Throws when the reply lacks a token or the user, before changing anything; the catch
        // below turns that into the error message.
        self->applySession(reply);
        co_return;
    } catch (...) {
        error = std::current_exception();
    }
    logError(u"account"_s, u"email code verify failed: "_s + core::describe(error));
    if (self)
        self->setErrorMessage(core::localizedDescribe(error));
}

QCoro::Task<void> AccountStore::signOut()
{
    // Copied first because clearLocalSession resets m_refreshToken, and the logout request still
    // needs it.
    const std::optional<QString> token = m_refreshToken;
    // A refresh still in flight will find its token no longer current, so its reply cannot sign
    // the user back in.
    clearLocalSession();
    if (!token)
        co_return;
    QJsonObject body;
    body.insert(u"refreshToken"_s, *token);
    try {
        co_await CloudAPI::request<std::optional<EmptyReply>>(u"POST"_s, u"/v1/auth/logout"_s, body);
    } catch (...) {
        // The session is already gone here; the service's answer changes nothing.
    }
}
