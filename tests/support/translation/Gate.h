#pragma once

#include "core/CancelToken.h"
#include "core/OneShot.h"

#include <QCoro/QCoroTask>

namespace testing_support {

// A barrier that tests open and close by hand, to hold work at a chosen point. Open, it lets everyone pass at
// once; closed, `pass` waits until it is opened again. Main thread only; it must outlive its waiters.
class Gate {
public:
    void close()
    {
        if (m_open)
            m_opened = core::OneShot<void>();
        m_open = false;
    }
    void open()
    {
        m_open = true;
        m_opened.send();
    }
    bool isOpen() const { return m_open; }
    // How many are held right now.
    int waiting() const { return m_waiting; }

    // Ends with core::CancelledError when `token` is cancelled while held.
    QCoro::Task<void> pass(core::CancelToken token = {})
    {
        if (m_open)
            co_return;
        const auto opened = m_opened;
        ++m_waiting;
        try {
            co_await opened.wait(token);
        } catch (...) {
            --m_waiting;
            throw;
        }
        --m_waiting;
    }

private:
    bool m_open = true;
    core::OneShot<void> m_opened;
    int m_waiting = 0;
};

} // namespace testing_support
