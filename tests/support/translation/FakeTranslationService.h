#pragma once

#include "platform/translation/Service.h"
#include "support/translation/Gate.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <vector>

namespace testing_support {

// A translation engine for tests. Every pair is installed and every session prepares and translates unless the
// test scripts otherwise: availability per pair, preparations that fail (the next n of a pair) or wait at a gate
// (block), translations that fail for a given text or wait at a gate (a job held in flight), availability answers
// that wait at a gate. It counts every platform call.
// A translation of "text" into "en" reads "en:text". Main thread only; it must outlive the sessions it made.
class FakeTranslationService final : public platform::translation::Service {
public:
    using Availability = platform::translation::Availability;
    using Configuration = platform::translation::Configuration;

    struct Counters {
        int statusCalls = 0;
        int installedSessions = 0; // sessions made by installedSession
        int hostedSessions = 0;    // sessions opened by hostedSession
        int preparations = 0;
        int translations = 0;
        int platformCalls() const { return statusCalls + installedSessions + hostedSessions + preparations + translations; }
    };

    static QString translationOf(const QString &text, const QString &target) { return target + u':' + text; }

    void setAvailability(const QString &source, const QString &target, Availability availability);
    // The next `count` preparations of sessions from `source` to `target` fail with a platform error.
    void failPreparations(const QString &source, const QString &target, int count = 1);
    // Availability answers throw `error` (none: they answer again).
    void failStatus(std::exception_ptr error) { m_statusError = std::move(error); }
    // Every translation of `text` fails with a platform error.
    void failTranslationsOf(const QString &text) { m_failingTexts.insert(text); }

    // Closed: availability answers, preparations (cancellable) and translations wait there until it opens.
    Gate &availabilityGate() { return m_availabilityGate; }
    Gate &preparationGate() { return m_preparationGate; }
    Gate &translationGate() { return m_translationGate; }

    const Counters &counters() const { return m_counters; }
    // The configurations that hosted sessions were opened for, in order.
    const std::vector<Configuration> &openedConfigurations() const { return m_opened; }

    QCoro::Task<Availability> status(QString source, QString target) override;
    std::shared_ptr<platform::translation::Session> installedSession(QString source, QString target) override;
    std::shared_ptr<platform::translation::Session> hostedSession(Configuration configuration) override;

private:
    friend class FakeTranslationSession;
    static QString pair(const QString &source, const QString &target) { return source + u'>' + target; }
    QCoro::Task<void> prepare(QString source, QString target, core::CancelToken token);
    QCoro::Task<QString> translate(QString text, QString target);

    QHash<QString, Availability> m_availability;
    std::exception_ptr m_statusError;
    QHash<QString, int> m_preparationFailures;
    QSet<QString> m_failingTexts;
    Gate m_availabilityGate;
    Gate m_preparationGate;
    Gate m_translationGate;
    Counters m_counters;
    std::vector<Configuration> m_opened;
};

} // namespace testing_support
