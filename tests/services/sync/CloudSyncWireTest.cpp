// The backup's records on the wire: the upload body's numbers, decoding the replies, the insert of a downloaded
// meeting and the path of one meeting.
#include "engine/model/DecodingError.h"
#include "engine/model/ModelContext.h"
#include "services/sync/CloudSyncWire.h"

#include "support/QtPrinters.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Parses one JSON value of any kind. QJsonDocument accepts only an object or an array at the top
// level, so the text is wrapped in brackets and the first element taken out again: "[]" becomes
// "[[]]" and comes back as an empty array value. Text that does not parse gives an undefined value
// and no error, so a case must be valid JSON to reach the rule it is meant for.
QJsonValue json(const QByteArray &text)
{
    return QJsonDocument::fromJson("[" + text + "]").array().first();
}

// Passed to insertDownloaded as the backup time, so that syncedAt() can be compared with a fixed
// value.
const QDateTime backedUpAt(QDate(2026, 3, 14), QTime(9, 30), Qt::UTC);

} // namespace

TEST(CloudSyncWireTest, TheUploadBodyRoundsToWholeMillisecondsHalvesAwayFromZero)
{
    // The duration is in seconds. endedAfter is the distance in milliseconds from the start to the
    // expected endedAt, and may be negative; durationMs is the expected member itself, which is
    // never below 1 in these cases.
    struct Case {
        double duration;
        double endedAfter;
        double durationMs;
    };
    const qint64 start = 1'700'000'000'000;
    // 0.0625 s is exactly 62.5 ms in binary, a true tie: it gives 63, where rounding to even would
    // give 62. The negative tie also shows the order of the steps: -62.5 becomes -63 before it is
    // added to the start, while rounding the sum, ...937.5, would end at start - 62. 0.0004 s
    // rounds to 0 for endedAt, but durationMs is raised to 1.
    for (const Case &c : {Case{12.3456, 12'346, 12'346}, Case{0, 0, 1}, Case{0.0004, 0, 1}, Case{0.0625, 63, 63},
                          Case{-0.0625, -63, 1}, Case{3600, 3'600'000, 3'600'000}}) {
        const Meeting meeting(QDateTime::fromMSecsSinceEpoch(start, Qt::UTC), c.duration, "en", "zh");
        const QJsonObject metadata = CloudSync::uploadBody(meeting).value("metadata").toObject();
        // Milliseconds of this size are far below 2^53, so a double holds them exactly and the
        // comparison needs no tolerance.
        EXPECT_EQ(metadata.value("startedAt"), QJsonValue(double(start))) << c.duration;
        EXPECT_EQ(metadata.value("endedAt"), QJsonValue(start + c.endedAfter)) << c.duration;
        EXPECT_EQ(metadata.value("durationMs"), QJsonValue(c.durationMs)) << c.duration;
        EXPECT_EQ(metadata.value("engineMode"), QJsonValue("apple-native"));
        // The meeting has no lines, yet the member must be there as an empty array; a missing one
        // would read as undefined and differ.
        EXPECT_EQ(CloudSync::uploadBody(meeting).value("entries"), QJsonValue(QJsonArray()));
    }
}

TEST(CloudSyncWireTest, RepliesOutsideTheirFormOrRangeDoNotDecode)
{
    // A valid entry without a timestamp, which is optional. The cases below reuse it wherever the
    // entry is not what they test.
    const char *entry = R"({"sourceText":"a","translatedText":"b","sourceLanguage":"ja","targetLanguage":"en"})";
    // Without `entries` the reply gets the one valid entry, so a case about the metadata can fail
    // only through its metadata.
    const auto meeting = [&](const char *metadata, const char *entries = nullptr) {
        return QByteArray(R"({"metadata":)") + metadata + R"(,"entries":[)" + (entries ? entries : entry) + "]}";
    };
    // Each text breaks a single rule and is otherwise valid. The two year limits lie one
    // millisecond outside the earliest start and the latest timestamp that the insert test below
    // stores.
    const QList<QByteArray> rejected{
        R"({"metadata":{"startedAt":0}})",                       // no entries
        R"({"entries":[]})",                                      // no metadata
        R"({"metadata":{"startedAt":0},"entries":{}})",          // entries not an array
        meeting(R"({})"),                                         // no start
        meeting(R"({"startedAt":null})"),
        meeting(R"({"startedAt":"1700000000000"})"),
        meeting(R"({"startedAt":0,"durationMs":"5"})"),
        meeting(R"({"startedAt":0})", R"({"translatedText":"b","sourceLanguage":"ja","targetLanguage":"en"})"),
        meeting(R"({"startedAt":0})", R"({"sourceText":"a","translatedText":null,"sourceLanguage":"ja","targetLanguage":"en"})"),
        meeting(R"({"startedAt":0})", R"({"sourceText":"a","translatedText":"b","sourceLanguage":1,"targetLanguage":"en"})"),
        meeting(R"({"startedAt":0})", R"("line")"),
        // Numbers that cannot be times or durations here.
        meeting(R"({"startedAt":1e300})"),
        meeting(R"({"startedAt":-1e300})"),
        meeting(R"({"startedAt":253402300800000})"),  // the first instant of the year 10000
        meeting(R"({"startedAt":-62135596800001})"),  // before the year 1
        meeting(R"({"startedAt":0,"durationMs":-1})"),
        meeting(R"({"startedAt":0,"durationMs":1e300})"),
        meeting(R"({"startedAt":0})", R"({"timestamp":1e300,"sourceText":"a","translatedText":"b","sourceLanguage":"ja","targetLanguage":"en"})"),
    };
    for (const QByteArray &text : rejected)
        EXPECT_THROW(CloudSync::RemoteMeeting::fromJson(json(text)), DecodingError) << text.constData();

    // Language codes other than the application's own, and texts longer than any line of a meeting.
    const auto withEntry = [&](const QByteArray &source, const QByteArray &target, const QByteArray &text,
                               const QByteArray &translation) {
        // The arguments go into the JSON text unescaped, so they must not contain quotes or
        // backslashes.
        return meeting(R"({"startedAt":0})", R"({"sourceText":")" + text + R"(","translatedText":")" + translation +
                                                 R"(","sourceLanguage":")" + source + R"(","targetLanguage":")" +
                                                 target + R"("})");
    };
    // 'w' is a single byte in UTF-8 and a single unit in a QString, so the length is the same
    // however it is measured. A character outside ASCII would shift the limit.
    const QByteArray longest(CloudSync::RemoteMeeting::maxTextLength, 'w');
    const QByteArray tooLong = longest + 'w';
    const QByteArray huge(2 * 1024 * 1024, 'w');
    // The name is what a failure prints, in place of a text that can be 2 MB long.
    const struct {
        const char *name;
        QByteArray text;
    } refused[] = {
        {"made-up source", withEntry("zz-evil", "en", "a", "b")},
        {"made-up target", withEntry("ja", "zz", "a", "b")},
        {"empty code", withEntry("", "en", "a", "b")},
        {"code in capitals", withEntry("JA", "en", "a", "b")},
        {"2 MB code", withEntry(huge, "en", "a", "b")},
        {"source text one over", withEntry("ja", "en", tooLong, "b")},
        {"translation one over", withEntry("ja", "en", "a", tooLong)},
        {"2 MB line", withEntry("ja", "en", huge, "")},
    };
    for (const auto &c : refused)
        EXPECT_THROW(CloudSync::RemoteMeeting::fromJson(json(c.text)), DecodingError) << c.name;
    // As many entries as a meeting may have, and one more.
    const auto withEntries = [&](qsizetype count) {
        // The first entry is placed before the loop, which adds the other count - 1 with their
        // commas. The count must be at least 1: 0 would still give one entry.
        QByteArray entries = entry;
        for (qsizetype i = 1; i < count; ++i)
            entries += QByteArray(",") + entry;
        return meeting(R"({"startedAt":0})", entries.constData());
    };
    EXPECT_EQ(CloudSync::RemoteMeeting::fromJson(json(withEntries(CloudSync::RemoteMeeting::maxEntries))).entries.size(),
              std::size_t(CloudSync::RemoteMeeting::maxEntries));
    EXPECT_THROW(CloudSync::RemoteMeeting::fromJson(json(withEntries(CloudSync::RemoteMeeting::maxEntries + 1))),
                 DecodingError);

    // The counterpart of the refusals above: both texts at exactly the longest length pass with
    // each of the three codes. The round with "en" has the same source and target, which decoding
    // lets through.
    for (const char *code : {"ja", "en", "zh"}) {
        const auto accepted = CloudSync::RemoteMeeting::fromJson(json(withEntry(code, "en", longest, longest)));
        EXPECT_EQ(accepted.entries.front().sourceLanguage, code);
        EXPECT_EQ(accepted.entries.front().sourceText.size(), CloudSync::RemoteMeeting::maxTextLength);
    }

    // In turn: no list, an identifier that is a number, an item without one, an item that is not
    // an object, and an array where the object should be.
    for (const QByteArray &text : {QByteArray(R"({})"), QByteArray(R"({"meetings":[{"id":5}]})"),
                                   QByteArray(R"({"meetings":[{}]})"), QByteArray(R"({"meetings":["a"]})"),
                                   QByteArray(R"([])")})
        EXPECT_THROW(CloudSync::RemoteList::fromJson(json(text)), DecodingError) << text.constData();
    // The members "title" and "more" are not known to the decoder and must not make it fail.
    const auto list = CloudSync::RemoteList::fromJson(json(R"({"meetings":[{"id":"a"},{"id":"b","title":"x"}],"more":1})"));
    ASSERT_EQ(list.meetings.size(), 2u);
    EXPECT_EQ(list.meetings[1].id, "b");
}

TEST(CloudSyncWireTest, ADownloadedMeetingIsStoredAsDerived)
{
    // The first entry is the user's own line (spoken in the meeting's target language): the codes come out
    // swapped and the other speaker's lines are the ones marked as the user's. Fractional and missing numbers
    // are accepted; unknown members are ignored.
    const auto remote = CloudSync::RemoteMeeting::fromJson(json(R"({
        "metadata": {"startedAt": 1700000000000.4, "endedAt": 1, "engineMode": "x", "extra": true},
        "entries": [
            {"timestamp": 1700000001000, "sourceText": "mine", "translatedText": "私の",
             "sourceLanguage": "en", "targetLanguage": "ja"},
            {"timestamp": null, "sourceText": "theirs", "translatedText": "",
             "sourceLanguage": "ja", "targetLanguage": "en"},
            {"sourceText": "mine again", "translatedText": "また", "sourceLanguage": "en", "targetLanguage": "ja",
             "timestamp": 1700000002999.5}]})"));
    const auto context = ModelContext::inMemory({nullptr, false, {}});

    CloudSync::insertDownloaded(remote, "cloud-1", *context, backedUpAt);

    const auto stored = context->fetch();
    ASSERT_EQ(stored.size(), 1u);
    const Meeting &meeting = *stored.front();
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
    EXPECT_EQ(meeting.startedAt(), start);
    // The reply has no durationMs and an endedAt long before its start; the duration comes out as
    // 0, not negative.
    EXPECT_EQ(meeting.duration(), 0.0);
    // The meeting takes its codes from the first entry, here "en" to "ja".
    EXPECT_EQ(meeting.sourceCode(), "en");
    EXPECT_EQ(meeting.targetCode(), "ja");
    EXPECT_EQ(meeting.cloudID(), "cloud-1");
    EXPECT_EQ(meeting.syncedAt(), backedUpAt);
    EXPECT_TRUE(meeting.isFinished());
    const auto lines = meeting.sortedLines();
    ASSERT_EQ(lines.size(), 3u);
    struct Expected {
        qint64 index;
        const char *original;
        const char *translation;
        bool isMine;
        qint64 timestamp;
    };
    // A line is the user's when its source is the meeting's target, "ja", which is true of the
    // second only. Its null timestamp falls back to the meeting's start, and ...2999.5 rounds up
    // to ...3000. The index follows the order in the reply, not the time: the second line keeps
    // index 1 although it has the earliest timestamp.
    const Expected expected[] = {{0, "mine", "私の", false, 1'700'000'001'000},
                                 {1, "theirs", "", true, 1'700'000'000'000},
                                 {2, "mine again", "また", false, 1'700'000'003'000}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(lines[i]->index(), expected[i].index);
        EXPECT_EQ(lines[i]->original(), expected[i].original);
        EXPECT_EQ(lines[i]->translation(), expected[i].translation);
        EXPECT_EQ(lines[i]->isMine(), expected[i].isMine) << i;
        EXPECT_EQ(lines[i]->timestamp(), QDateTime::fromMSecsSinceEpoch(expected[i].timestamp, Qt::UTC)) << i;
    }

    // Both ends of the accepted range become the dates they name; a reply without entries makes nothing.
    const auto edges = CloudSync::RemoteMeeting::fromJson(json(R"({"metadata":{"startedAt":-62135596800000,
        "durationMs":315537897599999},"entries":[{"timestamp":253402300799999,"sourceText":"a","translatedText":"b",
        "sourceLanguage":"ja","targetLanguage":"en"}]})"));
    // The duration is the whole accepted range, 62135596800000 + 253402300799999 = 315537897599999
    // ms, so start, duration and timestamp are each tried at a limit.
    CloudSync::insertDownloaded(edges, "edges", *context, backedUpAt);
    CloudSync::insertDownloaded(CloudSync::RemoteMeeting::fromJson(json(R"({"metadata":{"startedAt":0},"entries":[]})")),
                                "empty", *context, backedUpAt);
    // Only "cloud-1" and "edges" are there; the reply without entries was decoded without an error
    // but added no meeting.
    ASSERT_EQ(context->fetch().size(), 2u);
    // Relies on fetch() listing this meeting last; it has the earlier start of the two and was
    // also inserted later.
    const auto edge = context->fetch().back();
    EXPECT_EQ(edge->startedAt(), QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(edge->sortedLines().front()->timestamp(), QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC));
}

TEST(CloudSyncWireTest, AnIdentifierIsOnePercentEncodedSegmentOrNothing)
{
    // A slash becomes %2F, so an identifier cannot add a segment, and a percent sign becomes %25,
    // so decoding once gives the identifier back. "." and ".." are refused because URL handling
    // treats them as steps in the path and encoding dots does not change that; "..." is an
    // ordinary name. Control characters are refused too, including 0x7f and 0x85. The NUL is
    // joined on as a QChar because a plain literal would end at it.
    const std::pair<QString, std::optional<QString>> cases[] = {
        {"2026-03-14T09-26-53-000Z", "/v1/meetings/2026-03-14T09-26-53-000Z"},
        {"../auth/logout", "/v1/meetings/..%2Fauth%2Flogout"},
        {"...", "/v1/meetings/..."},
        {"a b?c#d%e", "/v1/meetings/a%20b%3Fc%23d%25e"},
        {"日本", "/v1/meetings/%E6%97%A5%E6%9C%AC"},
        {"", std::nullopt},
        {".", std::nullopt},
        {"..", std::nullopt},
        {QString("nul") + QChar(0) + "byte", std::nullopt},
        {"line\nbreak", std::nullopt},
        {"delete\x7f", std::nullopt},
        {QString("next") + QChar(0x85) + "line", std::nullopt},
    };
    for (const auto &[id, path] : cases)
        EXPECT_EQ(CloudSync::meetingPath(id), path) << id.toStdString();
}
