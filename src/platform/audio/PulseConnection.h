#pragma once

#include <QByteArray>
#include <QString>

#include <pulse/pulseaudio.h>

#include <functional>
#include <optional>

namespace platform::audio {

// A connection to the sound server, served by a thread of its own (PulseAudio's threaded main loop). Whatever
// touches the connection or its streams holds the loop's lock (`Lock`). Callbacks run on the loop thread with the
// lock already held: they must not take it, nor wait.
class PulseConnection {
public:
    struct Source {
        QByteArray name;
        pa_sample_spec spec{};
        pa_channel_map channelMap{};
        bool isMonitor = false;
    };
    using EventHandler = std::function<void(pa_subscription_event_type_t type, std::uint32_t index)>;

    explicit PulseConnection(QByteArray clientName);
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

    // The rest: with the lock held, never on the loop thread; these block until the server answers.

    // Connects when there is no ready connection (also after the server went away). False when no server answers.
    bool connect();
    pa_context *context() const { return m_context; }
    // Waits for a signal from a callback; releases the lock meanwhile.
    void wait();
    // Wakes `wait` (from callbacks).
    void signal();
    // Runs an operation to its end and releases it.
    void finish(pa_operation *operation);

    std::optional<QByteArray> defaultSourceName();
    std::optional<Source> source(const QByteArray &name);
    // The monitor of the default output; none when there is no default output.
    std::optional<QByteArray> defaultSinkMonitor();

    // Subscribes to the server's change events; renewed after every reconnection. `handler` runs on the loop
    // thread.
    void subscribe(pa_subscription_mask_t mask, EventHandler handler);

    // The last error of the connection, as a platform error's code and text.
    int errorCode() const;
    QString errorText() const;

private:
    void dropContext();
    // A name from the server's information (the default sink's or source's).
    std::optional<QByteArray> serverName(const char *pa_server_info::*field);
    void applySubscription();

    QByteArray m_clientName;
    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    pa_subscription_mask_t m_mask = PA_SUBSCRIPTION_MASK_NULL;
    EventHandler m_eventHandler;
    bool m_closed = false;
};

} // namespace platform::audio
