#pragma once

#include "FakeService.h"

namespace testing_support {

// The test program's one fake service, started on first use on a free port of 127.0.0.1 and kept for the whole
// process (the client reads its base URL once). ORVINTA_API_URL is pointed at it with the base path "/base/",
// which every request path must replace, so call this before anything reads the client's base URL.
FakeService &sharedFakeService();

} // namespace testing_support
