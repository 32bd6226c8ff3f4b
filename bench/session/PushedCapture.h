#pragma once

#include "engine/audio/AudioCapture.h"

// A capture whose buffers a benchmark pushes from a thread of its own.
class PushedCapture final : public AudioCapture {
public:
    QCoro::Task<void> start(BufferCallback onBuffer) override
    {
        m_onBuffer = std::move(onBuffer);
        co_return;
    }
    QCoro::Task<void> stop() override
    {
        m_onBuffer = nullptr;
        co_return;
    }
    const BufferCallback &callback() const { return m_onBuffer; }

private:
    BufferCallback m_onBuffer;
};
