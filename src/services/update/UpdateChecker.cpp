#include "services/update/UpdateChecker.h"

#include "core/AppError.h"
#include "core/Settings.h"
#include "core/Sleep.h"
#include "engine/log/AppLog.h"
#include "services/api/CloudAPI.h"

#include <QPointer>
#include <QRegularExpression>

#ifndef ORVINTA_VERSION
#define ORVINTA_VERSION ""
#endif

using namespace Qt::StringLiterals;

namespace {
const QString category = u"update"_s;

// A version from the service: digits and dots ("1.10.0"), which is all a version shown in the banner and the log
// may hold. Anything else makes the reply invalid.
QString version(const JsonReader &json, const QString &key)
{
    static const QRegularExpression form(u"^[0-9]+(\\.[0-9]+)*$"_s);
    QString text = json.string(key);
    if (text.size() > UpdateChecker::maxVersionLength || !form.match(text).hasMatch())
        throw DecodingError(u"\"%1\": not a version"_s.arg(key));
    return text;
}
} // namespace

UpdateChecker::Reply UpdateChecker::Reply::fromJson(const QJsonValue &value)
{
    const JsonReader json(value);
    return {version(json, u"latestVersion"_s), version(json, u"minimumVersion"_s), json.boolean(u"updateAvailable"_s),
            json.boolean(u"forceUpdate"_s), json.string(u"downloadUrl"_s)};
}

QString UpdateChecker::shortVersion()
{
    return QStringLiteral(ORVINTA_VERSION);
}

UpdateChecker::UpdateChecker(core::Settings &settings, core::Clock &clock, QString shortVersion, QObject *parent)
    : QObject(parent), m_settings(settings), m_clock(clock), m_shortVersion(std::move(shortVersion))
{
}

QString UpdateChecker::appVersion() const
{
    return m_settings.stringValue(QString::fromLatin1(debugAppVersionKey)).value_or(m_shortVersion);
}

QString UpdateChecker::requestPath(const QString &version)
{
    // This client runs on Linux, so it must only ever be offered a Linux download.
    return u"/v1/app/version?platform=linux&version="_s + QString::fromLatin1(QUrl::toPercentEncoding(version));
}

std::optional<QUrl> UpdateChecker::usableDownloadURL(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    // An absolute address with a host only ("https:name" is a relative one with the scheme of https). QUrl
    // lower-cases the scheme it parses, so the scheme is compared as it was written.
    if (!url.isValid() || !text.startsWith(u"https://"_s) || url.host().isEmpty())
        return std::nullopt;
    // No user information, not even an empty one ("https://@host"): the browser would be handed a password, or a
    // name that reads as the host ("https://host.example@other.example" leads to other.example).
    static const QRegularExpression userInformation(u"^https://[^/?#]*@"_s);
    if (userInformation.match(text).hasMatch() || !url.userInfo().isEmpty())
        return std::nullopt;
    return url;
}

QCoro::Task<void> UpdateChecker::check(core::CancelToken cancel)
{
    QPointer<UpdateChecker> self(this);
    std::optional<Reply> reply;
    try {
        reply = co_await CloudAPI::request<Reply>(u"GET"_s, requestPath(appVersion()), std::nullopt, std::nullopt, cancel);
    } catch (...) {
        logInfo(category, u"check failed: "_s + CloudError::codeOf(std::current_exception()));
    }
    if (reply && self)
        self->apply(*reply);
}

void UpdateChecker::apply(const Reply &reply)
{
    const auto url = usableDownloadURL(reply.downloadUrl);
    if (!url) {
        logWarn(category, u"ignored a reply without a usable download address"_s);
        return;
    }
    Update update{reply.latestVersion, *url};
    State next = reply.forceUpdate       ? State::required(std::move(update))
                 : reply.updateAvailable ? State::available(std::move(update))
                                         : State::upToDate();
    if (next != m_state) {
        logInfo(category, u"running %1, latest %2, minimum %3, required=%4"_s.arg(
                              appVersion(), reply.latestVersion, reply.minimumVersion,
                              reply.forceUpdate ? u"true"_s : u"false"_s));
    }
    setState(std::move(next));
}

void UpdateChecker::setState(State state)
{
    if (state == m_state)
        return;
    m_state = std::move(state);
    emit stateChanged();
}

QCoro::Task<void> UpdateChecker::run(core::CancelToken cancel)
{
    QPointer<UpdateChecker> self(this);
    while (self && !cancel.isCancelled()) {
        co_await self->check(cancel);
        if (!self)
            break;
        try {
            co_await core::sleep(self->m_clock, checkInterval, cancel);
        } catch (const core::CancelledError &) {
            // The loop ends at its next turn.
        }
    }
}
