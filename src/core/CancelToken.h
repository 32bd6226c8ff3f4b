#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace core {

// A cancellation flag shared by copies. Anyone holding a copy may cancel; work checks it or registers a callback.
// Cancelling runs the callbacks once, outside the lock, on the cancelling thread.
class CancelToken {
public:
    class Registration {
    public:
        Registration() = default;
        Registration(Registration &&other) noexcept;
        Registration &operator=(Registration &&other) noexcept;
        Registration(const Registration &) = delete;
        Registration &operator=(const Registration &) = delete;
        ~Registration();
        void reset();

    private:
        friend class CancelToken;
        Registration(std::weak_ptr<struct CancelTokenState> state, std::uint64_t id);
        std::weak_ptr<struct CancelTokenState> m_state;
        std::uint64_t m_id = 0;
    };

    CancelToken();

    void cancel() const;
    bool isCancelled() const;
    // Throws core::CancelledError when cancelled.
    void throwIfCancelled() const;

    // Calls `fn` when the token is cancelled (at once, on this thread, when it already is). The callback is
    // unregistered when the returned registration is destroyed.
    [[nodiscard]] Registration onCancel(std::function<void()> fn) const;

    // A token that is cancelled with this one (and may also be cancelled on its own).
    CancelToken child() const;

    bool operator==(const CancelToken &other) const { return m_state == other.m_state; }

private:
    std::shared_ptr<struct CancelTokenState> m_state;
};

struct CancelTokenState {
    std::mutex mutex;
    bool cancelled = false;
    std::uint64_t nextId = 1;
    std::map<std::uint64_t, std::function<void()>> callbacks;
    std::shared_ptr<void> keepAlive; // a child's registration with its parent
};

} // namespace core
