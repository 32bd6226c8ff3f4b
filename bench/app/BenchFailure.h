#pragma once

namespace testing_support {
class AppUnderTest;
}

namespace bench {

// How a benchmark on the real application gives up: writes `what` and, when the application was started, what
// it wrote to its error output to stderr, and returns the exit status for main to return (1).
int fail(const char *what, testing_support::AppUnderTest *app = nullptr);

} // namespace bench
