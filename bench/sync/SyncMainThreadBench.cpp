// The main thread's longest block while the backup runs on the largest meetings, measured at the event loop (see
// measure/MainThreadBlocks.h: every stretch of work between two polls, in wall time and in the main thread's own
// CPU time), against the fake service on a thread of its own and a store file under the working folder:
//   signIn:        signing in by e-mail code with a store that holds the largest meeting not yet backed up: the
//                  code is checked, the session saved, and the sync that follows uploads the meeting and reads the
//                  (empty) list of the service;
//   storeDownload: a sync, signed in already, that downloads and stores the largest meeting a download may be
//                  (RemoteMeeting::maxEntries entries filling CloudAPI::maxReplyBytes).
// Each reports the worst block over all its iterations (wall_ms, cpu_ms: the worst of each, never a mean of
// worsts), how many blocks took over 16 ms of wall time in the worst iteration (over16), and as its time the worst
// wall block.
#include "measure/MainThreadBlocks.h"

#include "core/MemorySettings.h"
#include "engine/model/ModelContext.h"
#include "services/account/AccountStore.h"
#include "services/api/CloudAPI.h"
#include "services/sync/CloudSync.h"
#include "services/sync/CloudSyncWire.h"

#include "support/EventLoop.h"
#include "support/desktop/FakeDesktop.h"
#include "support/fakeservice/FakeService.h"
#include "support/secrets/FakeSecretStore.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using testing_support::FakeService;

const QString email = QStringLiteral("person@example.com");
const QString code = QStringLiteral("424242");

// The fake service on a thread of its own, so that its work never counts as the client's.
class ServiceThread {
public:
    ServiceThread()
    {
        m_thread.start();
        m_anchor.moveToThread(&m_thread);
        run([this] {
            m_service = new FakeService();
            m_listening = m_service->listen();
        });
        if (!m_listening)
            throw std::runtime_error("the fake service could not listen");
        qputenv("ORVINTA_API_URL", (m_service->url().toString() + QStringLiteral("/base/")).toUtf8());
    }
    ~ServiceThread()
    {
        run([this] { delete m_service; });
        m_thread.quit();
        m_thread.wait();
    }

    // Runs `work` with the service on its thread and waits for it.
    template<typename Work>
    void run(Work work)
    {
        QMetaObject::invokeMethod(&m_anchor, std::move(work), Qt::BlockingQueuedConnection);
    }
    FakeService &service() { return *m_service; }

private:
    QThread m_thread;
    QObject m_anchor;
    FakeService *m_service = nullptr;
    bool m_listening = false;
};

ServiceThread &serviceThread()
{
    static ServiceThread thread;
    return thread;
}

// The largest meeting: RemoteMeeting::maxEntries lines whose texts, written as the service's reply, fill just
// under CloudAPI::maxReplyBytes.
constexpr int lineCount = int(CloudSync::RemoteMeeting::maxEntries);
constexpr int textLength = 150;
const double startMs = 1'700'000'000'000;

QString text(int i, bool translated)
{
    return QString(textLength, QChar((translated ? u'A' : u'a') + i % 26));
}

QJsonObject remoteBody()
{
    QJsonArray entries;
    for (int i = 0; i < lineCount; ++i) {
        entries.append(QJsonObject{{"timestamp", startMs + 2000.0 * i},
                                   {"sourceText", text(i, false)},
                                   {"translatedText", text(i, true)},
                                   {"sourceLanguage", "ja"},
                                   {"targetLanguage", "en"}});
    }
    const QJsonObject metadata{{"startedAt", startMs}, {"durationMs", 2000.0 * lineCount}};
    const QJsonObject body{{"metadata", metadata}, {"entries", entries}};
    if (QJsonDocument(body).toJson(QJsonDocument::Compact).size() > CloudAPI::maxReplyBytes)
        throw std::runtime_error("the meeting is over the reply limit");
    return body;
}

ModelContext::Options storeOptions()
{
    return {}; // as the application opens it: the system clock, saved a second after a change
}

// A store file with the largest meeting, finished and not backed up, opened afresh (no line in memory).
std::unique_ptr<ModelContext> storeWithLargestMeeting(const QTemporaryDir &folder)
{
    const QString path = folder.filePath(QStringLiteral("meetings.sqlite"));
    {
        auto context = ModelContext::open(path, storeOptions());
        const QDateTime start = QDateTime::fromMSecsSinceEpoch(qint64(startMs) - 86'400'000, Qt::UTC);
        auto meeting = std::make_shared<Meeting>(start, 2.0 * lineCount, QStringLiteral("ja"), QStringLiteral("en"));
        meeting->setFinished(true);
        context->insert(meeting);
        for (int i = 0; i < lineCount; ++i)
            std::make_shared<MeetingLine>(i, text(i, false), text(i, true), false, start.addSecs(2 * i))
                ->setMeeting(meeting);
        context->save();
    }
    return ModelContext::open(path, storeOptions());
}

struct Worst {
    double wall = 0;
    double cpu = 0;
    int over16 = 0;

    void add(const MainThreadBlocks &blocks)
    {
        wall = std::max(wall, blocks.worstWallMs());
        cpu = std::max(cpu, blocks.worstCpuMs());
        over16 = std::max(over16, blocks.wallOver(16));
    }
    // Runs the task `start` starts to its end while the blocks are recorded, then (unmeasured) `succeeded`; false,
    // with the error given to `state`, when it did not.
    template<typename Start, typename Check>
    bool measure(benchmark::State &state, Start start, Check succeeded, const char *failure)
    {
        MainThreadBlocks recorded;
        testing_support::await(start(), std::chrono::minutes(2));
        recorded.stop(); // what follows checks the outcome and is not measured
        if (!succeeded()) {
            state.SkipWithError(failure);
            return false;
        }
        add(recorded);
        state.SetIterationTime(recorded.worstWallMs() / 1000);
        testing_support::drainEvents();
        return true;
    }
    void report(benchmark::State &state) const
    {
        state.counters["wall_ms"] = wall;
        state.counters["cpu_ms"] = cpu;
        state.counters["over16"] = over16;
    }
};

// The parts of the application the backup works with.
struct Client {
    explicit Client(ModelContext &context) : sync(context, account, settings) {}

    testing_support::FakeSecretStore secrets;
    testing_support::FakeDesktop desktop;
    core::MemorySettings settings;
    AccountStore account{secrets, desktop, core::Clock::system(), settings};
    CloudSync sync;
};

QCoro::Task<void> signInAndSync(Client &client)
{
    co_await client.account.verifyEmailCode(email, code);
    // As the account sheet does once a sign-in ends.
    co_await client.sync.sync();
}

void signIn(benchmark::State &state)
{
    ServiceThread &service = serviceThread();
    Worst worst;
    for (auto _ : state) {
        state.PauseTiming();
        service.run([&] { service.service().reset(); });
        QTemporaryDir folder(QDir::currentPath() + QStringLiteral("/bench-sync-XXXXXX"));
        auto context = storeWithLargestMeeting(folder);
        Client client(*context);
        testing_support::runUntil([&] { return client.account.isRestored(); });
        service.run([&] { service.service().accounts().setNextEmailCode(code); });
        testing_support::await(client.account.requestEmailCode(email));
        state.ResumeTiming();

        const auto succeeded = [&] {
            return client.account.isSignedIn() && client.sync.status().kind() == CloudSync::Status::Kind::idle &&
                   context->fetch().front()->syncedAt();
        };
        if (!worst.measure(state, [&] { return signInAndSync(client); }, succeeded, "the sign-in or its upload failed"))
            break;
    }
    worst.report(state);
}

void storeDownload(benchmark::State &state)
{
    ServiceThread &service = serviceThread();
    const QJsonObject body = remoteBody();
    Worst worst;
    for (auto _ : state) {
        state.PauseTiming();
        service.run([&] { service.service().reset(); });
        QTemporaryDir folder(QDir::currentPath() + QStringLiteral("/bench-sync-XXXXXX"));
        auto context = ModelContext::open(folder.filePath(QStringLiteral("meetings.sqlite")), storeOptions());
        Client client(*context);
        testing_support::runUntil([&] { return client.account.isRestored(); });
        service.run([&] { service.service().accounts().setNextEmailCode(code); });
        testing_support::await(client.account.requestEmailCode(email));
        testing_support::await(client.account.verifyEmailCode(email, code));
        const QString userID = client.account.user() ? client.account.user()->id : QString();
        client.settings.setString(CloudSync::lastSyncedUserIDKey, userID);
        service.run([&] { service.service().meetings().put(userID, QStringLiteral("largest"), body); });
        testing_support::drainEvents();
        state.ResumeTiming();

        const auto succeeded = [&] {
            const auto stored = context->fetch();
            return client.sync.status().kind() == CloudSync::Status::Kind::idle && stored.size() == 1 &&
                   stored.front()->lines().size() == std::size_t(lineCount);
        };
        if (!worst.measure(state, [&] { return client.sync.sync(); }, succeeded, "the download was not stored"))
            break;
    }
    worst.report(state);
}

} // namespace

BENCHMARK(signIn)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(storeDownload)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
