/*
 * Creates the service once, in a static initializer, and sets the environment variable only after
 * listen() has fixed the port that url() needs.
 */
#include "SharedFakeService.h"

#include <stdexcept>

namespace testing_support {

FakeService &sharedFakeService()
{
    static FakeService *service = [] {
        auto *s = new FakeService();
        if (!s->listen())
            throw std::runtime_error("the fake service could not listen on 127.0.0.1");
        qputenv("ORVINTA_API_URL", (s->url().toString() + QStringLiteral("/base/")).toUtf8());
        return s;
    }();
    return *service;
}

} // namespace testing_support
