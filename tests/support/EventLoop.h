#pragma once

#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace testing_support {

// Runs the main thread's event loop until nothing is left to do right now (posted events, queued calls and
// coroutine resumptions, including the ones those post).
void drainEvents();

// Runs the event loop until `done()` holds or `limit` of real time has passed (a safety net against a hang,
// never a way of waiting for time to pass: time-driven code uses the ManualClock). Returns whether it held.
// Between events the thread sleeps; `done()` is looked at after each event and every few milliseconds.
bool runUntil(const std::function<bool()> &done, std::chrono::milliseconds limit = std::chrono::seconds(20));

// Drives a task to its end on the event loop and returns its result (or rethrows its error). Fails with
// std::runtime_error when it has not ended within `limit`.
template<typename T>
T await(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    bool finished = false;
    std::exception_ptr error;
    using Stored = std::conditional_t<std::is_void_v<T>, bool, T>;
    std::optional<Stored> result;
    auto wrapper = [](QCoro::Task<T> inner, bool &finished, std::exception_ptr &error,
                      std::optional<Stored> &result) -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(inner);
                result.emplace(true);
            } else {
                result.emplace(co_await std::move(inner));
            }
        } catch (...) {
            error = std::current_exception();
        }
        finished = true;
    };
    auto running = wrapper(std::move(task), finished, error, result);
    if (!runUntil([&] { return finished; }, limit))
        throw std::runtime_error("the task did not finish in time");
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

} // namespace testing_support
