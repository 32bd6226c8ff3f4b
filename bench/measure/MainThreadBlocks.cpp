/*
 * Wraps the poll function of GLib's default context, so a block closes just before each poll and
 * the next opens just after it; the wait inside the poll belongs to no block. The hook reaches its
 * recorder through the global `recording`, and stop() closes the last block and puts the saved
 * function back.
 */
#include "measure/MainThreadBlocks.h"

#include <glib.h>

#include <algorithm>
#include <ctime>
#include <stdexcept>

namespace {

MainThreadBlocks *recording = nullptr;
GPollFunc savedPoll = nullptr;

double milliseconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Called on the main thread only: the default context is the main thread's.
gint pollAndRecord(GPollFD *fds, guint count, gint timeout)
{
    if (recording)
        recording->enterPoll();
    const gint ready = savedPoll(fds, count, timeout);
    if (recording)
        recording->leavePoll();
    return ready;
}

} // namespace

MainThreadBlocks::MainThreadBlocks()
{
    // A second recorder would save pollAndRecord itself as the original, and the hook would then
    // call itself without end.
    if (recording)
        throw std::logic_error("one MainThreadBlocks at a time");
    GMainContext *context = g_main_context_default();
    savedPoll = g_main_context_get_poll_func(context);
    recording = this;
    g_main_context_set_poll_func(context, &pollAndRecord);
    open();
}

MainThreadBlocks::~MainThreadBlocks()
{
    stop();
}

void MainThreadBlocks::stop()
{
    // The destructor calls this again after an explicit stop(), and must not reset a poll function
    // or recorder installed since.
    if (m_stopped)
        return;
    close();
    g_main_context_set_poll_func(g_main_context_default(), savedPoll);
    recording = nullptr;
    m_stopped = true;
}

MainThreadBlocks::Stamp MainThreadBlocks::now()
{
    return {milliseconds(CLOCK_MONOTONIC), milliseconds(CLOCK_THREAD_CPUTIME_ID)};
}

void MainThreadBlocks::open()
{
    m_start = now();
    m_open = true;
}

void MainThreadBlocks::close()
{
    // Without an open block, m_start is stale and would yield a bogus entry.
    if (!m_open)
        return;
    const Stamp end = now();
    m_blocks.push_back({end.wallMs - m_start.wallMs, end.cpuMs - m_start.cpuMs});
    m_open = false;
}

void MainThreadBlocks::restart()
{
    // The running block is not closed, so its time so far is discarded.
    m_blocks.clear();
    open();
}

void MainThreadBlocks::cut()
{
    close();
    open();
}

double MainThreadBlocks::worstWallMs() const
{
    double worst = 0;
    for (const Block &block : m_blocks)
        worst = std::max(worst, block.wallMs);
    return worst;
}

double MainThreadBlocks::worstCpuMs() const
{
    double worst = 0;
    for (const Block &block : m_blocks)
        worst = std::max(worst, block.cpuMs);
    return worst;
}

int MainThreadBlocks::wallOver(double ms) const
{
    return int(std::count_if(m_blocks.begin(), m_blocks.end(), [ms](const Block &b) { return b.wallMs > ms; }));
}
