/*
 * Hands out sessions that hold only their language pair and a reference to the service, and
 * forward their work to it. Sessions therefore share the service's counters, gates and scripted
 * failures. A call is counted first, then waits at its gate, and only then looks up its scripted
 * outcome, so a test can see a held call in the counters and still change how it ends.
 */
#include "support/translation/FakeTranslationService.h"

#include "core/AppError.h"

namespace testing_support {

using platform::translation::Session;

class FakeTranslationSession final : public Session {
public:
    FakeTranslationSession(FakeTranslationService &service, QString source, QString target)
        : m_service(service), m_source(std::move(source)), m_target(std::move(target))
    {
    }

    QCoro::Task<void> prepare(core::CancelToken token) override
    {
        return m_service.prepare(m_source, m_target, std::move(token));
    }
    // The source is not passed on, as the fake text depends on the target alone.
    QCoro::Task<QString> translate(QString text) override { return m_service.translate(std::move(text), m_target); }

private:
    FakeTranslationService &m_service;
    QString m_source;
    QString m_target;
};

void FakeTranslationService::setAvailability(const QString &source, const QString &target, Availability availability)
{
    m_availability.insert(pair(source, target), availability);
}

void FakeTranslationService::failPreparations(const QString &source, const QString &target, int count)
{
    m_preparationFailures.insert(pair(source, target), count);
}

QCoro::Task<FakeTranslationService::Availability> FakeTranslationService::status(QString source, QString target)
{
    ++m_counters.statusCalls;
    co_await m_availabilityGate.pass();
    if (m_statusError)
        std::rethrow_exception(m_statusError);
    // A pair the test never set counts as installed.
    co_return m_availability.value(pair(source, target), Availability::installed);
}

std::shared_ptr<Session> FakeTranslationService::installedSession(QString source, QString target)
{
    ++m_counters.installedSessions;
    return std::make_shared<FakeTranslationSession>(*this, std::move(source), std::move(target));
}

std::shared_ptr<Session> FakeTranslationService::hostedSession(Configuration configuration)
{
    ++m_counters.hostedSessions;
    m_opened.push_back(configuration);
    return std::make_shared<FakeTranslationSession>(*this, configuration.source, configuration.target);
}

QCoro::Task<void> FakeTranslationService::prepare(QString source, QString target, core::CancelToken token)
{
    ++m_counters.preparations;
    co_await m_preparationGate.pass(token);
    // Looked up after the wait, since changes to the hash during it could invalidate a reference.
    // A pair without an entry gets 0 and succeeds; a count of 2 fails two preparations, and the
    // third goes through.
    auto &failures = m_preparationFailures[pair(source, target)];
    if (failures > 0) {
        --failures;
        throw core::PlatformError(QStringLiteral("fake.translation"), 2,
                                  QStringLiteral("models for %1 to %2 are damaged").arg(source, target));
    }
}

QCoro::Task<QString> FakeTranslationService::translate(QString text, QString target)
{
    ++m_counters.translations;
    co_await m_translationGate.pass();
    if (m_failingTexts.contains(text))
        throw core::PlatformError(QStringLiteral("fake.translation"), 3, QStringLiteral("cannot translate"));
    co_return translationOf(text, target);
}

} // namespace testing_support
