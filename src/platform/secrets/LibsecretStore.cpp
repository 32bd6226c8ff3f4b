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

// Told when the Secret Service shows a prompt (the keyring's unlock dialog) for the call in flight, and when the
// prompt has been answered or dismissed.
class PromptObserver {
public:
    virtual ~PromptObserver() = default;
    virtual void promptShown() = 0;
    virtual void promptEnded() = 0;
};

const char *const observerKey = "orvinta-prompt-observer";

std::weak_ptr<PromptObserver> observerOf(SecretService *service)
{
    const auto *observer = static_cast<std::weak_ptr<PromptObserver> *>(g_object_get_data(G_OBJECT(service), observerKey));
    return observer ? *observer : std::weak_ptr<PromptObserver>();
}

void setObserver(SecretService *service, std::weak_ptr<PromptObserver> observer)
{
    g_object_set_data_full(G_OBJECT(service), observerKey, new std::weak_ptr<PromptObserver>(std::move(observer)),
                           [](gpointer data) { delete static_cast<std::weak_ptr<PromptObserver> *>(data); });
}

} // namespace

} // namespace platform

// A Secret Service proxy that tells the call in flight about its prompts, and never cancels one: a prompt is the
// user's to answer or dismiss. gnome-keyring 42 aborts on the prompt's Dismiss while its unlock prompt is on the
// screen (it takes the dismissed prompt off its queue of unlocks and starts it again while its unlock is still in
// flight), so a prompt left when the program quits stays for the user; answered then, the daemon logs critical
// warnings about the caller that left and goes on working, unlocked.
struct OrvintaPromptAwareService {
    SecretService parent;
};
struct OrvintaPromptAwareServiceClass {
    SecretServiceClass parent_class;
};
G_DEFINE_TYPE(OrvintaPromptAwareService, orvinta_prompt_aware_service, SECRET_TYPE_SERVICE)

namespace {

struct PromptForward {
    GAsyncReadyCallback callback;
    gpointer data;
    std::weak_ptr<platform::PromptObserver> observer;
};

void promptFinished(GObject *source, GAsyncResult *result, gpointer data)
{
    const std::unique_ptr<PromptForward> forward(static_cast<PromptForward *>(data));
    if (const auto observer = forward->observer.lock())
        observer->promptEnded();
    forward->callback(source, result, forward->data);
}

void promptAsync(SecretService *self, SecretPrompt *prompt, const GVariantType *returnType, GCancellable *,
                 GAsyncReadyCallback callback, gpointer data)
{
    auto observer = platform::observerOf(self);
    if (const auto o = observer.lock())
        o->promptShown();
    SECRET_SERVICE_CLASS(orvinta_prompt_aware_service_parent_class)
        ->prompt_async(self, prompt, returnType, nullptr, &promptFinished,
                       new PromptForward{callback, data, std::move(observer)});
}

} // namespace

static void orvinta_prompt_aware_service_init(OrvintaPromptAwareService *) {}

static void orvinta_prompt_aware_service_class_init(OrvintaPromptAwareServiceClass *klass)
{
    SECRET_SERVICE_CLASS(klass)->prompt_async = &promptAsync;
}

namespace platform {

// The operations waiting for their turn; each starts when the one before it has completed or run out of time.
struct LibsecretStore::Queue : std::enable_shared_from_this<Queue> {
    explicit Queue(core::Clock &c) : clock(c) {}
    ~Queue()
    {
        if (running)
            g_object_unref(running);
        if (service)
            g_object_unref(service);
    }

    core::Clock &clock;
    std::deque<std::function<void()>> waiting;
    bool busy = false;
    // The cancellable of the call in flight, cancelled when the store goes away.
    GCancellable *running = nullptr;
    // The proxy of the Secret Service, kept while the same process owns its name.
    SecretService *service = nullptr;
    QByteArray serviceOwner;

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

    // The kept proxy when its service is still the one it was opened on (a keyring that restarted has forgotten
    // the proxy's session), else none.
    SecretService *currentService()
    {
        if (service) {
            gchar *owner = g_dbus_proxy_get_name_owner(G_DBUS_PROXY(service));
            const bool same = owner && serviceOwner == owner;
            g_free(owner);
            if (same)
                return service;
            g_object_unref(std::exchange(service, nullptr));
        }
        return nullptr;
    }

    void keep(SecretService *opened)
    {
        if (service)
            g_object_unref(service);
        service = SECRET_SERVICE(g_object_ref(opened));
        gchar *owner = g_dbus_proxy_get_name_owner(G_DBUS_PROXY(service));
        serviceOwner = owner ? QByteArray(owner) : QByteArray();
        g_free(owner);
    }
};

namespace {

// One call: it reaches the Secret Service, then runs its operation there. Whichever comes first settles it, the
// reply of libsecret or the end of the time limit; the other then finds nothing to do. The limit stands while
// the program waits for the service, not while the service waits for the user: it is suspended while a prompt
// shows and starts anew once the prompt has ended.
struct CallBase : PromptObserver, std::enable_shared_from_this<CallBase> {
    using Operation = std::function<void(SecretService *, GCancellable *, gpointer)>;

    std::shared_ptr<LibsecretStore::Queue> queue;
    Operation operation;
    GCancellable *cancellable = nullptr;
    std::optional<core::Clock::TimerId> timer;
    bool settled = false;

    ~CallBase() override
    {
        if (cancellable)
            g_object_unref(cancellable);
    }

    virtual void fail() = 0;

    void promptShown() override { stopLimit(); }
    void promptEnded() override
    {
        if (!settled)
            startLimit();
    }

    void startLimit()
    {
        stopLimit();
        core::Clock &clock = queue->clock;
        timer = clock.schedule(clock.monotonic() + LibsecretStore::callTimeLimit, [weak = weak_from_this()] {
            if (const auto call = weak.lock()) {
                call->timer.reset();
                g_cancellable_cancel(call->cancellable);
                call->fail();
            }
        });
    }

    void stopLimit()
    {
        if (timer)
            queue->clock.cancel(*std::exchange(timer, std::nullopt));
    }

    // The call's turn has come.
    void begin()
    {
        cancellable = G_CANCELLABLE(g_object_ref(queue->running));
        startLimit();
        if (SecretService *service = queue->currentService()) {
            run(service);
            return;
        }
        // The process's connection to the session bus is shared by every call, and GIO ends an attempt to make
        // it when the cancellable it was started with fires, failing every call that waits on it from then on.
        // So it is asked for without this call's cancellable: a call that runs out of time leaves it to the
        // calls after it, each of which still ends at its own limit.
        g_bus_get(G_BUS_TYPE_SESSION, nullptr, &onBus, new std::shared_ptr<CallBase>(shared_from_this()));
    }

    static void onBus(GObject *, GAsyncResult *result, gpointer data)
    {
        std::unique_ptr<std::shared_ptr<CallBase>> call(static_cast<std::shared_ptr<CallBase> *>(data));
        GError *error = nullptr;
        GDBusConnection *bus = g_bus_get_finish(result, &error);
        if (error)
            g_error_free(error);
        if (!bus) {
            (*call)->fail();
            return;
        }
        if (!(*call)->settled) {
            GCancellable *cancellable = (*call)->cancellable;
            secret_service_open(orvinta_prompt_aware_service_get_type(), nullptr, SECRET_SERVICE_NONE, cancellable,
                                &onOpened, call.release());
        }
        g_object_unref(bus);
    }

    void run(SecretService *service)
    {
        setObserver(service, weak_from_this());
        operation(service, cancellable, new std::shared_ptr<CallBase>(shared_from_this()));
    }

    static void onOpened(GObject *, GAsyncResult *result, gpointer data)
    {
        const std::unique_ptr<std::shared_ptr<CallBase>> call(static_cast<std::shared_ptr<CallBase> *>(data));
        GError *error = nullptr;
        SecretService *service = secret_service_open_finish(result, &error);
        if (error)
            g_error_free(error);
        if (!service) {
            (*call)->fail();
            return;
        }
        (*call)->queue->keep(service);
        g_object_unref(service);
        if (!(*call)->settled)
            (*call)->run((*call)->queue->service);
    }
};

template<typename T>
struct Call final : CallBase {
    core::OneShot<T> reply;
    T failure;

    void fail() override { settle(failure); }

    void settle(T value)
    {
        if (settled)
            return;
        settled = true;
        stopLimit();
        reply.send(std::move(value));
        queue->finished();
    }

    static void complete(gpointer data, T value)
    {
        const std::unique_ptr<std::shared_ptr<CallBase>> call(static_cast<std::shared_ptr<CallBase> *>(data));
        static_cast<Call &>(**call).settle(std::move(value));
    }
};

bool finishedWithoutError(GError *error)
{
    if (!error)
        return true;
    g_error_free(error);
    return false;
}

void onLookup(GObject *source, GAsyncResult *result, gpointer data)
{
    GError *error = nullptr;
    SecretValue *value = secret_service_lookup_finish(SECRET_SERVICE(source), result, &error);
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

void onStore(GObject *source, GAsyncResult *result, gpointer data)
{
    GError *error = nullptr;
    const bool stored = secret_service_store_finish(SECRET_SERVICE(source), result, &error);
    Call<bool>::complete(data, finishedWithoutError(error) && stored);
}

// A removal between its two steps: the clear call, then the search for what it left.
struct Removal {
    gpointer call;
    GHashTable *attributes;
    ~Removal() { g_hash_table_unref(attributes); }
};

void onRemainingSearched(GObject *source, GAsyncResult *result, gpointer data)
{
    const std::unique_ptr<Removal> removal(static_cast<Removal *>(data));
    GError *error = nullptr;
    GList *remaining = secret_service_search_finish(SECRET_SERVICE(source), result, &error);
    const bool searched = finishedWithoutError(error);
    Call<bool>::complete(removal->call, searched && !remaining);
    g_list_free_full(remaining, g_object_unref);
}

void onClear(GObject *source, GAsyncResult *result, gpointer data)
{
    std::unique_ptr<Removal> removal(static_cast<Removal *>(data));
    GError *error = nullptr;
    // False without an error says only that nothing was removed: the clear call passes over an item in a locked
    // collection without a word. So a removal is done when no item is left, which a search (that never prompts)
    // tells.
    secret_service_clear_finish(SECRET_SERVICE(source), result, &error);
    if (!finishedWithoutError(error)) {
        Call<bool>::complete(removal->call, false);
        return;
    }
    GCancellable *cancellable = (*static_cast<std::shared_ptr<CallBase> *>(removal->call))->cancellable;
    GHashTable *attributes = removal->attributes;
    // Locked items too, left locked: no flag to unlock them or to load their secrets.
    secret_service_search(SECRET_SERVICE(source), schema(), attributes, SECRET_SEARCH_ALL, cancellable,
                          &onRemainingSearched, removal.release());
}

// The item's attributes, for one libsecret call.
struct Attributes {
    Attributes(const QString &service, const QString &account)
        : table(secret_attributes_build(schema(), "service", service.toUtf8().constData(), "account",
                                        account.toUtf8().constData(), nullptr))
    {
    }
    ~Attributes() { g_hash_table_unref(table); }
    Attributes(const Attributes &) = delete;
    Attributes &operator=(const Attributes &) = delete;
    GHashTable *table;
};

// Queues a call that gives `failure` when it fails or runs out of time, and waits for its reply.
template<typename T>
QCoro::Task<T> enqueue(std::shared_ptr<LibsecretStore::Queue> queue, T failure, CallBase::Operation operation)
{
    auto call = std::make_shared<Call<T>>();
    call->queue = queue;
    call->failure = std::move(failure);
    call->operation = std::move(operation);
    const auto reply = call->reply;
    queue->add([call] { call->begin(); });
    co_return co_await reply;
}

} // namespace

LibsecretStore::LibsecretStore(core::Clock &clock) : m_queue(std::make_shared<Queue>(clock)) {}

LibsecretStore::~LibsecretStore()
{
    // The call in flight ends with a cancellation error and gives nothing; its callback keeps the queue alive. A
    // prompt on screen stays for the user to answer: prompts are never cancelled.
    if (m_queue->running)
        g_cancellable_cancel(m_queue->running);
}

QCoro::Task<std::optional<QByteArray>> LibsecretStore::read(QString service, QString account)
{
    return enqueue<std::optional<QByteArray>>(
        m_queue, std::nullopt, [service, account](SecretService *secrets, GCancellable *cancellable, gpointer data) {
            const Attributes attributes(service, account);
            secret_service_lookup(secrets, schema(), attributes.table, cancellable, &onLookup, data);
        });
}

QCoro::Task<bool> LibsecretStore::write(QString service, QString account, QByteArray bytes)
{
    return enqueue<bool>(m_queue, false, [service, account, bytes](SecretService *secrets, GCancellable *cancellable,
                                                                   gpointer data) {
        const Attributes attributes(service, account);
        SecretValue *value = secret_value_new(bytes.constData(), bytes.size(), "application/octet-stream");
        const QByteArray label = (service + QLatin1Char(' ') + account).toUtf8();
        secret_service_store(secrets, schema(), attributes.table, SECRET_COLLECTION_DEFAULT, label.constData(), value,
                             cancellable, &onStore, data);
        secret_value_unref(value);
    });
}

QCoro::Task<bool> LibsecretStore::remove(QString service, QString account)
{
    return enqueue<bool>(m_queue, false, [service, account](SecretService *secrets, GCancellable *cancellable,
                                                            gpointer data) {
        const Attributes attributes(service, account);
        secret_service_clear(secrets, schema(), attributes.table, cancellable, &onClear,
                             new Removal{data, g_hash_table_ref(attributes.table)});
    });
}

} // namespace platform
