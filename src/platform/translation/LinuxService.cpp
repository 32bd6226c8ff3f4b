/*
 * Implements the translation service for a system without an engine: every language pair is
 * unsupported, yet callers still receive a session object. The failure surfaces when a session is
 * prepared or asked to translate, as one platform error that names the pair.
 */
#include "platform/translation/LinuxService.h"

#include "core/AppError.h"

namespace platform::translation {

namespace {

core::PlatformError noEngine(const QString &source, const QString &target)
{
    return core::PlatformError(QString::fromLatin1(LinuxService::errorDomain), LinuxService::noEngineCode,
                               QStringLiteral("No translation engine on this system can translate from %1 to %2.")
                                   .arg(source, target));
}

// A session that can never become ready; asking it to translate anyway fails the same way.
class NoEngineSession final : public Session {
public:
    NoEngineSession(QString source, QString target) : m_source(std::move(source)), m_target(std::move(target)) {}

    QCoro::Task<void> prepare(core::CancelToken token) override
    {
        // Checked first, so that a cancelled caller sees the cancellation and not the missing
        // engine.
        token.throwIfCancelled();
        throw noEngine(m_source, m_target);
        // Never reached, but its presence makes this function a coroutine: the error is then
        // delivered through the task when it is awaited, not thrown from the call itself.
        co_return;
    }

    QCoro::Task<QString> translate(QString) override
    {
        throw noEngine(m_source, m_target);
        co_return QString();
    }

private:
    QString m_source;
    QString m_target;
};

} // namespace

QCoro::Task<Availability> LinuxService::status(QString, QString)
{
    co_return Availability::unsupported;
}

std::shared_ptr<Session> LinuxService::installedSession(QString source, QString target)
{
    return std::make_shared<NoEngineSession>(std::move(source), std::move(target));
}

std::shared_ptr<Session> LinuxService::hostedSession(Configuration configuration)
{
    // Only the languages are kept; the revision makes no difference to a session that always
    // fails.
    return std::make_shared<NoEngineSession>(std::move(configuration.source), std::move(configuration.target));
}

} // namespace platform::translation
