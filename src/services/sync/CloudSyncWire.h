#pragma once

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

// GET "/v1/meetings/" + identifier: one meeting as it was uploaded. Times are milliseconds since 1970 (UTC).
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

    Metadata metadata;
    std::vector<Entry> entries;

    static RemoteMeeting fromJson(const QJsonValue &value);
};
