/*
 * Implements a cancellation flag whose state is shared by the copies of a token, with callbacks
 * kept by id under one mutex. onCancel stores a callback and returns a Registration that removes
 * it again, while cancel takes the callbacks out and runs them. child links two states through
 * such a registration.
 */
#include "core/CancelToken.h"

#include "core/AppError.h"

#include <vector>

namespace core {

CancelToken::CancelToken() : m_state(std::make_shared<CancelTokenState>()) {}

void CancelToken::cancel() const
{
    std::map<std::uint64_t, std::function<void()>> callbacks;
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->cancelled)
            return;
        m_state->cancelled = true;
        // Taken out under the lock and run after it, so a callback may use this token again
        // without deadlock.
        callbacks.swap(m_state->callbacks);
    }
    for (auto &[id, fn] : callbacks)
        fn();
}

bool CancelToken::isCancelled() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->cancelled;
}

void CancelToken::throwIfCancelled() const
{
    if (isCancelled())
        throw CancelledError();
}

CancelToken::Registration CancelToken::onCancel(std::function<void()> fn) const
{
    std::uint64_t id = 0;
    {
        std::lock_guard lock(m_state->mutex);
        if (!m_state->cancelled) {
            id = m_state->nextId++;
            m_state->callbacks.emplace(id, std::move(fn));
        }
    }
    // Ids start at 1, so 0 means nothing was stored: the token was already cancelled and fn is
    // still intact.
    if (id == 0) {
        fn();
        return {};
    }
    return Registration(m_state, id);
}

CancelToken CancelToken::child() const
{
    CancelToken child;
    // The parent's callback holds the child weakly, while the child's state owns the registration;
    // when the last copy of the child goes, its callback leaves the parent.
    auto registration = std::make_shared<Registration>(onCancel([weak = std::weak_ptr(child.m_state)] {
        if (auto state = weak.lock()) {
            CancelToken token;
            token.m_state = state;
            token.cancel();
        }
    }));
    std::lock_guard lock(child.m_state->mutex);
    child.m_state->keepAlive = registration;
    return child;
}

CancelToken::Registration::Registration(std::weak_ptr<CancelTokenState> state, std::uint64_t id)
    : m_state(std::move(state)), m_id(id)
{
}

CancelToken::Registration::Registration(Registration &&other) noexcept
    : m_state(std::move(other.m_state)), m_id(other.m_id)
{
    other.m_id = 0;
}

CancelToken::Registration &CancelToken::Registration::operator=(Registration &&other) noexcept
{
    if (this != &other) {
        reset();
        m_state = std::move(other.m_state);
        m_id = other.m_id;
        other.m_id = 0;
    }
    return *this;
}

CancelToken::Registration::~Registration()
{
    reset();
}

void CancelToken::Registration::reset()
{
    if (m_id == 0)
        return;
    if (auto state = m_state.lock()) {
        // Declared before the lock, so it is destroyed after unlocking: objects captured by the
        // callback may use this token in their destructors.
        std::function<void()> dropped;
        std::lock_guard lock(state->mutex);
        auto it = state->callbacks.find(m_id);
        if (it != state->callbacks.end()) {
            dropped = std::move(it->second);
            state->callbacks.erase(it);
        }
    }
    m_id = 0;
    m_state.reset();
}

} // namespace core
