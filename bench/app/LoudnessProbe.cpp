/*
 * Logs the arrival time and peak of each captured buffer, and works out from such a log when a
 * sound began, first paused and ended. The capture side appends through the callback and a reader
 * drains the log with take(), both under m_mutex; the analysis needs no lock, as it works on the
 * arrivals handed to it.
 */
#include "app/LoudnessProbe.h"

#include "engine/audio/SystemAudioCapture.h"
#include "measure/MonotonicClock.h"

#include <algorithm>
#include <cmath>
#include <utility>

AudioCapture::BufferCallback LoudnessProbe::callback()
{
    // The callback holds a bare pointer to the probe, so the probe must outlive it.
    return [this](const platform::audio::AudioBufferPtr &buffer) {
        if (!buffer)
            return;
        const float *samples = buffer->floatChannelData(0);
        float loudest = 0;
        for (int i = 0; i < buffer->frameLength(); ++i)
            loudest = std::max(loudest, std::abs(samples[i]));
        // Read before the lock, so that waiting for take() does not shift the arrival time.
        const double now = monotonicMilliseconds();
        std::lock_guard lock(m_mutex);
        m_arrivals.push_back({now, buffer->frameLength(), loudest});
    };
}

std::vector<LoudnessProbe::Arrival> LoudnessProbe::take()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_arrivals, {});
}

std::optional<HeardSound> HeardSound::of(const std::vector<LoudnessProbe::Arrival> &arrivals, float threshold,
                                         double gap)
{
    const double rate = SystemAudioCapture::captureFormat().sampleRate;
    HeardSound heard;
    long quietFrames = 0;
    bool inFirstStretch = true;
    for (const auto &arrival : arrivals) {
        heard.bufferMilliseconds = std::max(heard.bufferMilliseconds, arrival.frames * 1000 / rate);
        if (arrival.loudest > threshold) {
            if (heard.onset == 0)
                heard.onset = arrival.at;
            if (inFirstStretch)
                heard.firstStretchEnd = arrival.at;
            heard.end = arrival.at;
            quietFrames = 0;
        } else if (heard.onset != 0 && (quietFrames += arrival.frames) >= gap * rate) {
            // At a rate of 16000 and a gap of 0.5, say, 8000 quiet frames in a row close the first
            // stretch; later loud buffers still move end, but no longer firstStretchEnd.
            inFirstStretch = false;
        }
    }
    if (heard.onset == 0)
        return std::nullopt;
    return heard;
}
