#pragma once

#include "core/OneShot.h"
#include "core/SerialQueue.h"

#include <exception>
#include <utility>

// Runs `work` on `queue` and reports its end (or the exception it threw) through the returned reply, so that a
// coroutine on the main thread can wait for work that blocks without blocking the main thread.
template<typename Work>
core::OneShot<void> runOnQueue(core::SerialQueue &queue, Work work)
{
    core::OneShot<void> done;
    queue.post([done, work = std::move(work)]() mutable {
        try {
            work();
            done.send();
        } catch (...) {
            done.fail(std::current_exception());
        }
    });
    return done;
}
