#pragma once

#include "core/OneShot.h"
#include "engine/speech/LiveTranscriber.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <optional>

namespace testing_support {

// A recognizer whose results the test sends (from any thread), for code that runs a meeting. Its start can fail or
// wait until released; its stop delivers the text still pending as a last final result and ends the stream, as
// the real back ends do, unless scripted otherwise. It can also speak by itself, a partial result every so many
// appended frames and a final one every so many more.
class FakeTranscriber final : public LiveTranscriber {
public:
    enum class OnStop {
        finishLastLine,  // a final result for the pending text, then the end of the stream
        endStream,       // the end of the stream, the pending text left unfinished
        leaveStreamOpen, // nothing: the stream stays open (a recognizer that never finishes)
    };

    explicit FakeTranscriber(AppLanguage language);

    QCoro::Task<Stream> start() override;
    void append(const platform::audio::AudioBufferPtr &buffer) override;
    QCoro::Task<void> stop() override;

    // start throws `error`.
    void setStartError(std::exception_ptr error) { m_startError = std::move(error); }
    // Later starts wait until releaseStart.
    void holdStart() { m_startGate.emplace(); }
    void releaseStart();
    void setOnStop(OnStop onStop) { m_onStop = onStop; }

    // Results, from any thread; dropped before start and after the stream has ended.
    void sendPartial(const QString &text) { send(text, false); }
    void sendFinal(const QString &text) { send(text, true); }
    // Ends the stream with `error`, as a back end that gives up.
    void fail(std::exception_ptr error);

    // From now on append makes results: a partial one at every `partialFrames` frames of a line, and the line's
    // final one when it has reached `lineFrames` frames.
    void speakEvery(long partialFrames, long lineFrames);

    bool isStarted() const { return m_stream.has_value(); }
    int startCount() const { return m_starts; }
    int stopCount() const { return m_stops; }
    int appendedBuffers() const { return m_appendedBuffers.load(); }
    // The stream handed out by start.
    const Stream &stream() const { return *m_stream; }

private:
    void send(const QString &text, bool isFinal);

    std::exception_ptr m_startError;
    std::optional<core::OneShot<void>> m_startGate;
    OnStop m_onStop = OnStop::finishLastLine;
    std::optional<Stream> m_stream;
    int m_starts = 0;
    int m_stops = 0;
    std::atomic<int> m_appendedBuffers{0};

    std::mutex m_mutex; // guards what follows
    QString m_pendingText; // the last partial text, not final yet
    long m_partialFrames = 0;
    long m_lineFrames = 0;
    long m_framesInLine = 0;
    long m_lineNumber = 0;
};

} // namespace testing_support
