#include "engine/session/MeetingSession.h"

#include "core/AppError.h"
#include "core/Sleep.h"
#include "engine/log/AppLog.h"
#include "engine/model/Meeting.h"
#include "engine/model/ModelContext.h"

#include <algorithm>

namespace {
const QString meetingCategory = QStringLiteral("meeting");
} // namespace

MeetingSession::MeetingSession(MeetingEnvironment environment, QObject *parent)
    : LiveMeeting(parent), m_environment(std::move(environment)),
      m_clock(m_environment.clock ? *m_environment.clock : core::Clock::system()),
      m_translator(m_environment.translation, m_clock, m_environment.settings, m_environment.capabilities),
      m_captureSide(std::make_shared<CaptureSide>(m_clock, this))
{
}

MeetingSession::~MeetingSession()
{
    // Consumers still reading let go of their channels (and so of the captures and recognizers).
    for (const auto &channel : m_channels)
        channel->consumer.cancel();
}

std::optional<QString> MeetingSession::errorMessage() const
{
    if (m_errorMessage)
        return m_errorMessage;
    if (m_storeTrouble && !m_storeTroubleDismissed)
        return m_storeTrouble;
    return std::nullopt;
}

void MeetingSession::setErrorMessage(std::optional<QString> message)
{
    changeMessage([&] {
        if (!message && !m_errorMessage)
            m_storeTroubleDismissed = true;
        m_errorMessage = std::move(message);
    });
}

void MeetingSession::setFailureMessage(std::optional<QString> message)
{
    changeMessage([&] { m_errorMessage = std::move(message); });
}

void MeetingSession::setStoreTrouble(std::optional<QString> text)
{
    changeMessage([&] {
        if (text != m_storeTrouble)
            m_storeTroubleDismissed = false;
        m_storeTrouble = std::move(text);
    });
}

void MeetingSession::watchStore(ModelContext *store)
{
    if (!store)
        return;
    const auto follow = [this, store] {
        const auto trouble = store->trouble();
        setStoreTrouble(trouble ? std::optional(StoreTroubles::text(*trouble)) : std::nullopt);
    };
    follow();
    connect(store, &ModelContext::troubleChanged, this, follow);
    if (store->notice())
        setFailureMessage(store->notice());
    connect(store, &ModelContext::noticeGiven, this, [this](const QString &text) { setFailureMessage(text); });
}

void MeetingSession::setPhase(Phase phase)
{
    assign(m_phase, phase, &MeetingSession::phaseChanged);
}

std::optional<MeetingSession::Line> MeetingSession::previousLine() const
{
    if (m_lines.size() < 2)
        return std::nullopt;
    return m_lines.at(m_lines.size() - 2);
}

QCoro::Task<void> MeetingSession::prepareTranslation(AppLanguage source, AppLanguage target)
{
    if (m_phase != Phase::idle || source == target)
        co_return;
    try {
        co_await m_translator.prepare(source, target);
    } catch (...) {
        // A warm-up only: the meeting's own start prepares again and reports a failure there.
    }
}

std::vector<MeetingSession::ChannelPtr> MeetingSession::makeChannels(AppLanguage source, AppLanguage target,
                                                                     AudioSource audio) const
{
    std::vector<ChannelPtr> channels;
    const auto add = [&](AudioSource capture, AppLanguage spoken, AppLanguage translated, bool isMine) {
        channels.push_back(std::make_shared<Channel>(m_environment.makeCapture(capture),
                                                     m_environment.makeTranscriber(spoken), spoken, translated, isMine));
    };
    switch (audio.value()) {
    case AudioSource::system:
        add(AudioSource::system, source, target, false);
        break;
    case AudioSource::microphone:
        add(AudioSource::microphone, source, target, false);
        break;
    case AudioSource::both:
        add(AudioSource::system, source, target, false);
        // The user answers in the meeting's target language; their lines are translated back.
        if (source != target)
            add(AudioSource::microphone, target, source, true);
        break;
    }
    return channels;
}

QCoro::Task<void> MeetingSession::start(AppLanguage source, AppLanguage target, AudioSource audio, ModelContext *context)
{
    if (m_phase != Phase::idle)
        co_return;
    setPhase(Phase::starting);
    // A failure of an earlier meeting goes; a store trouble that still holds is shown again.
    changeMessage([this] {
        m_errorMessage.reset();
        m_storeTroubleDismissed = false;
    });
    logInfo(meetingCategory, QStringLiteral("start requested: %1 -> %2, audio=%3")
                                 .arg(source.rawValue(), target.rawValue(), audio.rawValue()));
    const QDateTime requestedAt = m_clock.now();

    if (!m_lines.isEmpty()) {
        m_lines.clear();
        emit linesReset();
    }
    m_indexByID.clear();
    m_storedLines.clear();
    m_translationFailures = 0;
    m_loggedFirstText = false;
    m_record.reset();
    m_context = context;
    m_failureWhileStarting = nullptr;
    m_startToken = core::CancelToken();

    // Every channel is in the list before the first is prepared, so a failure tears all of them down.
    m_channels = makeChannels(source, target, audio);
    std::exception_ptr failure;
    try {
        const auto channels = m_channels;
        for (const auto &channel : channels)
            co_await startChannel(channel);
    } catch (...) {
        failure = std::current_exception();
    }
    // A recognizer that failed meanwhile is the cause, also of a preparation its failure cut short.
    if (m_failureWhileStarting)
        failure = m_failureWhileStarting;
    if (failure) {
        co_await failStart(failure);
        co_return;
    }

    const QDateTime now = m_clock.now();
    assign(m_startedAt, std::optional<QDateTime>(now), &MeetingSession::startedAtChanged);
    if (m_context) {
        // Saved with the first stored line.
        auto meeting = std::make_shared<Meeting>(now, 0, source.rawValue(), target.rawValue());
        meeting->setFinished(false);
        meeting->setCloudID(Meeting::makeCloudID(now));
        m_context->insert(meeting);
        m_record = std::move(meeting);
        // Lines that became final while the meeting was starting are stored now that their record exists.
        const QList<Line> lines = m_lines;
        for (const Line &line : lines) {
            if (line.isFinal)
                persistLine(line.id);
        }
    }
    setPhase(Phase::running);
    logInfo(meetingCategory, QStringLiteral("running after %1 ms, channels=%2")
                                 .arg(requestedAt.msecsTo(m_clock.now()))
                                 .arg(m_channels.size()));
}

QCoro::Task<void> MeetingSession::startChannel(ChannelPtr channel)
{
    if (channel->source != channel->target) {
        co_await m_translator.prepare(channel->source, channel->target, m_startToken);
        throwIfFailedWhileStarting();
    }
    const LiveTranscriber::Stream stream = co_await channel->transcriber->start();
    throwIfFailedWhileStarting();
    // Reading before the capture starts, so no result can come before its consumer.
    channel->consumer = core::spawn([session = QPointer<MeetingSession>(this), channel, stream](core::CancelToken token) {
        return consume(stream, session, channel, std::move(token));
    });
    // Last: no audio reaches a recognizer before it has started.
    channel->capture->setRecordingHandler(recordingHandler(channel));
    co_await channel->capture->start(bufferCallback(channel->transcriber));
    throwIfFailedWhileStarting();
}

void MeetingSession::throwIfFailedWhileStarting() const
{
    if (m_failureWhileStarting)
        std::rethrow_exception(m_failureWhileStarting);
}

QCoro::Task<void> MeetingSession::failStart(std::exception_ptr error)
{
    logError(meetingCategory, QStringLiteral("start failed: ") + core::describe(error));
    co_await tearDown();
    setFailureMessage(core::localizedDescribe(error));
    setPhase(Phase::idle);
}

QCoro::Task<void> MeetingSession::recognitionFailed(std::exception_ptr error)
{
    if (m_phase != Phase::starting && m_phase != Phase::running)
        co_return;
    logError(meetingCategory, QStringLiteral("recognition failed: ") + core::describe(error));
    setFailureMessage(core::localizedDescribe(error));
    if (m_phase == Phase::starting) {
        // A meeting must not go on with a dead channel: the start takes its failure path at its next step (and
        // a translation preparation under way is cut short). The first failure is the one it reports.
        if (!m_failureWhileStarting)
            m_failureWhileStarting = error;
        m_startToken.cancel();
        co_return;
    }
    co_await stop();
}

QCoro::Task<void> MeetingSession::stop()
{
    if (m_phase != Phase::running)
        co_return;
    setPhase(Phase::stopping);
    logInfo(meetingCategory, QStringLiteral("stop requested: lines=%1, translationFailures=%2")
                                 .arg(m_lines.size())
                                 .arg(m_translationFailures));
    // A quit may end the process's stores while a stop that did not end in time still waits.
    const QPointer<MeetingSession> self(this);
    co_await tearDown();
    if (!self)
        co_return;
    // No capture waits for its sound to come back any more.
    for (const auto &channel : m_channels)
        channel->captureLost = false;
    clearCaptureLostMessage();
    co_await waitForTranslations();
    if (!self)
        co_return;
    closeRecord();
    m_channels.clear();
    assign(m_level, 0.0f, &MeetingSession::levelChanged);
    assign(m_startedAt, std::optional<QDateTime>(), &MeetingSession::startedAtChanged);
    setPhase(Phase::idle);
}

QCoro::Task<void> MeetingSession::tearDown()
{
    // Nothing of the session is touched after the first wait: it may be gone by then (see stop).
    const auto channels = m_channels;
    core::Clock *clock = &m_clock;
    // All audio and every recognizer stop before the first consumer is awaited.
    for (const auto &channel : channels) {
        co_await channel->capture->stop();
        co_await channel->transcriber->stop();
    }
    for (const auto &channel : channels) {
        if (!channel->consumer.isValid())
            continue;
        // A consumer that is itself running this teardown would wait for its own end, which never comes.
        if (!channel->consumerRunsStop) {
            const auto consumer = channel->consumer;
            const auto watchdog = core::spawn([consumer, clock](core::CancelToken token) {
                return drainWatchdog(consumer, *clock, std::move(token));
            });
            co_await consumer.join();
            watchdog.cancel();
        }
        channel->consumer = {};
    }
}

QCoro::Task<void> MeetingSession::drainWatchdog(core::TaskHandle<void> consumer, core::Clock &clock, core::CancelToken token)
{
    try {
        co_await core::sleep(clock, drainLimit, token);
    } catch (const core::CancelledError &) {
        co_return;
    }
    consumer.cancel();
}

QCoro::Task<void> MeetingSession::waitForTranslations()
{
    const QPointer<MeetingSession> self(this);
    for (int check = 0; check < translationChecks && self; ++check) {
        const bool translating = std::any_of(m_channels.begin(), m_channels.end(),
                                             [](const ChannelPtr &channel) { return channel->isTranslating; });
        if (!translating)
            co_return;
        try {
            co_await core::sleep(m_clock, translationCheckInterval);
        } catch (...) {
            // A sleep cut short is followed by the next check at once.
        }
    }
}
