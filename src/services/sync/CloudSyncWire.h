#pragma once

#include "engine/model/Meeting.h"
#include "engine/model/MeetingLine.h"
#include "services/sync/CloudSync.h"

#include <QJsonValue>
#include <QString>

#include <optional>
#include <vector>

// The replies of the backup's requests. Each is decoded from a JSON object whose keys are the field names;
// members not named here are ignored. A missing required member, a null in one, a member of the wrong type or a
// time or duration outside the accepted range throws DecodingError, which fails the request as "server_error".

// GET "/v1/meetings": the meetings the service holds for the signed-in account.
struct CloudSync::RemoteList {
    struct Item {
        QString id; // the meeting's cloud identifier, as the service spells it
    };

    std::vector<Item> meetings;

    static RemoteList fromJson(const QJsonValue &value);
};

// GET "/v1/meetings/" + identifier: one meeting as it was uploaded. Times are milliseconds since 1970 (UTC);
// language codes are the application's own ("ja", "en", "zh"); a text is at most maxTextLength long, and there
// are at most maxEntries entries.
struct CloudSync::RemoteMeeting {
    struct Metadata {
        double startedAt = 0;
        std::optional<double> durationMs;
    };
    struct Entry {
        std::optional<double> timestamp; // none: the meeting's start
        QString sourceText;
        QString translatedText;
        QString sourceLanguage;
        QString targetLanguage;
    };

    // The accepted range of a time: the years 1 to 9999 (UTC), which every date on this device can hold. A
    // duration lies between 0 and the length of that range.
    static constexpr double earliestMs = -62'135'596'800'000.0; // 0001-01-01T00:00:00.000Z
    static constexpr double latestMs = 253'402'300'799'999.0;    // 9999-12-31T23:59:59.999Z

    // The longest text of an entry, in UTF-16 units: over twenty minutes of speech without a pause, far more
    // than a line of a meeting holds, so only a reply made to hurt reaches it.
    static constexpr qsizetype maxTextLength = 20'000;
    // The most entries of a meeting: a meeting of eleven hours in which both channels finish a line every 4 s.
    // It bounds what storing one download costs the main thread (every line is inserted at once).
    static constexpr qsizetype maxEntries = 20'000;

    Metadata metadata;
    std::vector<Entry> entries;

    static RemoteMeeting fromJson(const QJsonValue &value);
};

// What the upload of a meeting sends, copied from it on the main thread (the texts shared, not copied), so that
// the body can be written on any thread.
struct CloudSync::MeetingForUpload {
    using Line = MeetingLine::Fields;

    QDateTime startedAt;
    double duration = 0;
    QString sourceCode;
    QString targetCode;
    std::vector<Line> lines; // in transcript order

    // The meeting with its lines (read from its store when they are not in memory yet).
    static MeetingForUpload of(const Meeting &meeting);
    // The meeting's own values, without lines: these are added where they are read (StoredLines::read).
    static MeetingForUpload withoutLines(const Meeting &meeting);
    // The PUT body (see CloudSync::uploadBody).
    QJsonObject body() const;
};

// The same reply made into a meeting and its lines, in no context and not joined yet: the decoding and the making
// of every line happen where the reply is decoded (a worker thread for a large one), so the main thread only
// inserts them.
struct CloudSync::DownloadedMeeting {
    std::shared_ptr<Meeting> meeting; // null: no entries
    std::vector<std::shared_ptr<MeetingLine>> lines;

    static DownloadedMeeting fromJson(const QJsonValue &value) { return makeDownloadedApart(RemoteMeeting::fromJson(value)); }
};
