#pragma once

#include "core/CancelToken.h"
#include "core/Clock.h"
#include "core/SerialQueue.h"
#include "engine/audio/AudioCapture.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <exception>
#include <functional>

// Brings a capture's recording back after it ended on its own (the sound server went away, or the recorded
// device did). The capture reports the end on its serial queue; the recovery writes a WARN line, tells the
// capture's owner, and from then on tries the capture's restart every `retryInterval` on the clock, each try on
// the capture's queue so that it never races a stop, until the recording runs again or the capture stops. A
// recording that runs again, through a try or otherwise, writes another WARN line and tells the owner.
//
// The capture owns it, calls it on its queue (start, the end, stop) and calls `stop` on its queue before it goes
// away, which it does on the main thread. The owner is told on the main thread, never after stop.
class CaptureRecovery {
public:
    static constexpr core::Duration retryInterval = std::chrono::seconds(1);
    // On the queue: starts the recording again; throws while it cannot.
    using Restart = std::function<void()>;

    // `name` begins the log lines: "<name> capture lost: <reason>", "<name> capture resumed".
    CaptureRecovery(QString name, core::Clock &clock, core::SerialQueue &queue, Restart restart);

    // On the main thread, before the capture starts.
    void setHandler(AudioCapture::RecordingHandler handler) { m_handler = std::move(handler); }

    // The rest on the queue.
    // The capture starts recording.
    void start();
    // The recording ended on its own. Nothing happens while it is already lost, or after stop.
    void ended(const std::exception_ptr &reason);
    // The recording runs again by other means (a restart after a configuration change). Nothing happens unless
    // it was lost.
    void resumed();
    // The capture stops: no more tries, and the owner is not told any more.
    void stop();
    bool isLost() const { return m_lost; }

private:
    // On the main thread, while `tries` is not cancelled (which stop does before the capture can go away).
    static QCoro::Task<void> retry(CaptureRecovery *self, core::CancelToken tries);
    // On the queue: whether the tries are over.
    bool tryRestart(const core::CancelToken &tries);
    void tell(bool recording);

    QString m_name;
    core::Clock &m_clock;
    core::SerialQueue &m_queue;
    Restart m_restart;
    AudioCapture::RecordingHandler m_handler; // read-only once started
    // Queue only.
    bool m_lost = false;
    core::CancelToken m_running; // cancelled by stop
    core::CancelToken m_tries;   // the tries since the last end; cancelled when they are over
};
