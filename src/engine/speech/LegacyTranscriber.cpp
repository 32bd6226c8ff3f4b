/*
 * Turns live audio into a sequence of numbered recognition segments and their callbacks into one
 * ordered stream of updates. The monitor, the recognizer's callbacks and stop can each end a
 * segment, and they share one pattern: decide under the lock, collect the recognizer work in a
 * Turnover and the updates in the outbox, then release the lock and call complete, then deliver.
 * The generation number ties a callback to its segment, so one that arrives late is recognized and
 * ignored.
 */
#include "engine/speech/LegacyTranscriber.h"

#include "core/Sleep.h"
#include "engine/log/AppLog.h"

#include <QCoreApplication>

using platform::speech::AuthorizationStatus;

namespace {
const QString category = QStringLiteral("speech");
constexpr auto stableTextLimit = core::seconds(1.2);
constexpr auto segmentLimit = core::seconds(30);
constexpr auto silentSegmentLimit = core::seconds(45);
constexpr auto failureWindow = core::seconds(20);
constexpr std::size_t failureLimit = 5;
constexpr auto monitorPeriod = core::seconds(0.2);
} // namespace

QString LegacyTranscriber::LegacyError::description() const
{
    if (m_kind == Kind::notAuthorized)
        return QStringLiteral("notAuthorized");
    return QStringLiteral("unavailable(\"%1\")").arg(m_languageName);
}

QString LegacyTranscriber::LegacyError::localizedDescription() const
{
    if (m_kind == Kind::notAuthorized)
        return QCoreApplication::translate("LegacyTranscriber", "Speech recognition is not allowed. Allow Orvinta in System Settings > Privacy & Security > Speech Recognition.");
    return QCoreApplication::translate("LegacyTranscriber", "Speech recognition for %1 is not available right now. Check the network connection and try again.")
        .arg(m_languageName);
}

// The segment start is copied from the last change, which relies on m_lastChange being declared
// before m_segmentStart.
LegacyTranscriber::LegacyTranscriber(AppLanguage language, SpeechEnvironment environment)
    : m_language(language), m_environment(environment), m_lastChange(environment.clock->monotonic()),
      m_segmentStart(m_lastChange)
{
}

LegacyTranscriber::~LegacyTranscriber()
{
    // No lock is needed: the monitor and the callbacks reach the object through weak pointers,
    // which can no longer be locked once destruction has begun. Pending text is not reported here;
    // that is left to stop.
    m_monitor.cancel();
    if (m_request)
        m_request->endAudio();
    if (m_task)
        m_task->cancel();
}

bool LegacyTranscriber::isAvailable(AppLanguage language, SpeechEnvironment environment)
{
    const auto recognizer = environment.classic->makeRecognizer(language.speechLocaleIdentifier());
    return recognizer && recognizer->isAvailable();
}

bool LegacyTranscriber::supportsOnDevice(AppLanguage language, SpeechEnvironment environment)
{
    const auto recognizer = environment.classic->makeRecognizer(language.speechLocaleIdentifier());
    return recognizer && recognizer->supportsOnDeviceRecognition();
}

// Also true for a recognizer that exists but cannot be used at the moment, for which isAvailable
// returns false.
bool LegacyTranscriber::hasRecognizer(AppLanguage language, SpeechEnvironment environment)
{
    return environment.classic->makeRecognizer(language.speechLocaleIdentifier()) != nullptr;
}

QCoro::Task<TranscriberStream> LegacyTranscriber::start()
{
    const auto status = co_await m_environment.classic->requestAuthorization();
    if (status != AuthorizationStatus::authorized) {
        logError(category, QStringLiteral("classic recognizer not authorized: %1").arg(static_cast<int>(status)));
        throw LegacyError::notAuthorized();
    }
    auto recognizer = m_environment.classic->makeRecognizer(m_language.speechLocaleIdentifier());
    if (!recognizer || !recognizer->isAvailable())
        throw LegacyError::unavailable(m_language.displayName());
    // Only start writes these two, before the first segment exists, which is why complete can use
    // the recognizer without the lock.
    m_recognizer = std::move(recognizer);
    m_onDevice = m_recognizer->supportsOnDeviceRecognition();
    logInfo(category, QStringLiteral("classic recognizer for %1, onDevice=%2")
                          .arg(m_language.rawValue(), m_onDevice ? QStringLiteral("true") : QStringLiteral("false")));

    TranscriberStream stream;
    Turnover first;
    {
        std::lock_guard lock(m_lock);
        // Set before the first task starts, because handleResult discards whatever arrives while
        // there is no output.
        m_output = stream;
        first = beginSegmentLocked();
    }
    complete(std::move(first));
    // The weak pointer keeps the monitor from holding the transcriber alive. It requires an object
    // owned by a shared pointer; otherwise it would be empty and the monitor would end at its
    // first tick.
    m_monitor = core::spawn([weak = weak_from_this(), clock = m_environment.clock](core::CancelToken token) {
        return runMonitor(weak, clock, std::move(token));
    });
    co_return stream;
}

void LegacyTranscriber::append(const platform::audio::AudioBufferPtr &buffer)
{
    // The request is taken under the lock and fed after it: a buffer that meets a change of segment goes to the
    // ended request and is dropped there, as it would have been a moment later.
    std::shared_ptr<Request> request;
    {
        std::lock_guard lock(m_lock);
        request = m_request;
    }
    if (request)
        request->append(buffer);
}

QCoro::Task<void> LegacyTranscriber::stop()
{
    // The monitor goes first, so that nothing begins a segment while the recognition is torn down. It sleeps on
    // the environment's clock: stop waits for it to end, so nothing touches the clock once stop has returned.
    const auto monitor = std::exchange(m_monitor, {});
    monitor.cancel();
    Turnover teardown;
    {
        std::lock_guard lock(m_lock);
        // Set in the same locked step that retires the segment, so a monitor check already under
        // way cannot begin another one afterwards.
        m_stopped = true;
        const QString pending = std::exchange(m_text, QString());
        teardown = retireLocked();
        // The output is already gone when repeated failures have ended the stream or stop has run
        // before; then nothing is queued and the stream is not finished twice.
        if (auto output = std::exchange(m_output, std::nullopt)) {
            if (!pending.isEmpty())
                m_outbox.push_back(Delivery::of(*output, pending, true));
            m_outbox.push_back(Delivery::end(*output));
        }
    }
    complete(std::move(teardown));
    deliver();
    // A check that was running when the monitor was cancelled may still be completing, and the
    // join waits for that too.
    if (monitor.isValid())
        co_await monitor.join();
}

LegacyTranscriber::Turnover LegacyTranscriber::beginSegmentLocked()
{
    Turnover turnover;
    // An empty Turnover has no next request, so complete starts nothing.
    if (!m_recognizer || m_stopped)
        return turnover;
    // Overwrites the current request and task, so a caller that has to end the old ones takes them
    // out first. The task stays empty until complete has started it outside the lock.
    turnover.nextRequest = std::make_shared<Request>(Request::Options{true, true, m_onDevice});
    turnover.nextGeneration = ++m_generation;
    m_text.clear();
    m_segmentStart = m_lastChange = m_environment.clock->monotonic();
    m_request = turnover.nextRequest;
    m_task.reset();
    return turnover;
}

LegacyTranscriber::Turnover LegacyTranscriber::rotateSegmentLocked()
{
    // Text, request and task are saved first because beginSegmentLocked clears or replaces all
    // three. If it declines to begin a segment, the old request and task are still handed over to
    // be ended.
    const QString text = m_text;
    auto retiredRequest = std::exchange(m_request, nullptr);
    auto retiredTask = std::exchange(m_task, nullptr);
    Turnover turnover = beginSegmentLocked();
    turnover.retiredRequest = std::move(retiredRequest);
    turnover.retiredTask = std::move(retiredTask);
    if (!text.isEmpty() && m_output)
        m_outbox.push_back(Delivery::of(*m_output, text, true));
    return turnover;
}

LegacyTranscriber::Turnover LegacyTranscriber::retireLocked()
{
    Turnover turnover;
    // Raising the number without beginning a segment is what disarms the callbacks: theirs carry
    // the old number and fail the comparison in handleResult.
    ++m_generation;
    turnover.retiredRequest = std::exchange(m_request, nullptr);
    turnover.retiredTask = std::exchange(m_task, nullptr);
    return turnover;
}

void LegacyTranscriber::complete(Turnover turnover)
{
    // The old recognition is ended before the next is started.
    if (turnover.retiredRequest)
        turnover.retiredRequest->endAudio();
    if (turnover.retiredTask)
        turnover.retiredTask->cancel();
    if (!turnover.nextRequest)
        return;
    const auto generation = turnover.nextGeneration;
    // Called without the lock, since the callback takes that lock itself and may come before
    // m_task is stored.
    auto task = m_recognizer->recognitionTask(
        turnover.nextRequest, [weak = weak_from_this(), generation](auto result, auto error) {
            if (auto self = weak.lock())
                self->handleResult(generation, std::move(result), std::move(error));
        });
    bool current = false;
    {
        std::lock_guard lock(m_lock);
        // If segment 7 fails while its task is being created, its callback moves the number to 8
        // and finds no task to retire. Here 8 differs from 7, so the task is not stored but
        // cancelled below.
        current = m_generation == generation;
        if (current)
            m_task = task;
    }
    // The segment ended while its task was being started: whoever ended it has ended its request already.
    if (!current)
        task->cancel();
}

void LegacyTranscriber::deliver()
{
    {
        std::lock_guard lock(m_lock);
        // Another thread, or a yield further up this one, is already emptying the outbox and will
        // pick up what was just queued. A single deliverer keeps the updates in order.
        if (m_delivering)
            return;
        m_delivering = true;
    }
    for (;;) {
        std::deque<Delivery> batch;
        {
            std::lock_guard lock(m_lock);
            // The flag is cleared under the same lock that saw the outbox empty, so an item queued
            // a moment later finds no deliverer and its own thread takes over.
            if (m_outbox.empty()) {
                m_delivering = false;
                return;
            }
            batch.swap(m_outbox);
        }
        // Yielding from the swapped-out batch leaves the lock free, so a consumer may call back
        // into the transcriber without a deadlock.
        for (const auto &delivery : batch) {
            if (delivery.update)
                delivery.output.yield(*delivery.update);
            if (delivery.finish)
                delivery.output.finish(delivery.error);
        }
    }
}

QCoro::Task<void> LegacyTranscriber::runMonitor(std::weak_ptr<LegacyTranscriber> weak, core::Clock *clock, core::CancelToken token)
{
    for (;;) {
        try {
            co_await core::sleep(*clock, monitorPeriod, token);
        } catch (const core::CancelledError &) {
            co_return;
        }
        // The strong reference lasts for one check and is released before the next sleep, so the
        // owner can let go of the transcriber between ticks.
        const auto self = weak.lock();
        if (!self)
            co_return;
        self->checkSegment();
    }
}

void LegacyTranscriber::checkSegment()
{
    Turnover turnover;
    {
        std::lock_guard lock(m_lock);
        const auto now = m_environment.clock->monotonic();
        // Without text only the 45 s limit applies. With text last changed at 10.0 s, a check at
        // 11.1 s keeps the segment and one at 11.3 s ends it; text that keeps changing is cut by
        // the 30 s limit instead.
        const bool rotate = m_text.isEmpty()
            ? now - m_segmentStart > silentSegmentLimit
            : now - m_lastChange > stableTextLimit || now - m_segmentStart > segmentLimit;
        if (rotate)
            turnover = rotateSegmentLocked();
    }
    complete(std::move(turnover));
    deliver();
}

bool LegacyTranscriber::isRoutine(const core::PlatformError &error)
{
    // Domain and code must both match: code 203 from another domain counts as a failure.
    const int code = error.code();
    return error.domain() == QLatin1String("kAFAssistantErrorDomain") && (code == 203 || code == 1107 || code == 1110);
}

void LegacyTranscriber::handleResult(std::int64_t generation, std::optional<platform::speech::RecognitionResult> result,
                                     std::optional<core::PlatformError> error)
{
    Turnover turnover;
    std::optional<QString> warning;
    {
        std::lock_guard lock(m_lock);
        // Without the number check, a late result of a retired segment would overwrite the text of
        // the current one or end it early.
        if (generation != m_generation || !m_output)
            return;
        const auto now = m_environment.clock->monotonic();
        // A result takes precedence: an error that comes with it is not looked at.
        if (result) {
            const QString &text = result->formattedString;
            // Only a real change moves the time, so a recognizer that repeats the same text does
            // not put off the 1.2 s limit.
            if (text != m_text) {
                m_text = text;
                m_lastChange = now;
            }
            // The text was stored above, so the rotation reports this final text rather than the
            // previous partial one.
            if (result->isFinal)
                turnover = rotateSegmentLocked();
            else if (!text.isEmpty())
                m_outbox.push_back(Delivery::of(*m_output, text, false));
        } else if (error && isRoutine(*error)) {
            // Closes the segment with the text it has, without adding to the failures counted
            // below.
            turnover = rotateSegmentLocked();
        } else if (error) {
            // Keeps only failures younger than 20 s. Failures at 0, 5, 10, 15 and 19 s make five
            // and end the stream; had the last come at 20 s, the one at 0 would have been dropped
            // and four would remain. Results in between do not clear the list.
            while (!m_failures.empty() && now - m_failures.front() >= failureWindow)
                m_failures.pop_front();
            m_failures.push_back(now);
            // Only put together here; it is logged once the lock is released.
            warning = QStringLiteral("classic recognizer error %1 %2").arg(error->domain()).arg(error->code());
            if (m_failures.size() >= failureLimit) {
                // Give up. The dropped request and task are ended too, or the recognizer would go on decoding.
                turnover = retireLocked();
                // Emptying m_output makes handleResult drop later callbacks and tells stop that
                // the stream has already been ended.
                const auto output = *std::exchange(m_output, std::nullopt);
                m_outbox.push_back(Delivery::end(output, std::make_exception_ptr(LegacyError::unavailable(m_language.displayName()))));
            } else {
                turnover = rotateSegmentLocked();
            }
        }
    }
    if (warning)
        logWarn(category, *warning);
    complete(std::move(turnover));
    deliver();
}
