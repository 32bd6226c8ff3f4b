#pragma once

#include <vector>

// The main thread's blocks: each stretch of work between two returns to the poll of the event loop (GLib's, which
// Qt's event dispatcher runs here), in wall time and in the main thread's own CPU time (CLOCK_THREAD_CPUTIME_ID).
// While a block runs nothing else the main thread does (input, drawing) can; the CPU figure is what the thread
// itself spent, which a busy machine does not stretch the way it stretches the wall figure. Make it on the main
// thread, once the application object exists; one at a time.
class MainThreadBlocks {
public:
    struct Block {
        double wallMs = 0;
        double cpuMs = 0;
    };

    // Starts recording; the block that runs now counts from here.
    MainThreadBlocks();
    ~MainThreadBlocks();
    MainThreadBlocks(const MainThreadBlocks &) = delete;
    MainThreadBlocks &operator=(const MainThreadBlocks &) = delete;

    // Forgets what was recorded; the block that runs now counts from here.
    void restart();
    // Ends the block that runs now (so it counts) and starts another.
    void cut();
    // Ends the block that runs now (so it counts) and the recording; the blocks stay to be read.
    void stop();

    const std::vector<Block> &blocks() const { return m_blocks; }
    // The longest block in wall time and in CPU time (each the worst of its own, maybe not of the same block).
    double worstWallMs() const;
    double worstCpuMs() const;
    // How many blocks took over `ms` of wall time.
    int wallOver(double ms) const;

    // The poll hook's calls: the block that runs ends as the loop polls, the next starts as the poll returns.
    void enterPoll() { close(); }
    void leavePoll() { open(); }

private:
    struct Stamp {
        double wallMs = 0;
        double cpuMs = 0;
    };
    static Stamp now();
    void open();
    void close();

    std::vector<Block> m_blocks;
    Stamp m_start;
    bool m_open = false;
    bool m_stopped = false;
};
