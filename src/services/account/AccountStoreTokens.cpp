// The token machinery of AccountStore: valid access tokens and the single shared refresh.
#include "services/account/AccountStore.h"

using namespace Qt::StringLiterals;

QCoro::Task<QString> AccountStore::validAccessToken(bool forceRefresh, core::CancelToken cancel)
{
    if (!m_refreshToken)
        throw CloudError(u"unauthorized"_s, 401);
    if (!forceRefresh && m_accessToken && m_clock.now().addSecs(tokenMarginSeconds) < m_accessToken->expiresAt)
        co_return QString(m_accessToken->value); // a copy: QCoro moves from a plain lvalue (the member itself)
    // A forced call also joins a refresh that is already out rather than starting another.
    const core::TaskHandle<QString> refresh = m_refreshing ? *m_refreshing : startRefresh();
    co_return co_await refresh.join(std::move(cancel));
}

core::TaskHandle<QString> AccountStore::startRefresh()
{
    auto handle = core::spawn([self = QPointer<AccountStore>(this), sent = *m_refreshToken](
                                  core::CancelToken cancel) -> QCoro::Task<QString> {
        std::exception_ptr error;
        QString token;
        try {
            token = co_await refreshSession(self, sent, cancel);
        } catch (...) {
            error = std::current_exception();
        }
        // The refresh clears its own slot, so a waiter that gives up never leaves a second refresh possible
        // while this one is still out.
        if (self && self->m_refreshing && self->m_refreshing->token() == cancel)
            self->setRefreshing(std::nullopt);
        if (error)
            std::rethrow_exception(error);
        co_return token;
    });
    // A refresh that ended before its first suspension has already had its turn to clear the slot.
    if (!handle.isFinished())
        setRefreshing(handle);
    return handle;
}

QCoro::Task<QString> AccountStore::refreshSession(QPointer<AccountStore> self, QString sentToken,
                                                  core::CancelToken cancel)
{
    QJsonObject body;
    body.insert(u"refreshToken"_s, sentToken);
    SessionReply reply;
    try {
        reply = co_await CloudAPI::request<SessionReply>(u"POST"_s, u"/v1/auth/refresh"_s, body, std::nullopt, cancel);
    } catch (const CloudError &error) {
        if (error.status() != 401)
            throw;
        if (self)
            self->refreshRejected(sentToken);
        throw CloudError(error.code(), 401);
    }
    if (!self)
        throw core::CancelledError();
    co_return self->refreshSucceeded(reply, sentToken);
}

QString AccountStore::refreshSucceeded(const SessionReply &reply, const QString &sentToken)
{
    if (m_refreshToken != sentToken) {
        // The session changed while the refresh was out (signed out, or a newer sign-in): this reply belongs to
        // the old session and must neither sign the user back in nor replace the newer session.
        if (m_refreshToken && m_accessToken)
            return m_accessToken->value;
        throw CloudError(u"unauthorized"_s, 401);
    }
    applySession(reply);
    return m_accessToken->value;
}

void AccountStore::refreshRejected(const QString &sentToken)
{
    // Only the session the refresh was sent for is cleared; a newer one stays.
    if (m_refreshToken == sentToken)
        clearLocalSession();
}
