#pragma once

#include "HttpExchange.h"

#include <optional>

namespace testing_support {

// The fake service's version endpoint: GET /v1/app/version?platform=P&version=V answers from the latest and
// minimum versions and download address set here, comparing versions number by number.
class FakeAppVersion {
public:
    FakeAppVersion() { reset(); }
    void reset();

    void set(const QString &latestVersion, const QString &minimumVersion, const QString &downloadUrl);
    // -1, 0 or 1 as `a` is older than, equal to or newer than `b` ("1.10" is newer than "1.9").
    static int compare(const QString &a, const QString &b);

    std::optional<HttpResponse> handle(const HttpRequest &request) const;

private:
    QString m_latest;
    QString m_minimum;
    QString m_downloadUrl;
};

} // namespace testing_support
