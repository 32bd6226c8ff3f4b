/*
 * Keeps a PulseAudio context on a threaded main loop and turns its asynchronous requests into
 * blocking calls. A caller holding the lock starts an operation, then sleeps in waitFor until a
 * callback on the loop thread stores the reply and signals. Timers from setAlarm bound each wait,
 * and one that runs out drops the whole context together with its streams. The same timers drive
 * the pings that find a silent server while watching is on. Since a wait can leave m_context null,
 * code that goes on after one has to look at it again.
 */
#include "platform/audio/PulseConnection.h"

#include "core/AppError.h"
#include "core/MainThread.h"

#include <mutex>

namespace platform::audio {

namespace {

// Filled by one introspection callback, then the waiting caller is woken.
template<typename T>
struct Reply {
    // The callback gets only this struct as its user data, so the connection to signal travels
    // with the value.
    PulseConnection *connection;
    // Stays empty both when the server knows no such object and when the request fails;
    // isConnected tells the two apart.
    std::optional<T> value;
};

} // namespace

// What the clock's timers (on the main thread) reach the connection through, while it is open.
struct PulseConnection::Alarm {
    // Held by a timer for as long as it uses the connection, so that close cannot stop and free
    // the loop under it.
    std::mutex mutex;
    PulseConnection *connection = nullptr;
};

PulseConnection::PulseConnection(QByteArray clientName, core::Clock &clock)
    : m_clientName(std::move(clientName)), m_clock(clock), m_alarm(std::make_shared<Alarm>())
{
    m_alarm->connection = this;
    m_loop = pa_threaded_mainloop_new();
    pa_threaded_mainloop_set_name(m_loop, "orvinta-pulse");
    pa_threaded_mainloop_start(m_loop);
}

PulseConnection::~PulseConnection()
{
    // The loop may be freed only once its thread has ended and the context is released. After an
    // owner's own close this call returns at once.
    close();
    pa_threaded_mainloop_free(m_loop);
}

PulseConnection::Lock::Lock(PulseConnection &connection) : m_loop(connection.m_loop)
{
    pa_threaded_mainloop_lock(m_loop);
}

PulseConnection::Lock::~Lock()
{
    pa_threaded_mainloop_unlock(m_loop);
}

void PulseConnection::close()
{
    if (m_closed)
        return;
    m_closed = true;
    {
        // Waits for a timer that is using the connection and cuts off later ones. That timer takes
        // the loop's lock while it holds this mutex, so calling close with the loop's lock held
        // could deadlock here.
        const std::lock_guard guard(m_alarm->mutex);
        m_alarm->connection = nullptr;
    }
    // Joins the loop thread, so dropContext can then run without the lock: no callback runs beside
    // it.
    pa_threaded_mainloop_stop(m_loop);
    dropContext();
}

void PulseConnection::dropContext()
{
    m_pingOutstanding = false;
    // m_context is null before the disconnect, because the end handlers called from there read
    // lostCode, which reports a reason only without a context.
    pa_context *context = std::exchange(m_context, nullptr);
    if (!context)
        return;
    pa_context_set_state_callback(context, nullptr, nullptr);
    pa_context_set_subscribe_callback(context, nullptr, nullptr);
    // Its streams end here, their handlers told.
    pa_context_disconnect(context);
    pa_context_unref(context);
}

void PulseConnection::giveUp()
{
    // Set before the drop, as the streams' end handlers run inside it and ask for this code.
    m_lostCode = PA_ERR_TIMEOUT;
    dropContext();
}

bool PulseConnection::connect()
{
    if (m_closed)
        return false;
    // A ready context is reused. One in another state cannot be revived, so it is dropped and a
    // new one made.
    if (m_context && pa_context_get_state(m_context) == PA_CONTEXT_READY)
        return true;
    dropContext();
    m_lostCode = 0;
    m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), m_clientName.constData());
    if (!m_context)
        return false;
    pa_context_set_state_callback(
        m_context, [](pa_context *, void *self) { static_cast<PulseConnection *>(self)->signal(); }, this);
    // PA_CONTEXT_NOAUTOSPAWN makes a missing server a failure instead of starting one.
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return false;
    // Ends on a failed or terminated state too, so a refused connection does not use up the time
    // limit.
    const bool answered = waitFor([this] {
        const auto state = pa_context_get_state(m_context);
        return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
    });
    // After a timeout m_context is already null, so `answered` must be tested first.
    if (!answered || pa_context_get_state(m_context) != PA_CONTEXT_READY)
        return false;
    applySubscription();
    // The subscription waits for the server as well and may have dropped the context.
    return m_context != nullptr;
}

bool PulseConnection::waitFor(const std::function<bool()> &done)
{
    if (done())
        return true;
    const core::Duration deadline = m_clock.monotonic() + answerTimeLimit;
    setAlarm(deadline);
    // A wakeup says only that something happened, so both conditions are tested again. A wait
    // begun at 10 s has its deadline at 14 s: a signal at 12 s with nothing done sleeps again, the
    // alarm at 14 s gives up.
    while (!done()) {
        if (m_clock.monotonic() >= deadline) {
            giveUp();
            return false;
        }
        pa_threaded_mainloop_wait(m_loop);
    }
    return true;
}

void PulseConnection::signal()
{
    // With 0 the loop thread does not wait for the woken caller to confirm.
    pa_threaded_mainloop_signal(m_loop, 0);
}

bool PulseConnection::finish(pa_operation *operation)
{
    if (!operation)
        return false;
    // An operation cancelled by a lost connection counts as answered, so callers check isConnected
    // besides.
    const bool answered =
        waitFor([operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; });
    // Our own reference keeps the operation readable even when the wait dropped its context.
    pa_operation_unref(operation);
    return answered;
}

void PulseConnection::setAlarm(core::Duration deadline)
{
    // Deadlines are judged on the clock. Its timers are set and run on the main thread; the one that falls due
    // wakes the loop thread.
    core::postToMain([alarm = m_alarm, clock = &m_clock, deadline] {
        // The timer holds the shared alarm instead of `this`: nothing cancels it, so it may fall
        // due after the connection is gone.
        clock->schedule(deadline, [alarm] {
            const std::lock_guard guard(alarm->mutex);
            PulseConnection *connection = alarm->connection;
            if (!connection)
                return;
            pa_threaded_mainloop_lock(connection->m_loop);
            // Moves onAlarm to the loop thread, where the end handlers it may set off have to run.
            pa_mainloop_api_once(
                pa_threaded_mainloop_get_api(connection->m_loop),
                [](pa_mainloop_api *, void *self) { static_cast<PulseConnection *>(self)->onAlarm(); }, connection);
            pa_threaded_mainloop_unlock(connection->m_loop);
        });
    });
    // The loop's own timer wakes it as well when that much real time has passed, so that a deadline on the real
    // clock holds even while the main thread waits for this connection's owner.
    const auto remaining = std::chrono::duration_cast<std::chrono::microseconds>(deadline - m_clock.monotonic());
    timeval at{};
    pa_gettimeofday(&at);
    // A deadline already past gives a delay of 0; a negative count would turn into a huge unsigned
    // one.
    pa_timeval_add(&at, static_cast<pa_usec_t>(std::max<std::int64_t>(remaining.count(), 0)));
    pa_mainloop_api *api = pa_threaded_mainloop_get_api(m_loop);
    api->time_new(
        api, &at,
        [](pa_mainloop_api *a, pa_time_event *event, const timeval *, void *self) {
            a->time_free(event);
            static_cast<PulseConnection *>(self)->onAlarm();
        },
        this);
}

void PulseConnection::onAlarm()
{
    // A waiter looks at its own deadline.
    signal();
    // Alarms carry no purpose, so those of ordinary waits arrive here too; the check compares the
    // time with m_nextCheck itself.
    checkSignsOfLife();
}

void PulseConnection::watch(bool on)
{
    if (m_watching == on)
        return;
    m_watching = on;
    m_pingOutstanding = false;
    if (on) {
        // Watched from 100 s on, the server is pinged at 104 s; if that stays unanswered, the
        // connection is dropped at 108 s.
        m_nextCheck = m_clock.monotonic() + answerTimeLimit;
        setAlarm(m_nextCheck);
    }
}

void PulseConnection::checkSignsOfLife()
{
    if (!m_watching || !m_context || m_clock.monotonic() < m_nextCheck)
        return;
    if (m_pingOutstanding) {
        giveUp();
        return;
    }
    pa_operation *ping = pa_context_get_server_info(
        m_context,
        [](pa_context *, const pa_server_info *, void *self) {
            // That a reply came is all that counts; its content is ignored.
            static_cast<PulseConnection *>(self)->m_pingOutstanding = false;
        },
        this);
    if (!ping)
        return; // no connection any more: its streams have ended already
    pa_operation_unref(ping);
    // Replies arrive on this same thread, so none can come before the flag is set.
    m_pingOutstanding = true;
    m_nextCheck = m_clock.monotonic() + answerTimeLimit;
    setAlarm(m_nextCheck);
}

std::optional<QByteArray> PulseConnection::serverName(const char *pa_server_info::*field)
{
    struct NameReply {
        PulseConnection *connection;
        const char *pa_server_info::*field;
        std::optional<QByteArray> value;
    } reply{this, field, {}};
    // The reply lives on this stack: an operation that runs out of time is cancelled with the connection and
    // calls back no more.
    finish(pa_context_get_server_info(
        m_context,
        [](pa_context *, const pa_server_info *info, void *data) {
            auto *r = static_cast<NameReply *>(data);
            // `info` is null when the request failed, and the name is null when there is no such
            // default.
            if (info && info->*(r->field))
                r->value = QByteArray(info->*(r->field));
            r->connection->signal();
        },
        &reply));
    return reply.value;
}

std::optional<QByteArray> PulseConnection::defaultSourceName()
{
    return serverName(&pa_server_info::default_source_name);
}

std::optional<PulseConnection::Source> PulseConnection::source(const QByteArray &name)
{
    Reply<Source> reply{this, {}};
    finish(pa_context_get_source_info_by_name(
        m_context, name.constData(),
        [](pa_context *, const pa_source_info *info, int, void *data) {
            auto *r = static_cast<Reply<Source> *>(data);
            // A found source brings two calls, one with `info` and one with null at the end of the
            // list, which must not clear the value. The fields are copied because `info` is valid
            // only during the callback.
            if (info)
                r->value = Source{info->name, info->sample_spec, info->channel_map,
                                  info->monitor_of_sink != PA_INVALID_INDEX};
            r->connection->signal();
        },
        &reply));
    return reply.value;
}

std::optional<PulseConnection::Output> PulseConnection::defaultOutput()
{
    const auto sink = serverName(&pa_server_info::default_sink_name);
    if (!sink || !m_context)
        return std::nullopt;
    Reply<QByteArray> monitor{this, {}};
    finish(pa_context_get_sink_info_by_name(
        m_context, sink->constData(),
        [](pa_context *, const pa_sink_info *info, int, void *data) {
            auto *r = static_cast<Reply<QByteArray> *>(data);
            if (info && info->monitor_source_name)
                r->value = QByteArray(info->monitor_source_name);
            r->connection->signal();
        },
        &monitor));
    if (!monitor.value)
        return std::nullopt;
    return Output{*sink, *monitor.value};
}

void PulseConnection::askDefaults(DefaultsHandler handler)
{
    // Requests do not carry their own handler: with two under way, both replies go to the newest
    // one.
    m_defaultsHandler = std::move(handler);
    if (!m_context)
        return;
    // Must not wait: on the loop thread that would keep the reply itself from arriving.
    pa_operation *operation = pa_context_get_server_info(
        m_context,
        [](pa_context *, const pa_server_info *info, void *self) {
            auto *connection = static_cast<PulseConnection *>(self);
            if (info && connection->m_defaultsHandler)
                connection->m_defaultsHandler(Defaults{QByteArray(info->default_sink_name),
                                                       QByteArray(info->default_source_name)});
        },
        this);
    if (operation)
        pa_operation_unref(operation);
}

void PulseConnection::subscribe(pa_subscription_mask_t mask, EventHandler handler)
{
    // Kept without a connection too, since connect applies it to each new context.
    m_mask = mask;
    m_eventHandler = std::move(handler);
    applySubscription();
}

void PulseConnection::applySubscription()
{
    if (!m_context || !m_eventHandler || pa_context_get_state(m_context) != PA_CONTEXT_READY)
        return;
    pa_context_set_subscribe_callback(
        m_context,
        [](pa_context *, pa_subscription_event_type_t type, std::uint32_t index, void *self) {
            auto *connection = static_cast<PulseConnection *>(self);
            if (connection->m_eventHandler)
                connection->m_eventHandler(type, index);
        },
        this);
    // The callback is in place before the server starts sending, so the first events have a
    // receiver.
    finish(pa_context_subscribe(
        m_context, m_mask, [](pa_context *, int, void *self) { static_cast<PulseConnection *>(self)->signal(); },
        this));
}

bool PulseConnection::isConnected() const
{
    return m_context && pa_context_get_state(m_context) == PA_CONTEXT_READY;
}

int PulseConnection::errorCode() const
{
    // Without a context the code is PA_ERR_TIMEOUT after giveUp, otherwise
    // PA_ERR_CONNECTIONREFUSED, also before the first connect.
    if (!m_context)
        return m_lostCode ? m_lostCode : PA_ERR_CONNECTIONREFUSED;
    return pa_context_errno(m_context);
}

QString PulseConnection::errorText() const
{
    return QString::fromUtf8(pa_strerror(errorCode()));
}

core::PlatformError PulseConnection::error() const
{
    return core::PlatformError(QStringLiteral("PulseAudio"), errorCode(), errorText());
}

} // namespace platform::audio
