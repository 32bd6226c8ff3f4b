/*
 * Shows a confirmation, then hides it after the wait; a cancelled wait is swallowed, so both ways
 * out pass the same owner check.
 */
#include "ui/style/CopiedConfirmation.h"

#include "core/AppError.h"
#include "core/Sleep.h"

namespace CopiedConfirmation {

QCoro::Task<void> show(QPointer<QObject> owner, std::function<void(bool)> setShown, core::Clock &clock,
                       core::CancelToken lifetime)
{
    setShown(true);
    try {
        co_await core::sleep(clock, duration, lifetime);
    } catch (const core::CancelledError &) {
    }
    if (owner)
        setShown(false);
}

} // namespace CopiedConfirmation
