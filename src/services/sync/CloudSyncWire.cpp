// What the backup exchanges with the service: the upload body, the two replies, the insert of a downloaded
// meeting and the path of one meeting.
#include "services/sync/CloudSyncWire.h"

#include "engine/model/AppLanguage.h"
#include "engine/model/DecodingError.h"
#include "engine/model/Meeting.h"
#include "engine/model/MeetingLine.h"
#include "engine/model/ModelContext.h"
#include "services/api/JsonReader.h"

#include <QJsonArray>
#include <QUrl>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

using RemoteMeeting = CloudSync::RemoteMeeting;

struct Range {
    double low;
    double high;
};
constexpr Range timeRange{RemoteMeeting::earliestMs, RemoteMeeting::latestMs};
constexpr Range durationRange{0, RemoteMeeting::latestMs - RemoteMeeting::earliestMs};

// A number from the service, checked before it becomes a date or a duration (NaN fails too).
double checked(double value, Range range, const QString &key)
{
    if (!(value >= range.low && value <= range.high))
        throw DecodingError(u"\"%1\": out of range"_s.arg(key));
    return value;
}

std::optional<double> checked(std::optional<double> value, Range range, const QString &key)
{
    if (value)
        checked(*value, range, key);
    return value;
}

// A language code of the application's own; anything else (made up, empty, huge) fails the reply.
QString language(const JsonReader &entry, const QString &key)
{
    QString code = entry.string(key);
    if (!AppLanguage::fromRawValue(code))
        throw DecodingError(u"\"%1\": not a language of this application"_s.arg(key));
    return code;
}

QDateTime dateFromMilliseconds(double ms)
{
    return QDateTime::fromMSecsSinceEpoch(std::llround(ms), Qt::UTC);
}

// Dates here hold whole milliseconds, so the rounding the wire asks for has nothing left to do.
double milliseconds(const QDateTime &date)
{
    return double(date.toMSecsSinceEpoch());
}

} // namespace

CloudSync::RemoteList CloudSync::RemoteList::fromJson(const QJsonValue &value)
{
    RemoteList list;
    for (const QJsonValue &item : JsonReader(value).array(u"meetings"_s))
        list.meetings.push_back(Item{JsonReader(item).string(u"id"_s)});
    return list;
}

CloudSync::RemoteMeeting CloudSync::RemoteMeeting::fromJson(const QJsonValue &value)
{
    const JsonReader reader(value);
    const JsonReader metadata(reader.value(u"metadata"_s));
    RemoteMeeting remote;
    remote.metadata.startedAt = checked(metadata.number(u"startedAt"_s), timeRange, u"startedAt"_s);
    remote.metadata.durationMs = checked(metadata.optionalNumber(u"durationMs"_s), durationRange, u"durationMs"_s);
    const QJsonArray entries = reader.array(u"entries"_s);
    if (entries.size() > maxEntries)
        throw DecodingError(u"\"entries\": too many"_s);
    remote.entries.reserve(std::size_t(entries.size()));
    for (const QJsonValue &element : entries) {
        const JsonReader entry(element);
        remote.entries.push_back(Entry{checked(entry.optionalNumber(u"timestamp"_s), timeRange, u"timestamp"_s),
                                       entry.string(u"sourceText"_s, maxTextLength),
                                       entry.string(u"translatedText"_s, maxTextLength),
                                       language(entry, u"sourceLanguage"_s), language(entry, u"targetLanguage"_s)});
    }
    return remote;
}

CloudSync::MeetingForUpload CloudSync::MeetingForUpload::withoutLines(const Meeting &meeting)
{
    return {meeting.startedAt(), meeting.duration(), meeting.sourceCode(), meeting.targetCode(), {}};
}

CloudSync::MeetingForUpload CloudSync::MeetingForUpload::of(const Meeting &meeting)
{
    MeetingForUpload copy = withoutLines(meeting);
    const auto lines = meeting.sortedLines();
    copy.lines.reserve(lines.size());
    for (const auto &line : lines)
        copy.lines.push_back(line->fields());
    return copy;
}

QJsonObject CloudSync::uploadBody(const Meeting &meeting)
{
    return MeetingForUpload::of(meeting).body();
}

QJsonObject CloudSync::MeetingForUpload::body() const
{
    const double started = milliseconds(startedAt);
    const double duration = std::round(1000.0 * this->duration); // halves away from zero
    const QJsonObject metadata{
        {u"startedAt"_s, started},
        {u"endedAt"_s, started + duration},
        {u"durationMs"_s, std::max(1.0, duration)},
        {u"engineMode"_s, u"apple-native"_s},
    };
    QJsonArray entries;
    for (const Line &line : lines) {
        // The user's own lines were spoken in the meeting's target language.
        entries.append(QJsonObject{
            {u"timestamp"_s, milliseconds(line.timestamp)},
            {u"sourceText"_s, line.original},
            {u"translatedText"_s, line.translation},
            {u"sourceLanguage"_s, line.isMine ? targetCode : sourceCode},
            {u"targetLanguage"_s, line.isMine ? sourceCode : targetCode},
        });
    }
    return {{u"metadata"_s, metadata}, {u"entries"_s, entries}};
}

CloudSync::DownloadedMeeting CloudSync::makeDownloadedApart(const RemoteMeeting &remote)
{
    // Without entries nothing is kept, so the meeting is fetched again at the next sync.
    if (remote.entries.empty())
        return {};
    const RemoteMeeting::Entry &first = remote.entries.front();
    DownloadedMeeting made;
    made.meeting = std::make_shared<Meeting>(dateFromMilliseconds(remote.metadata.startedAt),
                                             remote.metadata.durationMs.value_or(0) / 1000, first.sourceLanguage,
                                             first.targetLanguage);
    made.lines.reserve(remote.entries.size());
    qint64 index = 0;
    for (const RemoteMeeting::Entry &entry : remote.entries) {
        made.lines.push_back(std::make_shared<MeetingLine>(
            index++, entry.sourceText, entry.translatedText, entry.sourceLanguage != first.sourceLanguage,
            dateFromMilliseconds(entry.timestamp.value_or(remote.metadata.startedAt))));
    }
    return made;
}

std::size_t CloudSync::joinSlice(Meeting &meeting, const DownloadedMeeting &downloaded, std::size_t next,
                                 const QString &id)
{
    const auto joined = meeting.shared_from_this();
    const std::size_t end = std::min(downloaded.lines.size(), next + linesPerSlice);
    for (; next < end; ++next)
        downloaded.lines[next]->setMeeting(joined);
    if (next == downloaded.lines.size())
        meeting.setCloudID(id);
    return next;
}

std::shared_ptr<Meeting> CloudSync::makeDownloaded(const RemoteMeeting &remote)
{
    DownloadedMeeting made = makeDownloadedApart(remote);
    for (const auto &line : made.lines)
        line->setMeeting(made.meeting);
    return made.meeting;
}

void CloudSync::insertDownloaded(const std::shared_ptr<Meeting> &meeting, const QString &id, ModelContext &context,
                                 const QDateTime &now)
{
    if (!meeting)
        return;
    meeting->setCloudID(id);
    meeting->setSyncedAt(now); // backed up already: never uploaded back
    context.insert(meeting);   // its lines with it
}

void CloudSync::insertDownloaded(const RemoteMeeting &remote, const QString &id, ModelContext &context,
                                 const QDateTime &now)
{
    insertDownloaded(makeDownloaded(remote), id, context, now);
}

std::optional<QString> CloudSync::meetingPath(const QString &id)
{
    // The identifier is the service's data, not a path: it stays one segment below "/v1/meetings/". A dot
    // segment would be resolved away (reaching another endpoint), and a control character has no place in an
    // address.
    if (id.isEmpty() || id == "."_L1 || id == ".."_L1)
        return std::nullopt;
    if (std::any_of(id.cbegin(), id.cend(), [](QChar c) { return c.category() == QChar::Other_Control; }))
        return std::nullopt;
    return u"/v1/meetings/"_s + QString::fromLatin1(QUrl::toPercentEncoding(id));
}
