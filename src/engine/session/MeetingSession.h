#pragma once

#include "core/Clock.h"
#include "core/TaskHandle.h"
#include "engine/model/AppLanguage.h"
#include "engine/model/AudioSource.h"
#include "engine/model/ModelContext.h"
#include "engine/session/LevelLimiter.h"
#include "engine/session/LiveMeeting.h"
#include "engine/session/MeetingEnvironment.h"
#include "engine/speech/LiveTranscriber.h"
#include "engine/translation/Translator.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <chrono>
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

class Meeting;
class MeetingLine;

// The running meeting: it ties the captures, the recognizers, the translator and the stored meeting record
// together. A meeting runs through one channel per audio source (two in a two-way meeting), each with its own
// capture, recognizer, consumer of recognition results and translation pump. Start prepares and starts the
// channels and opens the record; each final line is stored at once; Stop stops every capture and recognizer,
// lets the consumers take the last results, waits briefly for running translations and closes the record.
//
// Main thread only, except the capture callbacks: they feed the channel's recognizer and touch nothing of the
// session but its level limiter; audio never reaches the main thread. The session must outlive its start and
// stop calls (the application keeps one for the whole process); its consumers and pumps hold it weakly.
class MeetingSession : public LiveMeeting {
    Q_OBJECT
    Q_PROPERTY(Phase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(float level READ level NOTIFY levelChanged)
    Q_PROPERTY(std::optional<QDateTime> startedAt READ startedAt NOTIFY startedAtChanged)
    Q_PROPERTY(std::optional<QString> errorMessage READ errorMessage WRITE setErrorMessage NOTIFY errorMessageChanged)

public:
    // A consumer that has not ended this long after its recognizer was stopped is cancelled.
    static constexpr core::Duration drainLimit = std::chrono::seconds(2);
    // Stop waits for running translations with this many checks, this far apart.
    static constexpr int translationChecks = 20;
    static constexpr core::Duration translationCheckInterval = std::chrono::milliseconds(100);
    // A quit waits this long at most for the running meeting to end as Stop ends it: shorter than Stop's own
    // limits, so parts that do not answer never make it wait for those.
    static constexpr core::Duration quitStopLimit = std::chrono::milliseconds(1500);

    explicit MeetingSession(MeetingEnvironment environment, QObject *parent = nullptr);
    ~MeetingSession() override;

    Phase phase() const override { return m_phase; }
    const QList<Line> &lines() const override { return m_lines; }
    float level() const override { return m_level; }
    const std::optional<QDateTime> &startedAt() const override { return m_startedAt; }
    // The error banner's text: the last failure's, else, while this run's meetings cannot be kept on disk, the
    // store's trouble (see watchStore). Setting a text shows it; setting none dismisses what is shown: a failure's
    // text goes, and a store trouble stays hidden until the next Start (or until it changes).
    std::optional<QString> errorMessage() const override;
    void setErrorMessage(std::optional<QString> message) override;
    // Follows `store`'s trouble for as long as both live, and shows each notice of a file kept aside once.
    void watchStore(ModelContext *store);
    Translator &translator() { return m_translator; }
    // Failed translations in this meeting.
    int translationFailures() const { return m_translationFailures; }
    // The context and record of the running meeting, until its record is closed.
    ModelContext *context() const { return m_context; }
    const std::shared_ptr<Meeting> &record() const { return m_record; }
    // The channels of the current or last attempted meeting (Stop empties them).
    int channelCount() const { return static_cast<int>(m_channels.size()); }

    // Starts a meeting recognizing `source` and translating into `target`, stored in `context` when one is given
    // (a null context runs a meeting that stores nothing). Only while idle. Never fails: a failure is logged, shown
    // through errorMessage and the phase returns to idle.
    QCoro::Task<void> start(AppLanguage source, AppLanguage target, AudioSource audio, ModelContext *context) override;
    // Ends the running meeting; returns when its record is closed and the phase is idle. Only while running.
    QCoro::Task<void> stop() override;
    // Ends the meeting for a quit of the application as Stop ends it (a Stop under way is waited for, a start under
    // way is stopped once it runs), but never waits longer than `limit`: a record still open then is closed on the
    // spot (closeAtQuit). Returns at once when no meeting runs.
    QCoro::Task<void> stopForQuit(core::Duration limit = quitStopLimit);
    // Closes the running meeting's record at once with its lines as they are (a line still being heard is stored
    // with its text so far), for a quit that cannot wait. Nothing is stored after it for this meeting.
    void closeAtQuit();
    // Warms translation up for the next meeting; only while idle; failures are dropped.
    QCoro::Task<void> prepareTranslation(AppLanguage source, AppLanguage target) override;
    // The line before the newest one.
    std::optional<Line> previousLine() const;

    // The error banner's text while a capture's recording has ended on its own (the sound server went away, say)
    // and the capture waits for it to come back; the meeting keeps running meanwhile.
    static QString captureLostMessage();

    // Closes the meetings that an earlier run left unfinished (a quit or a crash in the middle of a meeting): one
    // with lines ends at its last line's time (at least 1 s after its start), one without lines is deleted; one
    // whose lines cannot be read is left alone.
    static void closeUnfinishedMeetings(ModelContext &context);

private:
    struct Channel {
        Channel(std::shared_ptr<AudioCapture> capture, std::shared_ptr<LiveTranscriber> transcriber, AppLanguage source,
                AppLanguage target, bool isMine)
            : capture(std::move(capture)), transcriber(std::move(transcriber)), source(source), target(target),
              isMine(isMine)
        {
        }

        std::shared_ptr<AudioCapture> capture;
        std::shared_ptr<LiveTranscriber> transcriber;
        AppLanguage source;
        AppLanguage target;
        bool isMine = false;
        std::optional<QUuid> currentLine; // the line that is still partial
        std::deque<QUuid> pending;        // lines waiting for translation, each at most once
        bool isTranslating = false;       // the channel's translation pump is running
        core::TaskHandle<void> consumer;
        bool captureLost = false; // the capture's recording ended on its own and has not come back yet
        // The consumer itself runs the Stop that its stream's failure causes: the teardown must not wait for it.
        bool consumerRunsStop = false;
    };
    using ChannelPtr = std::shared_ptr<Channel>;

    // What the capture callbacks share with the session; they hold it weakly.
    struct CaptureSide {
        CaptureSide(core::Clock &clock, MeetingSession *session) : clock(clock), session(session) {}

        core::Clock &clock;
        QPointer<MeetingSession> session; // read on the main thread only
        LevelLimiter limiter;
    };

    // Start and Stop.
    std::vector<ChannelPtr> makeChannels(AppLanguage source, AppLanguage target, AudioSource audio) const;
    QCoro::Task<void> startChannel(ChannelPtr channel);
    void throwIfFailedWhileStarting() const;
    QCoro::Task<void> failStart(std::exception_ptr error);
    QCoro::Task<void> tearDown();
    static QCoro::Task<void> drainWatchdog(core::TaskHandle<void> consumer, core::Clock &clock, core::CancelToken token);
    QCoro::Task<void> waitForTranslations();
    QCoro::Task<void> recognitionFailed(std::exception_ptr error);

    // Captures whose recording ends on its own and comes back.
    AudioCapture::RecordingHandler recordingHandler(const ChannelPtr &channel);
    void captureRecordingChanged(const ChannelPtr &channel, bool recording);
    void clearCaptureLostMessage();

    // Lines and translation.
    static QCoro::Task<void> consume(LiveTranscriber::Stream stream, QPointer<MeetingSession> session, ChannelPtr channel,
                                     core::CancelToken token);
    void handleUpdate(const QString &text, bool isFinal, const ChannelPtr &channel);
    void enqueueTranslation(const QUuid &id, const ChannelPtr &channel);
    static QCoro::Task<void> runTranslations(QPointer<MeetingSession> session, ChannelPtr channel);
    void applyTranslation(const QUuid &id, const QString &translation);
    void countTranslationFailure(const QUuid &id, const std::exception_ptr &error);

    // Level.
    AudioCapture::BufferCallback bufferCallback(std::shared_ptr<LiveTranscriber> transcriber) const;
    static void handleBuffer(const platform::audio::AudioBufferPtr &buffer, LiveTranscriber &transcriber,
                             const std::weak_ptr<CaptureSide> &side);
    void updateLevel(float value);

    // Storage.
    void persistLine(const QUuid &id);
    void closeRecord();
    void saveContext();

    // The failure's text (none: cleared), and the store trouble's; errorMessageChanged when what is shown changes.
    void setFailureMessage(std::optional<QString> message);
    void setStoreTrouble(std::optional<QString> text);
    template<typename F>
    void changeMessage(F &&change)
    {
        const auto before = errorMessage();
        change();
        if (errorMessage() != before)
            emit errorMessageChanged();
    }

    void setPhase(Phase phase);
    // Assigns an observed field and notifies when the value changed; returns whether it did.
    template<typename T>
    bool assign(T &field, T value, void (MeetingSession::*changed)())
    {
        if (field == value)
            return false;
        field = std::move(value);
        emit(this->*changed)();
        return true;
    }

    MeetingEnvironment m_environment;
    core::Clock &m_clock;

    Phase m_phase = Phase::idle;
    QList<Line> m_lines;
    float m_level = 0;
    std::optional<QDateTime> m_startedAt;
    std::optional<QString> m_errorMessage; // the last failure's text
    std::optional<QString> m_storeTrouble;
    bool m_storeTroubleDismissed = false;
    std::vector<ChannelPtr> m_channels;
    Translator m_translator;
    QHash<QUuid, int> m_indexByID;
    QPointer<ModelContext> m_context;
    std::shared_ptr<Meeting> m_record;
    QHash<QUuid, std::shared_ptr<MeetingLine>> m_storedLines;
    int m_translationFailures = 0;
    bool m_loggedFirstText = false;
    std::shared_ptr<CaptureSide> m_captureSide;

    // A recognition failure that came while the meeting was starting: the start fails with it.
    std::exception_ptr m_failureWhileStarting;
    core::CancelToken m_startToken;
};
