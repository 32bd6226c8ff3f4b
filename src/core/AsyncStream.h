#pragma once

#include "core/AppError.h"
#include "core/CancelToken.h"
#include "core/Resumer.h"

#include <condition_variable>
#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace core {

// An unbounded, thread-safe stream of values with one consumer. Producers on any thread `yield` values and
// `finish` it (normally or with an error). The consumer reads with `co_await next(token)` on the main thread or
// with the blocking `nextBlocking()` on a worker thread. Values are delivered in order; after the last value,
// `next` gives nullopt for a normal end or throws the error the stream finished with. Copies share one stream.
template<typename T>
class AsyncStream {
    struct State {
        std::mutex mutex;
        std::condition_variable wakeBlocking;
        std::deque<T> items;
        bool finished = false;
        std::exception_ptr error;
        std::shared_ptr<detail::Resumer> waiter;
        std::function<void()> onTermination;
    };

public:
    AsyncStream() : m_state(std::make_shared<State>()) {}

    // Appends a value. Returns false (and drops it) when the stream has already finished.
    bool yield(T value) const
    {
        std::shared_ptr<detail::Resumer> waiter;
        {
            std::lock_guard lock(m_state->mutex);
            if (m_state->finished)
                return false;
            m_state->items.push_back(std::move(value));
            waiter.swap(m_state->waiter);
        }
        m_state->wakeBlocking.notify_one();
        if (waiter)
            waiter->wake(detail::Resumer::Reason::ready);
        return true;
    }

    // Ends the stream after the values already yielded; with an error, the consumer gets it after those values.
    // Only the first finish counts. Runs the termination handler once.
    void finish(std::exception_ptr error = nullptr) const
    {
        std::shared_ptr<detail::Resumer> waiter;
        std::function<void()> onTermination;
        {
            std::lock_guard lock(m_state->mutex);
            if (m_state->finished)
                return;
            m_state->finished = true;
            m_state->error = std::move(error);
            waiter.swap(m_state->waiter);
            onTermination.swap(m_state->onTermination);
        }
        m_state->wakeBlocking.notify_all();
        if (waiter)
            waiter->wake(detail::Resumer::Reason::ready);
        if (onTermination)
            onTermination();
    }

    bool isFinished() const
    {
        std::lock_guard lock(m_state->mutex);
        return m_state->finished;
    }

    // Called once when the stream finishes (at once when it already has).
    void setOnTermination(std::function<void()> fn) const
    {
        {
            std::lock_guard lock(m_state->mutex);
            if (!m_state->finished) {
                m_state->onTermination = std::move(fn);
                return;
            }
        }
        fn();
    }

    class NextAwaiter {
    public:
        NextAwaiter(std::shared_ptr<State> state, CancelToken token) : m_state(std::move(state)), m_token(std::move(token)) {}

        bool await_ready()
        {
            if (m_token.isCancelled())
                return true;
            std::lock_guard lock(m_state->mutex);
            return !m_state->items.empty() || m_state->finished;
        }

        bool await_suspend(std::coroutine_handle<> handle)
        {
            m_resumer = std::make_shared<detail::Resumer>(handle);
            {
                std::lock_guard lock(m_state->mutex);
                if (!m_state->items.empty() || m_state->finished)
                    return false;
                m_state->waiter = m_resumer;
            }
            m_registration = m_token.onCancel([r = m_resumer] { r->wake(detail::Resumer::Reason::cancelled); });
            return true;
        }

        std::optional<T> await_resume()
        {
            m_registration.reset();
            std::unique_lock lock(m_state->mutex);
            if (m_resumer && m_state->waiter == m_resumer)
                m_state->waiter.reset();
            if (m_token.isCancelled()) {
                lock.unlock();
                throw CancelledError();
            }
            return takeLocked(*m_state);
        }

    private:
        std::shared_ptr<State> m_state;
        CancelToken m_token;
        std::shared_ptr<detail::Resumer> m_resumer;
        CancelToken::Registration m_registration;
    };

    // The next value; nullopt once the stream has ended normally; throws its error; throws core::CancelledError
    // when `token` is cancelled (values stay in the stream).
    NextAwaiter next(CancelToken token = {}) const { return NextAwaiter(m_state, std::move(token)); }

    // The same for a worker thread: blocks until a value or the end arrives.
    std::optional<T> nextBlocking() const
    {
        std::unique_lock lock(m_state->mutex);
        m_state->wakeBlocking.wait(lock, [&] { return !m_state->items.empty() || m_state->finished; });
        return takeLocked(*m_state);
    }

    // A value if one is waiting, without blocking; nullopt when none is (check isFinished for the end).
    std::optional<T> tryNext() const
    {
        std::unique_lock lock(m_state->mutex);
        if (m_state->items.empty())
            return std::nullopt;
        return takeLocked(*m_state);
    }

private:
    static std::optional<T> takeLocked(State &state)
    {
        if (!state.items.empty()) {
            std::optional<T> value(std::move(state.items.front()));
            state.items.pop_front();
            return value;
        }
        if (state.error)
            std::rethrow_exception(state.error);
        return std::nullopt;
    }

    std::shared_ptr<State> m_state;
};

} // namespace core
