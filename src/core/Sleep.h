#pragma once

#include "core/CancelToken.h"
#include "core/Clock.h"

#include <QCoro/QCoroTask>

namespace core {

// Suspends for `duration` on `clock`'s monotonic time. Ends early with core::CancelledError when `token` is
// cancelled (also when it already is). A zero or negative duration still yields once to the event loop.
QCoro::Task<void> sleep(Clock &clock, Duration duration, CancelToken token = {});

} // namespace core
