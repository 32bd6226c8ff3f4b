#pragma once

#include "core/AppError.h"
#include "engine/model/StoreInterceptor.h"

#include <sqlite3.h>

namespace testing_support {

// Makes a context's saves or fetches fail on demand, with the I/O error a failing disk gives. A save fails after
// its statements ran, so its rollback is real. Give it to the context's options; it must outlive the context.
class FailingStore final : public StoreInterceptor {
public:
    bool failsSaves = false;
    bool failsFetches = false;

    void beforeCommit() override
    {
        if (failsSaves)
            fail("save");
    }
    void beforeRead() override
    {
        if (failsFetches)
            fail("fetch");
    }

private:
    static void fail(const char *what)
    {
        throw core::PlatformError(QStringLiteral("SQLite"), SQLITE_IOERR, QStringLiteral("%1 failed (test hook)").arg(what));
    }
};

} // namespace testing_support
