#pragma once

#include "core/AppError.h"
#include "core/CancelToken.h"
#include "core/Resumer.h"

#include <coroutine>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

namespace core {

// A single reply, sent once from any thread and awaited on the main thread by any number of coroutines.
// Copies share the same reply. The first `send` or `fail` wins; later ones are ignored (and report false).
// An awaiter whose token is cancelled before the reply arrives ends with core::CancelledError.
template<typename T>
class OneShot {
    using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    struct State {
        std::mutex mutex;
        bool done = false;
        std::optional<Stored> value;
        std::exception_ptr error;
        std::vector<std::shared_ptr<detail::Resumer>> waiters;
    };

public:
    OneShot() : m_state(std::make_shared<State>()) {}

    template<typename... Args>
    bool send(Args &&...args) const
    {
        std::vector<std::shared_ptr<detail::Resumer>> waiters;
        {
            std::lock_guard lock(m_state->mutex);
            if (m_state->done)
                return false;
            m_state->done = true;
            m_state->value.emplace(std::forward<Args>(args)...);
            waiters.swap(m_state->waiters);
        }
        for (auto &w : waiters)
            w->wake(detail::Resumer::Reason::ready);
        return true;
    }

    bool fail(std::exception_ptr error) const
    {
        std::vector<std::shared_ptr<detail::Resumer>> waiters;
        {
            std::lock_guard lock(m_state->mutex);
            if (m_state->done)
                return false;
            m_state->done = true;
            m_state->error = std::move(error);
            waiters.swap(m_state->waiters);
        }
        for (auto &w : waiters)
            w->wake(detail::Resumer::Reason::ready);
        return true;
    }

    bool isDone() const
    {
        std::lock_guard lock(m_state->mutex);
        return m_state->done;
    }

    class Awaiter {
    public:
        Awaiter(std::shared_ptr<State> state, CancelToken token) : m_state(std::move(state)), m_token(std::move(token)) {}

        bool await_ready() const
        {
            std::lock_guard lock(m_state->mutex);
            return m_state->done;
        }

        bool await_suspend(std::coroutine_handle<> handle)
        {
            m_resumer = std::make_shared<detail::Resumer>(handle);
            {
                std::lock_guard lock(m_state->mutex);
                if (m_state->done)
                    return false;
                m_state->waiters.push_back(m_resumer);
            }
            m_registration = m_token.onCancel([r = m_resumer] { r->wake(detail::Resumer::Reason::cancelled); });
            return true;
        }

        T await_resume()
        {
            m_registration.reset();
            std::unique_lock lock(m_state->mutex);
            if (!m_state->done) {
                // Woken by cancellation before the reply came.
                std::erase(m_state->waiters, m_resumer);
                lock.unlock();
                throw CancelledError();
            }
            if (m_state->error)
                std::rethrow_exception(m_state->error);
            if constexpr (!std::is_void_v<T>)
                return *m_state->value;
        }

    private:
        std::shared_ptr<State> m_state;
        CancelToken m_token;
        std::shared_ptr<detail::Resumer> m_resumer;
        CancelToken::Registration m_registration;
    };

    // co_await oneShot.wait(token): the reply (a copy), or the error it failed with.
    Awaiter wait(CancelToken token = {}) const { return Awaiter(m_state, std::move(token)); }
    Awaiter operator co_await() const { return wait(); }

private:
    std::shared_ptr<State> m_state;
};

} // namespace core
