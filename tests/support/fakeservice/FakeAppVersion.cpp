/*
 * Holds a latest version, a minimum version and a download address, and answers the version
 * endpoint by comparing the client's version with the first two.
 */
#include "FakeAppVersion.h"

#include <QJsonObject>

namespace testing_support {

void FakeAppVersion::reset()
{
    set(QStringLiteral("1.0.0"), QStringLiteral("0.0.1"), QStringLiteral("https://download.orvinta.example/linux"));
}

void FakeAppVersion::set(const QString &latestVersion, const QString &minimumVersion, const QString &downloadUrl)
{
    m_latest = latestVersion;
    m_minimum = minimumVersion;
    m_downloadUrl = downloadUrl;
}

// Compares part by part and stops at the first difference. Missing parts count as 0, so "1.2"
// equals "1.2.0"; a part that is not a number also becomes 0.
int FakeAppVersion::compare(const QString &a, const QString &b)
{
    const QStringList left = a.split(QLatin1Char('.'));
    const QStringList right = b.split(QLatin1Char('.'));
    for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
        const int x = i < left.size() ? left[i].toInt() : 0;
        const int y = i < right.size() ? right[i].toInt() : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

std::optional<HttpResponse> FakeAppVersion::handle(const HttpRequest &request) const
{
    if (request.segments != QStringList{"v1", "app", "version"})
        return std::nullopt;
    if (request.method != QLatin1String("GET"))
        return HttpResponse::error(405, QStringLiteral("method_not_allowed"));
    const QString version = request.queryItem(QStringLiteral("version"));
    // Both flags need a strictly older version: with latest 1.2.0 and minimum 1.1.0, a client at
    // 1.1.0 is offered the update but not forced. The platform is not looked at.
    return HttpResponse::json(200, QJsonObject{{QStringLiteral("latestVersion"), m_latest},
                                               {QStringLiteral("minimumVersion"), m_minimum},
                                               {QStringLiteral("updateAvailable"), compare(version, m_latest) < 0},
                                               {QStringLiteral("forceUpdate"), compare(version, m_minimum) < 0},
                                               {QStringLiteral("downloadUrl"), m_downloadUrl}});
}

} // namespace testing_support
