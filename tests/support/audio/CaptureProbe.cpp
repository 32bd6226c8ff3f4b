/*
 * Records what a capture does with its callback, in a state shared between the probe and the
 * handlers it gives out. Plain counts are atomics, while formats, frame lengths, loudest level and
 * recording news sit behind one mutex and are returned as copies.
 */
#include "support/audio/CaptureProbe.h"

#include "engine/audio/AudioLevel.h"

#include <algorithm>

namespace testing_support {

CaptureProbe::CaptureProbe() : m_state(std::make_shared<State>()) {}

AudioCapture::BufferCallback CaptureProbe::callback() const
{
    // The handler owns a share of the state, so a callback arriving after the probe is destroyed
    // still writes to live memory.
    return [state = m_state](const platform::audio::AudioBufferPtr &buffer) {
        ++state->running;
        if (state->stopped)
            ++state->afterStop;
        const float level = audioLevel(*buffer);
        {
            std::lock_guard lock(state->mutex);
            // Compares with the last format only: buffers in A, A, B, A leave three entries, A, B,
            // A.
            if (state->formats.empty() || state->formats.back() != buffer->format())
                state->formats.push_back(buffer->format());
            state->loudest = std::max(state->loudest, level);
            state->frameLengths.insert(buffer->frameLength());
        }
        if (level > 0)
            ++state->nonSilent;
        ++state->buffers;
        --state->running;
    };
}

AudioCapture::RecordingHandler CaptureProbe::recordingHandler() const
{
    return [state = m_state](bool recording) {
        std::lock_guard lock(state->mutex);
        state->recordingNews.push_back(recording);
    };
}

std::vector<bool> CaptureProbe::recordingNews() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->recordingNews;
}

void CaptureProbe::markStopped()
{
    // A callback already past its check of `stopped` shows up here as running and is not added to
    // the calls after stop.
    m_state->runningAtStop = m_state->running > 0;
    m_state->stopped = true;
}

bool CaptureProbe::wasRunningAtStop() const
{
    return m_state->runningAtStop;
}

int CaptureProbe::callsAfterStop() const
{
    return m_state->afterStop;
}

int CaptureProbe::buffers() const
{
    return m_state->buffers;
}

void CaptureProbe::resetCount()
{
    // Formats, frame lengths and the loudest level are kept over a reset.
    m_state->buffers = 0;
    m_state->nonSilent = 0;
}

std::vector<platform::audio::AudioFormat> CaptureProbe::formats() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->formats;
}

std::set<int> CaptureProbe::frameLengths() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->frameLengths;
}

float CaptureProbe::loudestLevel() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->loudest;
}

int CaptureProbe::nonSilentBuffers() const
{
    return m_state->nonSilent;
}

} // namespace testing_support
