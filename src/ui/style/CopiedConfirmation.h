#pragma once

#include "core/CancelToken.h"
#include "core/Clock.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>

// The short "Copied" a copy button shows after it copied: `setShown(true)` at once, `setShown(false)` two seconds
// later on `clock`, or as soon as `lifetime` is cancelled; nothing more once `owner` has gone.
namespace CopiedConfirmation {

inline constexpr core::Duration duration = std::chrono::seconds(2);

QCoro::Task<void> show(QPointer<QObject> owner, std::function<void(bool)> setShown, core::Clock &clock,
                       core::CancelToken lifetime);

} // namespace CopiedConfirmation
