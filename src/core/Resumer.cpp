/*
 * Lets the first of several racing wakers resume a coroutine through the main thread's event loop;
 * later calls change nothing.
 */
#include "core/Resumer.h"

#include "core/MainThread.h"

namespace core::detail {

bool Resumer::wake(Reason reason)
{
    std::coroutine_handle<> handle;
    {
        std::lock_guard lock(m_mutex);
        if (m_reason != Reason::none)
            return false;
        m_reason = reason;
        handle = m_handle;
    }
    // The lambda holds only the handle, so this object need not outlive the posted resume.
    postToMain([handle] { handle.resume(); });
    return true;
}

Resumer::Reason Resumer::reason() const
{
    std::lock_guard lock(m_mutex);
    return m_reason;
}

} // namespace core::detail
