/*
 * Scans the proxy variables in both spellings and sets a flag for each kind of proxy found; flags
 * are never cleared, so differing variables can set both.
 */
#include "platform/system/ProxyEnvironment.h"

namespace platform::system {

ProxyEnvironment ProxyEnvironment::from(const QProcessEnvironment &environment)
{
    ProxyEnvironment proxies;
    for (const char *name : {"http_proxy", "https_proxy", "all_proxy"}) {
        const QString lower = QString::fromLatin1(name);
        for (const QString &variable : {lower, lower.toUpper()}) {
            const QString value = environment.value(variable).trimmed();
            if (value.isEmpty())
                continue;
            const qsizetype schemeEnd = value.indexOf(QStringLiteral("://"));
            const QString scheme = schemeEnd < 0 ? QString() : value.left(schemeEnd).toLower();
            (scheme.startsWith(QStringLiteral("socks")) ? proxies.socks : proxies.http) = true;
        }
    }
    return proxies;
}

} // namespace platform::system
