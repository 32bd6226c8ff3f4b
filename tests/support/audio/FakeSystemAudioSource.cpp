/*
 * Imitates a recording of the computer's sound by posting blocks, output changes and the end to
 * the queue that startCapture was given, where the handlers then run. One mutex covers both the
 * recording flag and the posting, so nothing new is posted once stopCapture has returned. Tasks
 * posted earlier keep their own copies of the handlers and still run, so the owner has to let its
 * queue finish before it frees what they use.
 */
#include "support/audio/FakeSystemAudioSource.h"

#include "support/audio/TestSignals.h"

#include <cstring>
#include <thread>

using platform::audio::AudioFormat;

namespace testing_support {

FakeSystemAudioSource::FakeSystemAudioSource() = default;

FakeSystemAudioSource::~FakeSystemAudioSource()
{
    // The feeder is joined first because it goes on posting through the members until told to
    // stop.
    stopFeeding();
    m_thread.sync([] {});
}

bool FakeSystemAudioSource::hasOutput()
{
    std::lock_guard lock(m_mutex);
    // While an error is set it wins over the output flag, so the caller gets an exception and not
    // false.
    if (m_serverError)
        std::rethrow_exception(m_serverError);
    return m_hasOutput;
}

void FakeSystemAudioSource::setServerError(std::exception_ptr error)
{
    std::lock_guard lock(m_mutex);
    m_serverError = std::move(error);
}

bool FakeSystemAudioSource::changeOutput()
{
    bool recording = false;
    m_thread.sync([&] {
        std::lock_guard lock(m_mutex);
        recording = m_recording;
        // Posted under the lock, so stopCapture cannot clear the queue pointer between the check
        // and its use.
        if (recording)
            m_queue->post(m_onOutputChange);
    });
    return recording;
}

void FakeSystemAudioSource::startCapture(const AudioFormat &format, core::SerialQueue &queue, BlockHandler handler,
                                         EndHandler onEnd, ChangeHandler onOutputChange)
{
    std::lock_guard lock(m_mutex);
    // A failed start counts too and its format is kept, but it sets neither queue nor handlers and
    // does not begin a recording.
    ++m_starts;
    m_format = format;
    if (m_startError)
        std::rethrow_exception(m_startError);
    m_queue = &queue;
    m_handler = std::move(handler);
    m_onEnd = std::move(onEnd);
    m_onOutputChange = std::move(onOutputChange);
    m_recording = true;
}

void FakeSystemAudioSource::stopCapture()
{
    std::lock_guard lock(m_mutex);
    // Counted even when nothing was recording.
    ++m_stops;
    m_recording = false;
    m_queue = nullptr;
    m_handler = nullptr;
    m_onEnd = nullptr;
    m_onOutputChange = nullptr;
}

bool FakeSystemAudioSource::endRecording(std::exception_ptr reason)
{
    bool ended = false;
    m_thread.sync([&] {
        std::lock_guard lock(m_mutex);
        if (!m_recording)
            return;
        // The queue and handlers stay until stopCapture, as a real recording's do; nothing more is posted.
        m_recording = false;
        ended = true;
        // Goes behind the blocks already posted, so the owner gets those before the end. The task
        // has its own copy of the handler, which a stopCapture in between does not take away.
        m_queue->post([onEnd = m_onEnd, reason] {
            if (onEnd)
                onEnd(reason);
        });
    });
    return ended;
}

void FakeSystemAudioSource::setHasOutput(bool hasOutput)
{
    std::lock_guard lock(m_mutex);
    m_hasOutput = hasOutput;
}

void FakeSystemAudioSource::setStartError(std::exception_ptr error)
{
    std::lock_guard lock(m_mutex);
    m_startError = std::move(error);
}

bool FakeSystemAudioSource::postOne(const SampleBlock &block)
{
    std::lock_guard lock(m_mutex);
    if (!m_recording)
        return false;
    // Raised before the post, because the task may run at once on the other thread and would
    // otherwise take the count below zero. The task lowers it before the handler runs, so a block
    // being handled no longer counts as waiting.
    ++*m_inQueue;
    m_queue->post([handler = m_handler, block, inQueue = m_inQueue] {
        --*inQueue;
        handler(block);
    });
    return true;
}

int FakeSystemAudioSource::post(const std::vector<SampleBlock> &blocks)
{
    int posted = 0;
    m_thread.sync([&] {
        // Each block checks the recording anew, so a stop midway leaves the rest unposted and
        // uncounted.
        for (const auto &block : blocks)
            posted += postOne(block) ? 1 : 0;
    });
    return posted;
}

void FakeSystemAudioSource::startFeeding(int frames)
{
    stopFeeding();
    m_feeding = true;
    m_feeder = std::thread([this, frames] {
        while (m_feeding) {
            // With four blocks waiting the feeder yields until one is taken, or a slow handler
            // would let the queue grow without end. Only the feeder keeps this limit; post does
            // not.
            if (*m_inQueue >= 4 || !postOne(toneBlock(requestedFormat(), frames)))
                std::this_thread::yield();
        }
    });
}

void FakeSystemAudioSource::stopFeeding()
{
    m_feeding = false;
    if (m_feeder.joinable())
        m_feeder.join();
}

FakeSystemAudioSource::SampleBlock FakeSystemAudioSource::toneBlock(const AudioFormat &format, int frames)
{
    const auto buffer = sineBuffer(format, frames, 440, 0.1f);
    SampleBlock block{format, {}, false};
    const bool isFloat = format.sampleType == platform::audio::SampleType::float32;
    const int sampleBytes = isFloat ? sizeof(float) : sizeof(std::int16_t);
    // The samples are interleaved: 480 frames of two int16 channels take 480 * 2 * 2 = 1920 bytes.
    // Widening to qsizetype first keeps the product from overflowing an int.
    block.data.resize(qsizetype(frames) * format.channelCount * sampleBytes);
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < format.channelCount; ++c) {
            // Frame 3 of channel 1 in stereo is sample 3 * 2 + 1 = 7, at byte 14 for int16 and
            // byte 28 for float, while the source keeps each channel in an array of its own.
            char *to = block.data.data() + (qsizetype(f) * format.channelCount + c) * sampleBytes;
            if (isFloat)
                std::memcpy(to, buffer->floatChannelData(c) + f, sampleBytes);
            else
                std::memcpy(to, buffer->int16ChannelData(c) + f, sampleBytes);
        }
    return block;
}

bool FakeSystemAudioSource::isRecording() const
{
    std::lock_guard lock(m_mutex);
    return m_recording;
}

AudioFormat FakeSystemAudioSource::requestedFormat() const
{
    // Released on return, so the feeder can ask for the format and then let postOne take the same
    // mutex.
    std::lock_guard lock(m_mutex);
    return m_format;
}

int FakeSystemAudioSource::startCount() const
{
    std::lock_guard lock(m_mutex);
    return m_starts;
}

int FakeSystemAudioSource::stopCount() const
{
    std::lock_guard lock(m_mutex);
    return m_stops;
}

} // namespace testing_support
