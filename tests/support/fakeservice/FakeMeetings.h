#pragma once

#include "FakeAccounts.h"
#include "HttpExchange.h"

#include <QJsonValue>
#include <QList>
#include <QMap>

#include <optional>

namespace testing_support {

// The fake service's stored meetings (per user, in the order they were first uploaded) and received
// diagnostic reports. Meetings need a valid bearer token; reports take one or none.
class FakeMeetings {
public:
    struct Report {
        QJsonValue body;
        std::optional<QString> userId; // the token's user, when the upload carried one
    };

    explicit FakeMeetings(FakeAccounts &accounts) : m_accounts(accounts) {}
    void reset();

    // The meetings of one user as (id, upload body), in list order.
    QList<QPair<QString, QJsonValue>> meetings(const QString &userId) const { return m_meetings.value(userId); }
    // Stores a meeting as if it had been uploaded (from another device, say).
    void put(const QString &userId, const QString &id, const QJsonValue &body);
    QList<Report> reports() const { return m_reports; }

    // Answers /v1/meetings... and /v1/reports; none for any other path.
    std::optional<HttpResponse> handle(const HttpRequest &request);

private:
    HttpResponse report(const HttpRequest &request);
    HttpResponse meetingRequest(const HttpRequest &request, const QString &userId);

    FakeAccounts &m_accounts;
    QMap<QString, QList<QPair<QString, QJsonValue>>> m_meetings;
    QList<Report> m_reports;
};

} // namespace testing_support
