/*
 * Lets tests look at a transcriber's stream and clock once pending work has run. Each function
 * drains the event loop first, so what it reads includes updates whose delivery was still queued.
 */
#include "support/speech/FakeSpeech.h"

#include "support/EventLoop.h"

#include <gtest/gtest.h>

namespace testing_support {

FakeSpeech::~FakeSpeech()
{
    drainEvents();
    EXPECT_EQ(clock.pendingTimers(), 0u) << "work is still scheduled on the speech clock: stop what the test started";
}

std::vector<LiveTranscriber::Update> takeUpdates(const LiveTranscriber::Stream &stream)
{
    drainEvents();
    std::vector<LiveTranscriber::Update> updates;
    while (auto update = stream.tryNext())
        updates.push_back(std::move(*update));
    return updates;
}

bool hasEnded(const LiveTranscriber::Stream &stream)
{
    drainEvents();
    if (!stream.isFinished())
        return false;
    // Updates still waiting mean the end has not been reached yet.
    if (const auto waiting = stream.tryNext()) {
        // The update taken for this check is gone from the stream, so call takeUpdates before
        // hasEnded.
        ADD_FAILURE() << "updates are still waiting before the end";
        return false;
    }
    // The stream is passed as a parameter so that the coroutine frame owns its copy.
    const auto next = [](LiveTranscriber::Stream stream) -> QCoro::Task<std::optional<LiveTranscriber::Update>> {
        co_return co_await stream.next();
    };
    return !await(next(stream)).has_value();
}

} // namespace testing_support
