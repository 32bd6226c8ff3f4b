// libsecret's headers come first: GLib names struct members "signals", which Qt defines as a keyword.
#include <libsecret/secret.h>

#include "platform/secrets/LibsecretStore.h"

#include "core/OneShot.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace platform {

namespace {

const SecretSchema *schema()
{
    static const SecretSchema s = {
        "com.orvinta.native.GenericSecret",
        SECRET_SCHEMA_NONE,
        {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"account", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &s;
}

} // namespace

// The operations waiting for their turn; each starts when the one before it has completed or run out of time.
struct LibsecretStore::Queue : std::enable_shared_from_this<Queue> {
    explicit Queue(core::Clock &c) : clock(c) {}
    ~Queue()
    {
        if (running)
            g_object_unref(running);
    }

    core::Clock &clock;
    std::deque<std::function<void()>> waiting;
    bool busy = false;
    // The cancellable of the call in flight, cancelled when the store goes away.
    GCancellable *running = nullptr;

    void add(std::function<void()> start)
    {
        waiting.push_back(std::move(start));
        if (!busy)
            startNext();
    }

    void finished()
    {
        busy = false;
        if (running)
            g_object_unref(std::exchange(running, nullptr));
        startNext();
    }

    void startNext()
    {
        if (waiting.empty())
            return;
        busy = true;
        running = g_cancellable_new();
        auto start = std::move(waiting.front());
        waiting.pop_front();
        start();
    }
};

namespace {

// One call: where its reply goes, what it gives when it fails, and its time limit. Whichever comes first, the
// reply of libsecret or the end of the time limit, settles it; the other then finds nothing to do.
template<typename T>
struct Call {
    core::OneShot<T> reply;
    std::shared_ptr<LibsecretStore::Queue> queue;
    T failure;
    GCancellable *cancellable = nullptr;
    std::optional<core::Clock::TimerId> timer;
    bool settled = false;

    ~Call()
    {
        if (cancellable)
            g_object_unref(cancellable);
    }

    void settle(T value)
    {
        if (settled)
            return;
        settled = true;
        if (timer)
            queue->clock.cancel(*timer);
        reply.send(std::move(value));
        queue->finished();
    }

    // Called when the call's turn comes: `start` makes the libsecret call with the data pointer its callback
    // receives.
    static void begin(const std::shared_ptr<Call> &call, const std::function<void(GCancellable *, gpointer)> &start)
    {
        call->cancellable = G_CANCELLABLE(g_object_ref(call->queue->running));
        core::Clock &clock = call->queue->clock;
        call->timer = clock.schedule(clock.monotonic() + LibsecretStore::callTimeLimit, [weak = std::weak_ptr(call)] {
            if (const auto c = weak.lock()) {
                c->timer.reset();
                g_cancellable_cancel(c->cancellable);
                c->settle(c->failure);
            }
        });
        start(call->cancellable, new std::shared_ptr<Call>(call));
    }

    static void complete(gpointer data, T value)
    {
        const std::unique_ptr<std::shared_ptr<Call>> call(static_cast<std::shared_ptr<Call> *>(data));
        (*call)->settle(std::move(value));
    }
};

bool finishedWithoutError(GError *error)
{
    if (!error)
        return true;
    g_error_free(error);
    return false;
}

void onLookup(GObject *, GAsyncResult *result, gpointer data)
{
    GError *error = nullptr;
    SecretValue *value = secret_password_lookup_binary_finish(result, &error);
    std::optional<QByteArray> bytes;
    if (finishedWithoutError(error) && value) {
        gsize length = 0;
        const gchar *secret = secret_value_get(value, &length);
        bytes = QByteArray(secret, qsizetype(length));
    }
    if (value)
        secret_value_unref(value);
    Call<std::optional<QByteArray>>::complete(data, std::move(bytes));
}

void onStore(GObject *, GAsyncResult *result, gpointer data)
{
    GError *error = nullptr;
    const bool stored = secret_password_store_finish(result, &error);
    Call<bool>::complete(data, finishedWithoutError(error) && stored);
}

void onClear(GObject *, GAsyncResult *result, gpointer data)
{
    GError *error = nullptr;
    secret_password_clear_finish(result, &error); // false without an error: there was nothing to remove
    Call<bool>::complete(data, finishedWithoutError(error));
}

// Queues a call that gives `failure` when it fails or runs out of time, and waits for its reply.
template<typename T>
QCoro::Task<T> enqueue(std::shared_ptr<LibsecretStore::Queue> queue, T failure,
                       std::function<void(GCancellable *, gpointer)> start)
{
    auto call = std::make_shared<Call<T>>();
    call->queue = queue;
    call->failure = std::move(failure);
    const auto reply = call->reply;
    queue->add([call, start = std::move(start)] { Call<T>::begin(call, start); });
    co_return co_await reply;
}

} // namespace

LibsecretStore::LibsecretStore(core::Clock &clock) : m_queue(std::make_shared<Queue>(clock)) {}

LibsecretStore::~LibsecretStore()
{
    // The call in flight ends with a cancellation error and gives nothing; its callback keeps the queue alive.
    if (m_queue->running)
        g_cancellable_cancel(m_queue->running);
}

QCoro::Task<std::optional<QByteArray>> LibsecretStore::read(QString service, QString account)
{
    return enqueue<std::optional<QByteArray>>(m_queue, std::nullopt, [service, account](GCancellable *cancellable, gpointer data) {
        secret_password_lookup(schema(), cancellable, &onLookup, data, "service", service.toUtf8().constData(),
                               "account", account.toUtf8().constData(), nullptr);
    });
}

QCoro::Task<bool> LibsecretStore::write(QString service, QString account, QByteArray bytes)
{
    return enqueue<bool>(m_queue, false, [service, account, bytes](GCancellable *cancellable, gpointer data) {
        SecretValue *value = secret_value_new(bytes.constData(), bytes.size(), "application/octet-stream");
        const QByteArray label = (service + QLatin1Char(' ') + account).toUtf8();
        secret_password_store_binary(schema(), SECRET_COLLECTION_DEFAULT, label.constData(), value, cancellable,
                                     &onStore, data, "service", service.toUtf8().constData(), "account",
                                     account.toUtf8().constData(), nullptr);
        secret_value_unref(value);
    });
}

QCoro::Task<bool> LibsecretStore::remove(QString service, QString account)
{
    return enqueue<bool>(m_queue, false, [service, account](GCancellable *cancellable, gpointer data) {
        secret_password_clear(schema(), cancellable, &onClear, data, "service", service.toUtf8().constData(),
                              "account", account.toUtf8().constData(), nullptr);
    });
}

} // namespace platform
