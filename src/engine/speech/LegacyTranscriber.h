#pragma once

#include "core/AppError.h"
#include "core/TaskHandle.h"
#include "engine/model/AppLanguage.h"
#include "engine/speech/SpeechEnvironment.h"
#include "engine/speech/TranscriberUpdate.h"
#include "platform/audio/AudioBuffer.h"
#include "platform/speech/RecognitionRequest.h"

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

// Speech recognition with the classic recognizer. The audio is cut into segments, each one recognition request
// with its task: a segment's text is reported as final, and a new segment begun, when the text has not changed
// for more than 1.2 s, when the segment has run for more than 30 s, when the recognizer reports a final result
// or one of its routine errors; a segment that has recognized nothing for more than 45 s is begun afresh
// without an update. A monitor checks the segment every 0.2 s. Five other errors within 20 s end the stream
// with `unavailable`.
//
// Owned by a shared pointer (the monitor and the result handlers hold it weakly); the owner calls stop before
// dropping it. `m_lock` guards the fields from `m_request` to `m_output`; calls into the recognizer and every
// yield happen after it is released.
class LegacyTranscriber : public std::enable_shared_from_this<LegacyTranscriber> {
public:
    class LegacyError : public core::AppError {
    public:
        enum class Kind { unavailable, notAuthorized };
        static LegacyError unavailable(QString languageName) { return {Kind::unavailable, std::move(languageName)}; }
        static LegacyError notAuthorized() { return {Kind::notAuthorized, {}}; }

        Kind kind() const { return m_kind; }
        QString description() const override;
        QString localizedDescription() const override;

    private:
        LegacyError(Kind kind, QString languageName) : m_kind(kind), m_languageName(std::move(languageName)) {}
        Kind m_kind;
        QString m_languageName;
    };

    explicit LegacyTranscriber(AppLanguage language, SpeechEnvironment environment);
    ~LegacyTranscriber();

    // Throws LegacyError when not authorized or when the recognizer is missing or unavailable.
    QCoro::Task<TranscriberStream> start();
    // Any thread: hands the buffer to the current segment's request; dropped when there is none.
    void append(const platform::audio::AudioBufferPtr &buffer);
    // Reports the pending text as final and finishes the stream.
    QCoro::Task<void> stop();

    // Probes that make a fresh recognizer for the language and let it go.
    static bool isAvailable(AppLanguage language, SpeechEnvironment environment);
    static bool supportsOnDevice(AppLanguage language, SpeechEnvironment environment);
    static bool hasRecognizer(AppLanguage language, SpeechEnvironment environment);

private:
    using Request = platform::speech::RecognitionRequest;
    using Task = platform::speech::RecognitionTask;

    // What a change of segment leaves to do once the lock is released.
    struct Turnover {
        std::shared_ptr<Request> retiredRequest;
        std::shared_ptr<Task> retiredTask;
        std::shared_ptr<Request> nextRequest; // the new segment's request, whose task is still to start
        std::int64_t nextGeneration = 0;
    };
    // An update or the end of the stream, queued under the lock and delivered after it in the same order.
    struct Delivery {
        TranscriberStream output;
        std::optional<TranscriberUpdate> update;
        bool finish = false;
        std::exception_ptr error;

        static Delivery of(TranscriberStream output, QString text, bool isFinal)
        {
            return {std::move(output), TranscriberUpdate{std::move(text), isFinal}, false, nullptr};
        }
        static Delivery end(TranscriberStream output, std::exception_ptr error = nullptr)
        {
            return {std::move(output), std::nullopt, true, std::move(error)};
        }
    };

    // These run under m_lock.
    Turnover beginSegmentLocked();
    // Reports the segment's text as final (when not empty) and begins the next one.
    Turnover rotateSegmentLocked();
    // Takes the request and task away and makes every callback of theirs harmless.
    Turnover retireLocked();
    // Outside the lock: ends the retired request and task and starts the next task.
    void complete(Turnover turnover);
    // Outside the lock: yields what is queued, in order, unless another thread is already doing it.
    void deliver();

    void checkSegment();
    void handleResult(std::int64_t generation, std::optional<platform::speech::RecognitionResult> result,
                      std::optional<core::PlatformError> error);
    static QCoro::Task<void> runMonitor(std::weak_ptr<LegacyTranscriber> weak, core::Clock *clock, core::CancelToken token);
    static bool isRoutine(const core::PlatformError &error);

    const AppLanguage m_language;
    const SpeechEnvironment m_environment;
    std::shared_ptr<platform::speech::Recognizer> m_recognizer;
    bool m_onDevice = false;

    std::mutex m_lock;
    std::shared_ptr<Request> m_request;
    std::shared_ptr<Task> m_task;
    std::int64_t m_generation = 0;
    QString m_text;
    core::Duration m_lastChange;
    core::Duration m_segmentStart;
    std::deque<core::Duration> m_failures;
    std::optional<TranscriberStream> m_output;
    bool m_stopped = false; // no segment begins after stop
    std::deque<Delivery> m_outbox;
    bool m_delivering = false;

    core::TaskHandle<void> m_monitor;
};
