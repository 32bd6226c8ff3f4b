// What storing a downloaded meeting costs the main thread, for the largest meetings a download may be: an eight
// hours' meeting in which both channels finish a line every 4 s (14,400 lines of ordinary length), and the most
// lines a download may have (RemoteMeeting::maxEntries, short ones). The reply is decoded first (not measured; a
// large one is decoded on a worker thread either way); the store is a file under the working folder. Each
// benchmark reports as its time the longest one piece of main-thread work takes (the mean over iterations), and
// as longest_ms the longest over all iterations:
//   storeOnMain:   the meeting inserted, then every line made and joined to it, then one save of it all, as every
//                  download was stored before: the baseline of the same run;
//   storeInSlices: the meeting and its lines made where the reply is decoded, then joined and saved
//                  CloudSync::linesPerSlice lines per turn of the event loop, as the sync stores them now.
#include "engine/model/ModelContext.h"
#include "services/api/CloudAPI.h"
#include "services/sync/CloudSyncWire.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A reply of `lines` entries with texts of `textLength` characters, at most CloudAPI::maxReplyBytes long.
QByteArray reply(int lines, int textLength)
{
    const double start = 1'700'000'000'000;
    QJsonArray entries;
    for (int i = 0; i < lines; ++i) {
        const bool mine = i % 2 == 1;
        entries.append(QJsonObject{{"timestamp", start + 2000.0 * i},
                                   {"sourceText", QString(textLength, QChar(u'a' + i % 26))},
                                   {"translatedText", QString(textLength, QChar(u'A' + i % 26))},
                                   {"sourceLanguage", mine ? "en" : "ja"},
                                   {"targetLanguage", mine ? "ja" : "en"}});
    }
    const QJsonObject metadata{{"startedAt", start}, {"durationMs", 2000.0 * lines}};
    return QJsonDocument(QJsonObject{{"metadata", metadata}, {"entries", entries}}).toJson(QJsonDocument::Compact);
}

CloudSync::RemoteMeeting decoded(int lines, int textLength)
{
    const QByteArray body = reply(lines, textLength);
    if (body.size() > CloudAPI::maxReplyBytes)
        throw std::runtime_error("the reply is over the limit");
    return CloudAPI::decodeReply<CloudSync::RemoteMeeting>({200, body});
}

ModelContext::Options options()
{
    return {nullptr, false, std::chrono::seconds(1)};
}

// How a download was stored before: the meeting inserted, then each line made and joined to it on the main thread
// (each insert of a line looking up the store's largest identifier).
void storeAsBefore(const CloudSync::RemoteMeeting &remote, ModelContext &context, const QDateTime &now)
{
    const auto &first = remote.entries.front();
    auto meeting = std::make_shared<Meeting>(QDateTime::fromMSecsSinceEpoch(qint64(remote.metadata.startedAt), Qt::UTC),
                                             remote.metadata.durationMs.value_or(0) / 1000, first.sourceLanguage,
                                             first.targetLanguage);
    meeting->setCloudID(QStringLiteral("cloud"));
    meeting->setSyncedAt(now);
    context.insert(meeting);
    qint64 index = 0;
    for (const auto &entry : remote.entries) {
        std::make_shared<MeetingLine>(index++, entry.sourceText, entry.translatedText,
                                      entry.sourceLanguage != first.sourceLanguage,
                                      QDateTime::fromMSecsSinceEpoch(qint64(entry.timestamp.value_or(0)), Qt::UTC))
            ->setMeeting(meeting);
    }
}

ModelContext &freshStore(std::unique_ptr<QTemporaryDir> &folder, std::unique_ptr<ModelContext> &context)
{
    context.reset();
    folder = std::make_unique<QTemporaryDir>(QDir::currentPath() + QStringLiteral("/bench-download-XXXXXX"));
    context = ModelContext::open(folder->filePath(QStringLiteral("meetings.sqlite")), options());
    return *context;
}

void storeOnMain(benchmark::State &state)
{
    const CloudSync::RemoteMeeting remote = decoded(int(state.range(0)), int(state.range(1)));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<ModelContext> context;
    double longest = 0;
    for (auto _ : state) {
        ModelContext &store = freshStore(folder, context);
        auto start = Clock::now();
        storeAsBefore(remote, store, now);
        const double inserting = millisecondsSince(start);
        start = Clock::now();
        store.save();
        const double saving = millisecondsSince(start);
        longest = std::max({longest, inserting, saving});
        state.SetIterationTime(std::max(inserting, saving) / 1000);
    }
    state.counters["lines"] = double(state.range(0));
    state.counters["longest_ms"] = longest;
}

// As the sync stores a download now: made where the reply is decoded (not measured), then one slice of lines per
// turn of the event loop, each saved; the longest turn is the figure.
void storeInSlices(benchmark::State &state)
{
    const CloudSync::RemoteMeeting remote = decoded(int(state.range(0)), int(state.range(1)));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<ModelContext> context;
    double longest = 0;
    double longestJoin = 0;
    double longestSave = 0;
    for (auto _ : state) {
        ModelContext &store = freshStore(folder, context);
        CloudSync::DownloadedMeeting downloaded = CloudSync::makeDownloadedApart(remote);
        double longestTurn = 0;
        auto start = Clock::now();
        downloaded.meeting->setSyncedAt(now);
        store.insert(downloaded.meeting);
        for (std::size_t next = 0; next < downloaded.lines.size();) {
            next = CloudSync::joinSlice(*downloaded.meeting, downloaded, next, QStringLiteral("cloud"));
            longestJoin = std::max(longestJoin, millisecondsSince(start));
            const auto saving = Clock::now();
            store.save();
            longestSave = std::max(longestSave, millisecondsSince(saving));
            longestTurn = std::max(longestTurn, millisecondsSince(start));
            start = Clock::now();
        }
        longest = std::max(longest, longestTurn);
        state.SetIterationTime(longestTurn / 1000);
    }
    state.counters["lines"] = double(state.range(0));
    state.counters["longest_ms"] = longest;
    // The two parts of a turn: joining a slice's lines, and saving them.
    state.counters["join_ms"] = longestJoin;
    state.counters["save_ms"] = longestSave;
}


// {lines, characters per text}: eight hours of ordinary lines, and the most lines a download may have.
void sizes(benchmark::internal::Benchmark *b)
{
    b->Args({14'400, 200})->Args({CloudSync::RemoteMeeting::maxEntries, 2})->ArgNames({"lines", "chars"});
}

} // namespace

BENCHMARK(storeOnMain)->Apply(sizes)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(storeInSlices)->Apply(sizes)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
