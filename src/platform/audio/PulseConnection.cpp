#include "platform/audio/PulseConnection.h"

namespace platform::audio {

namespace {

// Filled by one introspection callback, then the waiting caller is woken.
template<typename T>
struct Reply {
    PulseConnection *connection;
    std::optional<T> value;
};

} // namespace

PulseConnection::PulseConnection(QByteArray clientName) : m_clientName(std::move(clientName))
{
    m_loop = pa_threaded_mainloop_new();
    pa_threaded_mainloop_set_name(m_loop, "orvinta-pulse");
    pa_threaded_mainloop_start(m_loop);
}

PulseConnection::~PulseConnection()
{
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
    pa_threaded_mainloop_stop(m_loop);
    dropContext();
}

void PulseConnection::dropContext()
{
    if (!m_context)
        return;
    pa_context_set_state_callback(m_context, nullptr, nullptr);
    pa_context_set_subscribe_callback(m_context, nullptr, nullptr);
    pa_context_disconnect(m_context);
    pa_context_unref(m_context);
    m_context = nullptr;
}

bool PulseConnection::connect()
{
    if (m_closed)
        return false;
    if (m_context && pa_context_get_state(m_context) == PA_CONTEXT_READY)
        return true;
    dropContext();
    m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), m_clientName.constData());
    if (!m_context)
        return false;
    pa_context_set_state_callback(
        m_context, [](pa_context *, void *self) { static_cast<PulseConnection *>(self)->signal(); }, this);
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return false;
    for (;;) {
        const auto state = pa_context_get_state(m_context);
        if (state == PA_CONTEXT_READY)
            break;
        if (!PA_CONTEXT_IS_GOOD(state))
            return false;
        wait();
    }
    applySubscription();
    return true;
}

void PulseConnection::wait()
{
    pa_threaded_mainloop_wait(m_loop);
}

void PulseConnection::signal()
{
    pa_threaded_mainloop_signal(m_loop, 0);
}

void PulseConnection::finish(pa_operation *operation)
{
    if (!operation)
        return;
    while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING)
        wait();
    pa_operation_unref(operation);
}

std::optional<QByteArray> PulseConnection::serverName(const char *pa_server_info::*field)
{
    struct NameReply {
        PulseConnection *connection;
        const char *pa_server_info::*field;
        std::optional<QByteArray> value;
    } reply{this, field, {}};
    finish(pa_context_get_server_info(
        m_context,
        [](pa_context *, const pa_server_info *info, void *data) {
            auto *r = static_cast<NameReply *>(data);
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
            if (info)
                r->value = Source{info->name, info->sample_spec, info->channel_map,
                                  info->monitor_of_sink != PA_INVALID_INDEX};
            r->connection->signal();
        },
        &reply));
    return reply.value;
}

std::optional<QByteArray> PulseConnection::defaultSinkMonitor()
{
    const auto sink = serverName(&pa_server_info::default_sink_name);
    if (!sink)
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
    return monitor.value;
}

void PulseConnection::subscribe(pa_subscription_mask_t mask, EventHandler handler)
{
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
    finish(pa_context_subscribe(
        m_context, m_mask, [](pa_context *, int, void *self) { static_cast<PulseConnection *>(self)->signal(); },
        this));
}

int PulseConnection::errorCode() const
{
    return m_context ? pa_context_errno(m_context) : PA_ERR_CONNECTIONREFUSED;
}

QString PulseConnection::errorText() const
{
    return QString::fromUtf8(pa_strerror(errorCode()));
}

} // namespace platform::audio
