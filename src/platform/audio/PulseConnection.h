#pragma once

#include "core/AppError.h"
#include "core/Clock.h"

#include <QByteArray>
#include <QString>

#include <pulse/pulseaudio.h>

#include <functional>
#include <memory>
#include <optional>

namespace platform::audio {

// A connection to the sound server, served by a thread of its own (PulseAudio's threaded main loop). Whatever
// touches the connection or its streams holds the loop's lock (`Lock`). Callbacks run on the loop thread with the
// lock already held: they must not take it, nor wait.
//
// The server must answer every request within `answerTimeLimit` on the clock: a wait that runs out drops the
// connection (its streams end) and fails. While `watch` is on, the server is asked for a sign of life every
// `answerTimeLimit`; one that stays unanswered for as long drops the connection too, so that a server that hangs
// ends the recordings as one that went away does.
class PulseConnection {
public:
    static constexpr core::Duration answerTimeLimit = std::chrono::seconds(4);

    struct Source {
        QByteArray name;
        pa_sample_spec spec{};
        pa_channel_map channelMap{};
        bool isMonitor = false;
    };
    struct Output {
        QByteArray sink;
        QByteArray monitor;
    };
    using EventHandler = std::function<void(pa_subscription_event_type_t type, std::uint32_t index)>;
    struct Defaults {
        QByteArray sink;
        QByteArray source;
    };
    using DefaultsHandler = std::function<void(const Defaults &defaults)>;

    PulseConnection(QByteArray clientName, core::Clock &clock);
    ~PulseConnection();
    PulseConnection(const PulseConnection &) = delete;
    PulseConnection &operator=(const PulseConnection &) = delete;

    class Lock {
    public:
        explicit Lock(PulseConnection &connection);
        ~Lock();
        Lock(const Lock &) = delete;
        Lock &operator=(const Lock &) = delete;

    private:
        pa_threaded_mainloop *m_loop;
    };

    // Ends the loop thread and the connection: no callback runs afterwards. Owners call it before their own
    // state goes away; the lock must not be held.
    void close();

    // The rest: with the lock held, never on the loop thread; these block until the server answers or the time
    // limit runs out.

    // Connects when there is no ready connection (also after the server went away). False when no server answers.
    bool connect();
    pa_context *context() const { return m_context; }
    // Waits until `done()` holds, releasing the lock meanwhile; false (with the connection dropped) when the time
    // limit ran out first.
    bool waitFor(const std::function<bool()> &done);
    // Wakes waiters (from callbacks).
    void signal();
    // Runs an operation to its end and releases it. False when the server did not answer in time.
    bool finish(pa_operation *operation);

    std::optional<QByteArray> defaultSourceName();
    std::optional<Source> source(const QByteArray &name);
    // The default output and its monitor; none when there is no default output.
    std::optional<Output> defaultOutput();

    // Subscribes to the server's change events; renewed after every reconnection. `handler` runs on the loop
    // thread.
    void subscribe(pa_subscription_mask_t mask, EventHandler handler);

    // Asks for the server's default output and input without waiting: `handler` gets them on the loop thread,
    // unless the connection is dropped first. Also from the loop thread; replaces the handler given before.
    void askDefaults(DefaultsHandler handler);

    // Asks for signs of life while on (see above). Also from the loop thread.
    void watch(bool on);

    // Connected, and the server answered the last request in time.
    bool isConnected() const;
    // The last error of the connection, as a platform error's code and text, and as the error itself.
    int errorCode() const;
    QString errorText() const;
    core::PlatformError error() const;
    // Why the connection was dropped for lack of an answer (PA_ERR_TIMEOUT); 0 when it was not.
    int lostCode() const { return m_context ? 0 : m_lostCode; }

private:
    struct Alarm;

    void dropContext();
    // Drops the connection because the server did not answer in time.
    void giveUp();
    // A name from the server's information (the default sink's or source's).
    std::optional<QByteArray> serverName(const char *pa_server_info::*field);
    void applySubscription();
    // Wakes the loop thread at `deadline` on the clock.
    void setAlarm(core::Duration deadline);
    // On the loop thread.
    void onAlarm();
    void checkSignsOfLife();

    QByteArray m_clientName;
    core::Clock &m_clock;
    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    pa_subscription_mask_t m_mask = PA_SUBSCRIPTION_MASK_NULL;
    EventHandler m_eventHandler;
    DefaultsHandler m_defaultsHandler;
    bool m_closed = false;
    // The reason of the last drop for lack of an answer; 0 once connected again.
    int m_lostCode = 0;
    std::shared_ptr<Alarm> m_alarm;
    // Signs of life, while watched.
    bool m_watching = false;
    bool m_pingOutstanding = false;
    core::Duration m_nextCheck{0};
};

} // namespace platform::audio
