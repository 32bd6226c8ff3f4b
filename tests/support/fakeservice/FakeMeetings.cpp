/*
 * Stores meetings per user and a list of received reports, and answers their endpoints. handle()
 * sends reports one way and meetings the other; meeting requests are tied to a user through the
 * shared FakeAccounts before any stored data is touched. Uploads over HTTP and those made directly
 * by a test both end in put().
 */
#include "FakeMeetings.h"

#include <QJsonArray>
#include <QJsonObject>

namespace testing_support {

namespace {

HttpResponse unauthorized()
{
    return HttpResponse::error(401, QStringLiteral("unauthorized"));
}

} // namespace

void FakeMeetings::reset()
{
    m_meetings.clear();
    m_reports.clear();
}

// A known id has its body replaced in place, so the meeting keeps its position in the list; a new
// id goes to the end.
void FakeMeetings::put(const QString &userId, const QString &id, const QJsonValue &body)
{
    auto &list = m_meetings[userId];
    for (auto &entry : list) {
        if (entry.first == id) {
            entry.second = body;
            return;
        }
    }
    list.append({id, body});
}

std::optional<HttpResponse> FakeMeetings::handle(const HttpRequest &request)
{
    const QStringList &s = request.segments;
    if (s == QStringList{"v1", "reports"})
        return request.method == QLatin1String("POST") ? report(request) : HttpResponse::error(405, "method_not_allowed");
    if (s.size() < 2 || s.size() > 3 || s[0] != QLatin1String("v1") || s[1] != QLatin1String("meetings"))
        return std::nullopt;
    // Done before the method and the id are looked at, so a bad token gives 401 even where 404 or
    // 405 would follow.
    const auto user = m_accounts.authorize(request);
    if (!user)
        return unauthorized();
    return meetingRequest(request, user->id);
}

HttpResponse FakeMeetings::report(const HttpRequest &request)
{
    std::optional<QString> userId;
    // A report without the header is stored with no user, but one with a bad token is refused
    // rather than taken as anonymous.
    if (request.hasHeader("authorization")) {
        const auto user = m_accounts.authorize(request);
        if (!user)
            return unauthorized();
        userId = user->id;
    }
    const QJsonValue body = request.json();
    if (!body.isObject())
        return HttpResponse::error(400, QStringLiteral("invalid_request"));
    m_reports.append(Report{body, userId});
    // Numbered by the count after appending, so the first report is "report-1".
    return HttpResponse::json(200, QJsonObject{{QStringLiteral("id"), QStringLiteral("report-%1").arg(m_reports.size())}});
}

HttpResponse FakeMeetings::meetingRequest(const HttpRequest &request, const QString &userId)
{
    // A reference into the map, so the erase below changes the store. A user without meetings gets
    // an empty list here.
    auto &list = m_meetings[userId];
    if (request.segments.size() == 2) {
        if (request.method != QLatin1String("GET"))
            return HttpResponse::error(405, QStringLiteral("method_not_allowed"));
        QJsonArray items;
        // The list carries ids only; a body is fetched by its id.
        for (const auto &entry : list)
            items.append(QJsonObject{{QStringLiteral("id"), entry.first}});
        return HttpResponse::json(200, QJsonObject{{QStringLiteral("meetings"), items}});
    }
    const QString id = request.segments[2];
    // Valid only until the list changes. put() may append, so the PUT branch returns without using
    // it.
    const auto found = std::find_if(list.begin(), list.end(), [&](const auto &entry) { return entry.first == id; });
    if (request.method == QLatin1String("PUT")) {
        const QJsonValue body = request.json();
        if (!body.isObject())
            return HttpResponse::error(400, QStringLiteral("invalid_request"));
        put(userId, id, body);
        return HttpResponse::json(200, QJsonObject{});
    }
    if (request.method != QLatin1String("GET") && request.method != QLatin1String("DELETE"))
        return HttpResponse::error(405, QStringLiteral("method_not_allowed"));
    // Also the answer to a second DELETE of the same meeting.
    if (found == list.end())
        return HttpResponse::error(404, QStringLiteral("not_found"));
    if (request.method == QLatin1String("GET"))
        return HttpResponse::json(200, found->second);
    list.erase(found);
    return HttpResponse::json(200, QJsonObject{});
}

} // namespace testing_support
