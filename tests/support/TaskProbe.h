#pragma once

#include <QCoro/QCoroTask>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace testing_support {

// Starts a task and records how it ends, so a test can look at it while it still runs (two callers at once, a
// reply held by the fake service, a clock not yet advanced).
template<typename T>
class TaskProbe {
    using Stored = std::conditional_t<std::is_void_v<T>, bool, T>;
    struct State {
        bool done = false;
        std::exception_ptr error;
        std::optional<Stored> value;
    };

public:
    explicit TaskProbe(QCoro::Task<T> task) : m_state(std::make_shared<State>()) { run(std::move(task), m_state); }

    bool isDone() const { return m_state->done; }
    std::exception_ptr error() const { return m_state->error; }
    // The result; rethrows the task's error. Throws std::logic_error while it still runs.
    Stored result() const
    {
        if (!m_state->done)
            throw std::logic_error("the task has not ended");
        if (m_state->error)
            std::rethrow_exception(m_state->error);
        return *m_state->value;
    }
    // The error of type E the task ended with; none when it ended otherwise.
    template<typename E>
    std::optional<E> errorAs() const
    {
        if (!m_state->error)
            return std::nullopt;
        try {
            std::rethrow_exception(m_state->error);
        } catch (const E &e) {
            return e;
        } catch (...) {
            return std::nullopt;
        }
    }

private:
    static QCoro::Task<void> run(QCoro::Task<T> task, std::shared_ptr<State> state)
    {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
                state->value.emplace(true);
            } else {
                state->value.emplace(co_await std::move(task));
            }
        } catch (...) {
            state->error = std::current_exception();
        }
        state->done = true;
    }

    std::shared_ptr<State> m_state;
};

} // namespace testing_support
