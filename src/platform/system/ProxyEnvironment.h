#pragma once

#include <QProcessEnvironment>

namespace platform::system {

// Which kinds of proxy the standard proxy variables (http_proxy, https_proxy, all_proxy, in lower or upper case)
// route requests through. A proxy counts by its own scheme: "socks", "socks4", "socks5h"... make a SOCKS proxy,
// any other scheme (or none, which programs read as HTTP) an HTTP proxy. Empty values are ignored.
struct ProxyEnvironment {
    bool http = false;
    bool socks = false;

    static ProxyEnvironment from(const QProcessEnvironment &environment);
};

} // namespace platform::system
