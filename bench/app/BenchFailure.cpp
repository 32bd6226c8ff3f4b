/*
 * Reports a benchmark's failure on stderr and supplies the exit status.
 */
#include "app/BenchFailure.h"

#include "support/testcontrol/AppUnderTest.h"

#include <cstdio>

namespace bench {

int fail(const char *what, testing_support::AppUnderTest *app)
{
    // Without an application, the second line stays empty.
    std::fprintf(stderr, "%s\n%s\n", what, app ? qPrintable(app->errorOutput()) : "");
    return 1;
}

} // namespace bench
