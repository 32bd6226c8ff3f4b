#include "engine/translation/Translator.h"

#include "core/AsyncStream.h"
#include "core/Settings.h"
#include "core/Sleep.h"
#include "engine/log/AppLog.h"

#include <QCoreApplication>
#include <QPointer>

using platform::translation::Configuration;
using platform::translation::Session;

// One hosted pair: the queue between its callers and the host's session, and how far that session has come.
class Translator::Worker {
public:
    explicit Worker(std::int64_t lastUse) : lastUse(lastUse) {}

    core::AsyncStream<Job> queue;
    bool isReady = false;
    bool hasFailed = false;
    std::int64_t lastUse;
};

QString Translator::TranslatorError::description() const
{
    return m_case == notInstalled ? QStringLiteral("notInstalled") : QStringLiteral("notReady");
}

QString Translator::TranslatorError::localizedDescription() const
{
    return m_case == notInstalled
               ? QCoreApplication::translate("Translator", "The translation languages are not installed yet.")
               : QCoreApplication::translate("Translator", "Translation could not start. Try again.");
}

Translator::Translator(std::shared_ptr<platform::translation::Service> service, core::Clock &clock,
                       const core::Settings *settings, platform::Capabilities capabilities, QObject *parent)
    : QObject(parent), m_service(std::move(service)), m_clock(clock), m_settings(settings),
      m_capabilities(capabilities)
{
}

// Services still running for our workers answer the jobs already queued and end; they no longer touch us.
Translator::~Translator()
{
    for (const auto &worker : std::as_const(m_workers))
        worker->queue.finish();
}

Translator::Mode Translator::mode()
{
    if (!m_capabilities.installedTranslation)
        return Mode::hosted;
    if (!m_forceHosted)
        m_forceHosted = m_settings && m_settings->boolValue(QStringLiteral("forceHostedTranslation")).value_or(false);
    return *m_forceHosted ? Mode::hosted : Mode::installed;
}

QString Translator::pairKey(AppLanguage from, AppLanguage to)
{
    return from.rawValue() + u'-' + to.rawValue();
}

Configuration Translator::configuration(AppLanguage from, AppLanguage to)
{
    return {from.languageIdentifier(), to.languageIdentifier(), 0};
}

QCoro::Task<QString> Translator::translate(QString text, AppLanguage from, AppLanguage to, core::CancelToken token)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || from == to)
        co_return trimmed;
    if (mode() == Mode::installed) {
        const auto session = co_await installedSession(from, to, token);
        co_return co_await session->translate(trimmed);
    }
    const auto worker = co_await hostedWorker(from, to, token);
    Job job{trimmed, {}};
    const auto reply = job.reply;
    enqueue(std::move(job), *worker);
    co_return co_await reply.wait(token);
}

QCoro::Task<void> Translator::prepare(AppLanguage from, AppLanguage to, core::CancelToken token)
{
    if (from == to)
        co_return;
    if (mode() == Mode::installed)
        co_await installedSession(from, to, token);
    else
        co_await hostedWorker(from, to, token);
}

QCoro::Task<std::shared_ptr<Session>> Translator::installedSession(AppLanguage from, AppLanguage to,
                                                                   core::CancelToken token)
{
    const auto key = pairKey(from, to);
    if (const auto cached = m_sessions.value(key))
        co_return cached;
    co_await ensureInstalled(from, to);
    const auto session = m_service->installedSession(from.languageIdentifier(), to.languageIdentifier());
    co_await session->prepare(token);
    // Overlapping first calls each prepare a session of their own; the last one to finish stays.
    m_sessions.insert(key, session);
    co_return session;
}

QCoro::Task<void> Translator::ensureInstalled(AppLanguage from, AppLanguage to)
{
    const auto status = co_await m_service->status(from.languageIdentifier(), to.languageIdentifier());
    if (status != platform::translation::Availability::installed)
        throw TranslatorError(TranslatorError::notInstalled);
}

QCoro::Task<std::shared_ptr<Translator::Worker>> Translator::hostedWorker(AppLanguage from, AppLanguage to,
                                                                          core::CancelToken token)
{
    ++m_useCounter;
    const auto key = pairKey(from, to);
    // The pair's worker unless it has failed (then a new one is made, which is the retry).
    const auto usableWorker = [this, &key]() -> std::shared_ptr<Worker> {
        auto worker = m_workers.value(key);
        if (!worker || worker->hasFailed)
            return nullptr;
        worker->lastUse = m_useCounter;
        return worker;
    };
    auto worker = usableWorker();
    if (!worker) {
        co_await ensureInstalled(from, to);
        // An overlapping request for the pair may have made its worker meanwhile: share it, so that the pair
        // never sits in both slots with two queues.
        worker = usableWorker();
        if (!worker)
            worker = assignWorker(from, to);
    }
    co_return co_await waitUntilReady(std::move(worker), std::move(token));
}

std::shared_ptr<Translator::Worker> Translator::assignWorker(AppLanguage from, AppLanguage to)
{
    const auto key = pairKey(from, to);
    // A failed worker of the pair gives way now and its slot is freed, so that two slots never hold one key
    // (a later eviction could otherwise pick the stale slot and close the queue of the worker that serves).
    retire(key);
    for (int slot = 0; slot < slotCount; ++slot) {
        if (m_slotKeys[slot] == key)
            setSlot(slot, std::nullopt, std::nullopt);
    }
    const int slot = chooseSlot();
    if (const auto evicted = m_slotKeys[slot])
        retire(*evicted);
    auto worker = std::make_shared<Worker>(m_useCounter);
    m_workers.insert(key, worker);
    // A new revision on every assignment: the host opens a fresh session even when the slot showed this pair.
    auto assigned = configuration(from, to);
    assigned.revision = ++m_revision;
    setSlot(slot, key, assigned);
    return worker;
}

// Closes the queue of the key's worker, if it has one, and forgets the worker. A service still running for it
// answers the jobs already queued and then ends without touching the slots.
void Translator::retire(const QString &key)
{
    if (const auto worker = m_workers.take(key))
        worker->queue.finish();
}

int Translator::chooseSlot() const
{
    for (int slot = 0; slot < slotCount; ++slot) {
        if (!m_slotKeys[slot])
            return slot;
    }
    int best = 0;
    for (int slot = 1; slot < slotCount; ++slot) {
        if (isOlderSlot(slot, best))
            best = slot;
    }
    return best;
}

bool Translator::isOlderSlot(int a, int b) const
{
    const auto lastUse = [this](int slot) -> std::int64_t {
        const auto &key = m_slotKeys[slot];
        const auto worker = key ? m_workers.value(*key) : nullptr;
        return worker ? worker->lastUse : 0;
    };
    return lastUse(a) < lastUse(b);
}

// One slot's write always notifies, also when the value is the same.
void Translator::setSlot(int slot, std::optional<QString> key, std::optional<Configuration> configuration)
{
    m_slotKeys[slot] = std::move(key);
    m_hostedConfigurations[slot] = std::move(configuration);
    emit hostedConfigurationsChanged();
}

QCoro::Task<std::shared_ptr<Translator::Worker>> Translator::waitUntilReady(std::shared_ptr<Worker> worker,
                                                                            core::CancelToken token)
{
    for (int look = 0; look < readyLooks; ++look) {
        if (worker->isReady)
            co_return worker;
        if (worker->hasFailed)
            throw TranslatorError(TranslatorError::notReady);
        co_await core::sleep(m_clock, core::seconds(readyLookInterval), token);
    }
    throw TranslatorError(TranslatorError::notReady);
}

void Translator::enqueue(Job job, const Worker &worker)
{
    const auto reply = job.reply;
    if (!worker.queue.yield(std::move(job)))
        reply.fail(std::make_exception_ptr(TranslatorError(TranslatorError::notReady)));
}

QCoro::Task<void> Translator::serve(int slot, std::shared_ptr<Session> session, core::CancelToken token)
{
    if (slot < 0 || slot >= slotCount || !m_slotKeys[slot])
        co_return;
    const QString key = *m_slotKeys[slot];
    const auto worker = m_workers.value(key);
    if (!worker)
        co_return;
    const QPointer<Translator> alive(this);

    try {
        co_await session->prepare(token);
    } catch (...) {
        const auto error = std::current_exception();
        // The host ended this service while the session prepared: nothing failed, and the worker keeps its slot
        // so that a host that comes back serves it.
        if (token.isCancelled() && core::isCancellation(error))
            co_return;
        logError(QStringLiteral("translation"),
                 QStringLiteral("hosted session for %1 failed to prepare: %2").arg(key, core::describe(error)));
        worker->hasFailed = true;
        co_return;
    }
    worker->isReady = true;

    // The host's cancellation closes the queue like an eviction does: the jobs already queued are still
    // translated (the session stays usable until this call returns), so every one of them gets its answer.
    const auto closeOnCancel = token.onCancel([queue = worker->queue] { queue.finish(); });
    while (auto job = co_await worker->queue.next()) {
        try {
            job->reply.send(co_await session->translate(job->text));
        } catch (...) {
            job->reply.fail(std::current_exception());
        }
    }
    worker->queue.finish();
    if (alive)
        endService(slot, key, worker);
}

void Translator::endService(int slot, const QString &key, const std::shared_ptr<Worker> &worker)
{
    if (m_workers.value(key) != worker)
        return; // evicted or replaced: the slot belongs to a newer worker
    m_workers.remove(key);
    if (m_slotKeys[slot] == key)
        setSlot(slot, std::nullopt, std::nullopt);
}
