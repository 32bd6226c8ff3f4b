#pragma once

#include "core/CancelToken.h"
#include "core/OneShot.h"

#include <QCoro/QCoroTask>

#include <type_traits>
#include <utility>

namespace core {

// A coroutine started with `spawn`: it runs on its own (nobody has to await it), can be cancelled through its
// token, and any number of coroutines can wait for its one result with `join`. Copies share the same task.
template<typename T>
class TaskHandle {
public:
    TaskHandle() = default;

    bool isValid() const { return m_result.has_value(); }
    bool isFinished() const { return m_result && m_result->isDone(); }
    const CancelToken &token() const { return m_token; }

    // Asks the task to stop; it ends when it next looks at its token (with core::CancelledError, as a rule).
    void cancel() const { m_token.cancel(); }

    // Waits for the task's result or error. Cancelling `waiter` ends only this wait, not the task.
    typename OneShot<T>::Awaiter join(CancelToken waiter = {}) const { return m_result->wait(std::move(waiter)); }

    template<typename Fn>
    friend auto spawn(Fn fn);

private:
    CancelToken m_token;
    std::optional<OneShot<T>> m_result;
};

namespace detail {
template<typename T>
struct TaskValue;
template<typename T>
struct TaskValue<QCoro::Task<T>> {
    using type = T;
};

template<typename T, typename Fn>
QCoro::Task<void> runSpawned(Fn fn, CancelToken token, OneShot<T> result)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await fn(token);
            result.send();
        } else {
            result.send(co_await fn(token));
        }
    } catch (...) {
        result.fail(std::current_exception());
    }
}
} // namespace detail

// Starts `fn(CancelToken)`, a callable returning QCoro::Task<T>, at once (it runs until its first suspension
// before spawn returns) and returns its handle. The callable is kept alive inside the running coroutine.
template<typename Fn>
auto spawn(Fn fn)
{
    using T = typename detail::TaskValue<std::invoke_result_t<Fn &, CancelToken>>::type;
    TaskHandle<T> handle;
    handle.m_result.emplace();
    // The returned task is dropped on purpose: the coroutine finishes on its own and reports through the handle.
    [[maybe_unused]] auto running = detail::runSpawned<T>(std::move(fn), handle.m_token, *handle.m_result);
    return handle;
}

} // namespace core
