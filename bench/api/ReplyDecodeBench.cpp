// What the largest reply the service client accepts costs: a backed-up meeting of CloudAPI::maxReplyBytes.
//
// - decodeLargestMeeting: the whole decode (JSON parse and the reply type), as it runs on a worker thread, with the
//   peak resident memory it adds; decodeMeeting/40MiB gives the decoder a 40 MB body (the unbounded reply of
//   before), which it now refuses for its number of entries: its time and memory are what that refusal costs, and
//   its "refused" counter says it was refused (the transfer itself cuts such a body at maxReplyBytes first).
// - mainThreadDecodeLimit: the largest reply still decoded on the main thread (CloudAPI::mainThreadDecodeBytes).
// - requestLargestMeeting: the whole request against the fake service on 127.0.0.1, with the longest time the main
//   thread's event loop went without running (a 0 ms timer measures the gaps); arg 1 decodes on the main thread
//   as before, the baseline.
#include "core/AllocatorSetting.h"
#include "services/api/CloudAPI.h"
#include "services/sync/CloudSync.h"
#include "services/sync/CloudSyncWire.h"

#include "support/BenchmarkMain.h"
#include "support/EventLoop.h"
#include "support/PeakMemory.h"
#include "support/TaskProbe.h"
#include "support/fakeservice/SharedFakeService.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

#include <benchmark/benchmark.h>

using testing_support::PeakMemory;

namespace {

// A meeting on the wire of about `bytes` bytes: lines of a long English sentence and its Japanese translation,
// about 520 bytes each, as a real meeting's lines are (so the largest reply stays within the entries a meeting
// may have).
QByteArray meetingOfSize(qint64 bytes)
{
    const double start = 1'700'000'000'000;
    QJsonArray entries;
    qint64 size = 200;
    for (int i = 0; size < bytes - 600; ++i) {
        const QJsonObject entry{{"timestamp", start + 4000.0 * i},
                                {"sourceText", QStringLiteral("Line %1: we should move the release to next Thursday so "
                                                              "that the team has time to finish the review properly, as we agreed last week. Everyone has "
                                                              "seen the plan and nobody objected to it.")
                                                   .arg(i)},
                                {"translatedText", QStringLiteral("%1行目：チームがレビューをきちんと終えられるように、"
                                                                  "リリースを来週の木曜日に移すべきです。")
                                                       .arg(i)},
                                {"sourceLanguage", "en"},
                                {"targetLanguage", "ja"}};
        size += QJsonDocument(entry).toJson(QJsonDocument::Compact).size() + 1;
        entries.append(entry);
    }
    const QJsonObject metadata{{"startedAt", start}, {"endedAt", start + 8 * 3600e3}, {"durationMs", 8 * 3600e3},
                               {"engineMode", "apple-native"}};
    return QJsonDocument(QJsonObject{{"metadata", metadata}, {"entries", entries}}).toJson(QJsonDocument::Compact);
}

void decodeMeeting(benchmark::State &state)
{
    const CloudAPI::RawReply reply{200, meetingOfSize(state.range(0))};
    qint64 peak = 0;
    std::size_t lines = 0;
    int refused = 0;
    for (auto _ : state) {
        state.PauseTiming();
        PeakMemory::reset();
        const qint64 before = PeakMemory::residentBytes();
        state.ResumeTiming();
        try {
            const auto meeting = CloudAPI::decodeReply<CloudSync::RemoteMeeting>(reply);
            lines = meeting.entries.size();
            benchmark::DoNotOptimize(meeting);
        } catch (const CloudError &) {
            ++refused;
        }
        state.PauseTiming();
        peak = std::max(peak, PeakMemory::peakBytes() - before);
        state.ResumeTiming();
    }
    state.counters["replyMiB"] = double(reply.body.size()) / (1024 * 1024);
    state.counters["lines"] = double(lines);
    state.counters["refused"] = double(refused);
    state.counters["peakAddedMiB"] = double(peak) / (1024 * 1024);
}
BENCHMARK(decodeMeeting)
    ->Name("decodeLargestMeeting")
    ->Arg(CloudAPI::maxReplyBytes)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(decodeMeeting)->Name("decodeMeeting/40MiB")->Arg(40 * 1024 * 1024)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(decodeMeeting)
    ->Name("mainThreadDecodeLimit")
    ->Arg(CloudAPI::mainThreadDecodeBytes)
    ->Unit(benchmark::kMicrosecond);

// The request as the client makes it (arg 0) or with the decode on the main thread as before (arg 1).
QCoro::Task<std::size_t> fetch(bool onMainThread)
{
    if (onMainThread) {
        const auto raw = co_await CloudAPI::transfer("GET", "/v1/meetings/big", std::nullopt, QStringLiteral("t"), {});
        co_return CloudAPI::decodeReply<CloudSync::RemoteMeeting>(raw).entries.size();
    }
    const auto meeting = co_await CloudAPI::request<CloudSync::RemoteMeeting>("GET", "/v1/meetings/big", std::nullopt,
                                                                              QStringLiteral("t"));
    co_return meeting.entries.size();
}

void requestLargestMeeting(benchmark::State &state)
{
    auto &service = testing_support::sharedFakeService();
    const QByteArray body = meetingOfSize(CloudAPI::maxReplyBytes);
    double longestGapMs = 0;
    for (auto _ : state) {
        service.reset();
        service.script("GET", "/v1/meetings/big", testing_support::FakeService::Scripted::raw(200, body, "application/json"));
        QElapsedTimer sinceLast;
        double gapMs = 0;
        QTimer beat;
        beat.setInterval(0);
        QObject::connect(&beat, &QTimer::timeout, [&] {
            gapMs = std::max(gapMs, double(sinceLast.nsecsElapsed()) / 1e6);
            sinceLast.restart();
        });
        testing_support::TaskProbe probe(fetch(state.range(0) != 0));
        sinceLast.start();
        beat.start();
        const bool ended = testing_support::runUntil([&] { return probe.isDone(); }, std::chrono::seconds(60));
        beat.stop();
        if (!ended || probe.error()) {
            state.SkipWithError(ended ? "the request failed" : "the request did not end");
            break;
        }
        benchmark::DoNotOptimize(probe.result());
        longestGapMs = std::max(longestGapMs, gapMs);
    }
    state.counters["longestMainThreadBlockMs"] = longestGapMs;
}
BENCHMARK(requestLargestMeeting)->ArgName("decodeOnMainThread")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    // The program's allocator setting, before any thread exists.
    benchmark::AddCustomContext("allocator", core::applyAllocatorSetting().toStdString());
    return testing_support::runBenchmarks(argc, argv);
}
