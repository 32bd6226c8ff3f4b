#pragma once

#include <coroutine>
#include <memory>
#include <mutex>

namespace core::detail {

// Resumes one suspended coroutine exactly once, on the main thread, whoever asks first. Awaiters share it with
// everything that may wake them (a value arriving, a timer, a cancellation), each of which may run on any thread.
class Resumer : public std::enable_shared_from_this<Resumer> {
public:
    enum class Reason { none, ready, cancelled };

    explicit Resumer(std::coroutine_handle<> handle) : m_handle(handle) {}

    // Returns false when the coroutine was already woken for another reason.
    bool wake(Reason reason);
    Reason reason() const;

private:
    mutable std::mutex m_mutex;
    std::coroutine_handle<> m_handle;
    Reason m_reason = Reason::none;
};

} // namespace core::detail
