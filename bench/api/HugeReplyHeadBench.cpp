// What a reply head of 4 MB and of 64 MiB costs, on the launch's version check, and what it does to a request
// made meanwhile (the meeting list). Qt reads a reply's head a byte at a time on its manager's network thread and
// nothing stops it meanwhile.
//
// - sharedSession: both requests through one Qt manager, as the client sent every GET, PUT and DELETE before; the
//   baseline (the client's own code of before measured the same within a second).
// - ownSessions: both through CloudAPI::transfer, which gives each request a manager (and network thread) of its
//   own and refuses a head over the limit or one Qt could not read.
//
// Counters: headRequestEndS (when the request with the huge head ended, and headRequestFailed whether it failed),
// otherRequestS (how long the list request took; otherRequestFailed), processCpuS (the whole process's CPU time
// until the head request ended), mainThreadCpuS and longestMainThreadBlockMs (the main thread's own CPU time, and
// its longest gap between two turns of a 1 ms timer; the fake service, which writes the head, runs on it too).
// The connection is cut once both requests ended, so that Qt's thread stops reading: the thread reading a head
// of 64 MiB would go on for minutes, with either arm.
//
// - smallRequests: what a session per request costs when nothing is wrong: 50 small GETs one after the other
//   (a sync's downloads), through one shared manager (arg 0, connections kept) or through CloudAPI::transfer
//   (arg 1, a new manager and connection each); plain HTTP on 127.0.0.1, so a TLS handshake's cost comes on top
//   in the field.
#include "core/OneShot.h"
#include "services/api/CloudAPI.h"
#include "services/api/EmptyReply.h"

#include "support/BenchmarkMain.h"
#include "support/EventLoop.h"
#include "support/TaskProbe.h"
#include "support/fakeservice/SharedFakeService.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>

using testing_support::FakeService;

namespace {

double cpuSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// One request's end: when, and whether it failed.
struct Ended {
    bool done = false;
    bool failed = false;
    double atS = 0;
};

// The requests of the baseline: every one through one Qt manager.
class SharedSession {
public:
    SharedSession() { m_manager.setTransferTimeout(CloudAPI::idleTimeoutSeconds * 1000); }

    void send(const QString &path, Ended &ended, const QElapsedTimer &clock)
    {
        QNetworkRequest request(CloudAPI::resolve(CloudAPI::baseURL(), path));
        request.setRawHeader("authorization", "Bearer t");
        QNetworkReply *reply = m_manager.get(request);
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, &ended, &clock] {
            ended = {true, reply->error() != QNetworkReply::NoError, double(clock.nsecsElapsed()) / 1e9};
            reply->deleteLater();
        });
    }

private:
    QNetworkAccessManager m_manager;
};

QCoro::Task<void> transferInto(QString path, Ended *ended, const QElapsedTimer *clock)
{
    bool failed = false;
    try {
        co_await CloudAPI::transfer("GET", path, std::nullopt, QStringLiteral("t"), {});
    } catch (...) {
        failed = true;
    }
    *ended = {true, failed, double(clock->nsecsElapsed()) / 1e9};
}

void measure(benchmark::State &state, bool ownSessions)
{
    auto &service = testing_support::sharedFakeService();
    const qint64 headBytes = state.range(0);
    for (auto _ : state) {
        service.reset();
        service.setReachable(true);
        FakeService::Scripted huge = FakeService::Scripted::json(200, QJsonObject{});
        huge.headPadding = headBytes;
        service.script("GET", "/v1/app/version", huge);
        service.script("GET", "/v1/meetings", FakeService::Scripted::json(200, QJsonObject{{"meetings", QJsonArray{}}}));

        Ended head;
        Ended other;
        QElapsedTimer clock;
        double longestGapMs = 0;
        QElapsedTimer sinceBeat;
        QTimer beat;
        beat.setTimerType(Qt::PreciseTimer);
        beat.setInterval(1);
        QObject::connect(&beat, &QTimer::timeout, [&] {
            longestGapMs = std::max(longestGapMs, double(sinceBeat.nsecsElapsed()) / 1e6);
            sinceBeat.restart();
        });
        const double cpu0 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const double main0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        clock.start();
        sinceBeat.start();
        beat.start();

        const QString headPath = QStringLiteral("/v1/app/version?platform=linux&version=1.0");
        SharedSession shared;
        std::optional<testing_support::TaskProbe<void>> headTask;
        std::optional<testing_support::TaskProbe<void>> otherTask;
        if (ownSessions)
            headTask.emplace(transferInto(headPath, &head, &clock));
        else
            shared.send(headPath, head, clock);
        // The list is asked for once Qt is well into the head.
        testing_support::runUntil([&] { return service.paddedBytesWritten() > headBytes / 8; }, std::chrono::seconds(60));
        const double otherStart = double(clock.nsecsElapsed()) / 1e9;
        if (ownSessions)
            otherTask.emplace(transferInto("/v1/meetings", &other, &clock));
        else
            shared.send(QStringLiteral("/v1/meetings"), other, clock);
        testing_support::runUntil([&] { return other.done; }, std::chrono::seconds(120));
        testing_support::runUntil([&] { return head.done; }, std::chrono::seconds(120));
        const double cpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
        const double mainCpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - main0;
        beat.stop();
        service.setReachable(false); // lets Qt's thread go
        service.setReachable(true);
        testing_support::drainEvents();

        state.counters["headRequestEndS"] = head.done ? head.atS : -1;
        state.counters["headRequestFailed"] = head.failed;
        state.counters["otherRequestS"] = other.done ? other.atS - otherStart : -1;
        state.counters["otherRequestFailed"] = other.failed;
        state.counters["processCpuS"] = cpu;
        state.counters["mainThreadCpuS"] = mainCpu;
        state.counters["longestMainThreadBlockMs"] = longestGapMs;
    }
}

void sharedSession(benchmark::State &state)
{
    measure(state, false);
}
void ownSessions(benchmark::State &state)
{
    measure(state, true);
}

QCoro::Task<void> smallRequestsInto(int count, bool ownSessions, bool *done)
{
    QNetworkAccessManager shared;
    for (int i = 0; i < count; ++i) {
        if (ownSessions) {
            co_await CloudAPI::transfer("GET", "/v1/meetings", std::nullopt, QStringLiteral("t"), {});
            continue;
        }
        QNetworkRequest request(CloudAPI::resolve(CloudAPI::baseURL(), QStringLiteral("/v1/meetings")));
        request.setRawHeader("authorization", "Bearer t");
        QNetworkReply *reply = shared.get(request);
        core::OneShot<void> finished;
        QObject::connect(reply, &QNetworkReply::finished, reply, [finished] { finished.send(); });
        co_await finished.wait({});
        reply->deleteLater();
    }
    *done = true;
}

void smallRequests(benchmark::State &state)
{
    auto &service = testing_support::sharedFakeService();
    constexpr int count = 50;
    double totalMs = 0;
    int rounds = 0;
    for (auto _ : state) {
        service.reset();
        FakeService::Scripted list = FakeService::Scripted::json(200, QJsonObject{{"meetings", QJsonArray{}}});
        list.times = count;
        service.script("GET", "/v1/meetings", list);
        bool done = false;
        QElapsedTimer clock;
        clock.start();
        testing_support::TaskProbe<void> probe(smallRequestsInto(count, state.range(0) != 0, &done));
        if (!testing_support::runUntil([&] { return probe.isDone(); }, std::chrono::seconds(60)) || !done)
            state.SkipWithError("the requests did not end");
        totalMs += double(clock.nsecsElapsed()) / 1e6;
        ++rounds;
    }
    state.counters["perRequestMs"] = totalMs / (rounds * count);
}
BENCHMARK(smallRequests)->ArgName("ownSessions")->Arg(0)->Arg(1)->Iterations(10)->Unit(benchmark::kMillisecond);

constexpr qint64 fourMB = 4'000'000;
constexpr qint64 sixtyFourMiB = 64 * 1024 * 1024;

BENCHMARK(sharedSession)->ArgName("headBytes")->Arg(fourMB)->Arg(sixtyFourMiB)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(ownSessions)->ArgName("headBytes")->Arg(fourMB)->Arg(sixtyFourMiB)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    return testing_support::runBenchmarks(argc, argv);
}
