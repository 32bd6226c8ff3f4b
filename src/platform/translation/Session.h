#pragma once

#include "core/CancelToken.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace platform::translation {

// One translation session from a source language into a target language. It must be prepared before it
// translates; both calls run on the main thread and suspend while the engine works.
class Session {
public:
    virtual ~Session() = default;

    // Completes when the session can translate; throws when it cannot (for instance when the engine has no
    // models for the pair), or core::CancelledError when `token` is cancelled first.
    virtual QCoro::Task<void> prepare(core::CancelToken token) = 0;

    // The translation of one text; throws the engine's error.
    virtual QCoro::Task<QString> translate(QString text) = 0;
};

} // namespace platform::translation
