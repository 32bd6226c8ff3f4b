#pragma once

#include "core/OneShot.h"
#include "core/SerialQueue.h"

#include <exception>
#include <type_traits>
#include <utility>

// Runs `work` on `queue` and reports its end, with what it returned (or the exception it threw), through the
// returned reply, so that a coroutine on the main thread can wait for work that blocks without blocking the main
// thread.
template<typename Work>
auto runOnQueue(core::SerialQueue &queue, Work work)
{
    using Result = std::invoke_result_t<Work &>;
    core::OneShot<Result> done;
    queue.post([done, work = std::move(work)]() mutable {
        try {
            if constexpr (std::is_void_v<Result>) {
                work();
                done.send();
            } else {
                done.send(work());
            }
        } catch (...) {
            done.fail(std::current_exception());
        }
    });
    return done;
}
