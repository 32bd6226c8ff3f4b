// libsecret's headers come first: GLib names struct members "signals", which Qt defines as a keyword.
#include <libsecret/secret.h>

#include "platform/secrets/LibsecretStore.h"

#include "core/OneShot.h"

#include <deque>
#include <functional>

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

// The operations waiting for their turn; each starts when the one before it has completed.
struct LibsecretStore::Queue : std::enable_shared_from_this<Queue> {
    std::deque<std::function<void()>> waiting;
    bool busy = false;
    GCancellable *cancellable = g_cancellable_new();

    ~Queue() { g_object_unref(cancellable); }

    void add(std::function<void()> start)
    {
        waiting.push_back(std::move(start));
        if (!busy)
            startNext();
    }

    void finished()
    {
        busy = false;
        startNext();
    }

    void startNext()
    {
        if (waiting.empty())
            return;
        busy = true;
        auto start = std::move(waiting.front());
        waiting.pop_front();
        start();
    }
};

namespace {

// One call in flight: where its reply goes and the queue to move on.
template<typename T>
struct Call {
    core::OneShot<T> reply;
    std::shared_ptr<LibsecretStore::Queue> queue;

    static void complete(gpointer data, T value)
    {
        std::unique_ptr<Call> call(static_cast<Call *>(data));
        call->reply.send(std::move(value));
        call->queue->finished();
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

} // namespace

LibsecretStore::LibsecretStore() : m_queue(std::make_shared<Queue>()) {}

LibsecretStore::~LibsecretStore()
{
    // Calls in flight end with a cancellation error and give nothing; their callbacks keep the queue alive.
    g_cancellable_cancel(m_queue->cancellable);
}

QCoro::Task<std::optional<QByteArray>> LibsecretStore::read(QString service, QString account)
{
    auto *call = new Call<std::optional<QByteArray>>{{}, m_queue};
    const auto reply = call->reply;
    m_queue->add([call, service, account] {
        secret_password_lookup(schema(), call->queue->cancellable, &onLookup, call, "service",
                               service.toUtf8().constData(), "account", account.toUtf8().constData(), nullptr);
    });
    co_return co_await reply;
}

QCoro::Task<bool> LibsecretStore::write(QString service, QString account, QByteArray data)
{
    auto *call = new Call<bool>{{}, m_queue};
    const auto reply = call->reply;
    m_queue->add([call, service, account, data] {
        SecretValue *value = secret_value_new(data.constData(), data.size(), "application/octet-stream");
        const QByteArray label = (service + QLatin1Char(' ') + account).toUtf8();
        secret_password_store_binary(schema(), SECRET_COLLECTION_DEFAULT, label.constData(), value,
                                     call->queue->cancellable, &onStore, call, "service",
                                     service.toUtf8().constData(), "account", account.toUtf8().constData(), nullptr);
        secret_value_unref(value);
    });
    co_return co_await reply;
}

QCoro::Task<bool> LibsecretStore::remove(QString service, QString account)
{
    auto *call = new Call<bool>{{}, m_queue};
    const auto reply = call->reply;
    m_queue->add([call, service, account] {
        secret_password_clear(schema(), call->queue->cancellable, &onClear, call, "service",
                              service.toUtf8().constData(), "account", account.toUtf8().constData(), nullptr);
    });
    co_return co_await reply;
}

} // namespace platform
