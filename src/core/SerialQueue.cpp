/*
 * Runs posted work one piece at a time on a single thread, in the order it was queued. post()
 * appends under the mutex and wakes the loop in run(), which sleeps while there is nothing to do.
 */
#include "core/SerialQueue.h"

#include <pthread.h>

namespace core {

SerialQueue::SerialQueue(QString label) : m_label(std::move(label))
{
    m_thread = std::thread([this] { run(); });
    // Linux thread names hold at most 15 bytes.
    pthread_setname_np(m_thread.native_handle(), m_label.right(15).toUtf8().constData());
}

SerialQueue::~SerialQueue()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void SerialQueue::post(std::function<void()> work)
{
    {
        std::lock_guard lock(m_mutex);
        m_work.push_back(std::move(work));
    }
    m_wake.notify_one();
}

void SerialQueue::sync(const std::function<void()> &work)
{
    // Posting from the queue's own thread and then waiting would block forever, as that thread has
    // to run the work.
    if (isCurrent()) {
        work();
        return;
    }
    std::mutex doneMutex;
    std::condition_variable doneSignal;
    bool done = false;
    post([&] {
        work();
        // Signalled with the lock held, so the waiter cannot return and destroy doneSignal while
        // notify_one() still uses it.
        std::lock_guard lock(doneMutex);
        done = true;
        doneSignal.notify_one();
    });
    std::unique_lock lock(doneMutex);
    doneSignal.wait(lock, [&] { return done; });
}

bool SerialQueue::isCurrent() const
{
    return std::this_thread::get_id() == m_thread.get_id();
}

void SerialQueue::run()
{
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return m_stopping || !m_work.empty(); });
            // Tests the work, not m_stopping, so what is queued at destruction still runs: two
            // pieces left mean two more rounds, then the return.
            if (m_work.empty())
                return;
            work = std::move(m_work.front());
            m_work.pop_front();
        }
        work();
    }
}

} // namespace core
