// Google sign-in: the service runs the Google pages in the user's browser; this side proves it started the
// sign-in by polling with a one-time verifier whose SHA-256 challenge was in the page's address.
#include "services/account/AccountStore.h"

#include "core/Sleep.h"
#include "engine/log/AppLog.h"
#include "platform/desktop/Desktop.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {

QString base64Url(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace

QString AccountStore::makeVerifier()
{
    // The operating system's generator, which is fit for secrets.
    std::array<quint32, 8> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    return base64Url(QByteArray(reinterpret_cast<const char *>(words.data()), sizeof(words)));
}

QString AccountStore::challengeFor(const QString &verifier)
{
    return base64Url(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256));
}

QUrl AccountStore::signInAddress(const QUrl &base, const QString &challenge)
{
    QUrl address(base);
    QString path = address.path();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    address.setPath(path + u"v1/auth/google/start"_s);
    QUrlQuery query;
    query.addQueryItem(u"challenge"_s, challenge);
    address.setQuery(query);
    return address;
}

void AccountStore::signInWithGoogle()
{
    if (m_isSigningIn)
        return;
    setIsSigningIn(true);
    setErrorMessage(std::nullopt);
    setSignInTask(core::spawn([self = QPointer<AccountStore>(this)](core::CancelToken cancel) -> QCoro::Task<void> {
        std::exception_ptr error;
        try {
            co_await runGoogleSignIn(self, cancel);
        } catch (...) {
            error = std::current_exception();
        }
        if (self)
            self->endGoogleSignIn(error);
    }));
}

QCoro::Task<void> AccountStore::runGoogleSignIn(QPointer<AccountStore> self, core::CancelToken cancel)
{
    const QString verifier = makeVerifier();
    const QUrl address = signInAddress(CloudAPI::baseURL(), challengeFor(verifier));
    if (!self->m_desktop.openUrl(address)) {
        // Nothing on this desktop opens web pages: the sign-in ends at once, and the page says why.
        logWarn(u"account"_s, u"could not open the sign-in page in a browser"_s);
        self->setErrorMessage(QCoreApplication::translate(
            "AccountStore", "No web browser could be opened for the sign-in. Set a default web browser, then try "
                            "again."));
        throw core::CancelledError();
    }
    QJsonObject body;
    body.insert(u"verifier"_s, verifier);
    core::Clock &clock = self->m_clock;
    const QDateTime deadline = clock.now().addSecs(signInDeadlineSeconds);
    while (clock.now() < deadline) {
        co_await core::sleep(clock, pollInterval, cancel);
        std::optional<SessionReply> reply;
        try {
            reply = co_await CloudAPI::request<SessionReply>(u"POST"_s, u"/v1/auth/google/poll"_s, body,
                                                             std::nullopt, cancel);
        } catch (const CloudError &error) {
            // The network may come back before the deadline; every other answer ends the sign-in.
            if (error.code() != QLatin1String("network_error"))
                throw;
        }
        if (!self)
            throw core::CancelledError();
        if (reply && reply->status == QLatin1String("complete")) {
            self->applySession(*reply);
            co_return;
        }
    }
    throw CloudError(u"sign_in_timeout"_s, 0);
}

void AccountStore::endGoogleSignIn(const std::exception_ptr &error)
{
    // A cancellation (the user gave up) is neither shown nor logged.
    if (error && !core::isCancellation(error)) {
        logError(u"account"_s, u"Google sign-in failed: "_s + core::describe(error));
        setErrorMessage(core::localizedDescribe(error));
    }
    setIsSigningIn(false);
}
