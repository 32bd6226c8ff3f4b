#include "engine/audio/SystemAudioCapture.h"

#include "engine/audio/AudioCaptureError.h"
#include "engine/audio/QueueWork.h"
#include "engine/log/AppLog.h"

#include <cstring>

using platform::audio::AudioBuffer;
using platform::audio::AudioBufferPtr;
using platform::audio::SampleType;
using platform::audio::SystemAudioSource;

SystemAudioCapture::SystemAudioCapture(core::Clock &clock)
    : SystemAudioCapture(SystemAudioSource::makeDefault(clock), platform::audio::CapturePermissions::system(), clock)
{
}

SystemAudioCapture::SystemAudioCapture(std::shared_ptr<SystemAudioSource> source,
                                       std::shared_ptr<platform::audio::CapturePermissions> permissions,
                                       core::Clock &clock)
    : m_source(std::move(source)), m_permissions(std::move(permissions)),
      m_recovery(QStringLiteral("system audio"), clock, m_queue, [this] {
          // The ended recording goes first.
          m_source->stopCapture();
          startRecording();
      })
{
}

void SystemAudioCapture::setRecordingHandler(RecordingHandler handler)
{
    m_recovery.setHandler(std::move(handler));
}

SystemAudioCapture::~SystemAudioCapture()
{
    m_queue.sync([this] { stopRecording(); });
}

QCoro::Task<void> SystemAudioCapture::start(BufferCallback onBuffer)
{
    if (!m_permissions->screenCaptureAllowed()) {
        // The user has to start again once they have allowed it.
        m_permissions->requestScreenCapture();
        throw AudioCaptureError(AudioCaptureError::Code::screenRecordingDenied);
    }
    const auto done = runOnQueue(m_queue, [this, onBuffer = std::move(onBuffer)] {
        bool hasOutput = false;
        try {
            hasOutput = m_source->hasOutput();
        } catch (const core::PlatformError &error) {
            // No sound server, or one that does not answer: the text that names it.
            throw AudioCaptureError(AudioCaptureError::Code::screenRecordingDenied, error);
        }
        if (!hasOutput)
            throw AudioCaptureError(AudioCaptureError::Code::noInput);
        m_onBuffer = onBuffer;
        try {
            startRecording();
        } catch (const core::PlatformError &error) {
            // The callback stays until stop.
            throw AudioCaptureError(AudioCaptureError::Code::screenRecordingDenied, error);
        } catch (...) {
            throw AudioCaptureError(AudioCaptureError::Code::screenRecordingDenied);
        }
        m_recovery.start();
    });
    co_await done;
}

QCoro::Task<void> SystemAudioCapture::stop()
{
    const auto done = runOnQueue(m_queue, [this] { stopRecording(); });
    co_await done;
}

void SystemAudioCapture::startRecording()
{
    // The source posts its blocks and the end of the recording to the queue, where stop clears the callback and
    // stops the recovery: nothing it posts reaches them afterwards.
    m_source->startCapture(
        captureFormat(), m_queue, [this](const SystemAudioSource::SampleBlock &block) { handleSampleBlock(block); },
        [this](const std::exception_ptr &reason) { m_recovery.ended(reason); }, [this] { followDefaultOutput(); });
    m_recording = true;
}

void SystemAudioCapture::followDefaultOutput()
{
    // A lost recording comes back on the output that is the default then.
    if (!m_recording || m_recovery.isLost())
        return;
    m_source->stopCapture();
    m_recording = false;
    try {
        startRecording();
    } catch (...) {
        m_recovery.ended(std::current_exception());
        return;
    }
    logInfo(QStringLiteral("audio"), QStringLiteral("system audio follows the new default output"));
}

void SystemAudioCapture::stopRecording()
{
    m_recovery.stop();
    // The source posts no block after stopCapture; the ones it posted before run after this and find no callback.
    if (m_recording)
        m_source->stopCapture();
    m_recording = false;
    m_onBuffer = nullptr;
}

void SystemAudioCapture::handleSampleBlock(const SystemAudioSource::SampleBlock &block)
{
    auto buffer = makePCMBuffer(block);
    if (buffer && m_onBuffer)
        m_onBuffer(buffer);
}

AudioBufferPtr SystemAudioCapture::makePCMBuffer(const SystemAudioSource::SampleBlock &block)
{
    const auto &format = block.format;
    if (block.isHole || !format.isValid())
        return nullptr;
    const std::size_t sampleBytes = format.sampleType == SampleType::float32 ? sizeof(float) : sizeof(std::int16_t);
    const std::size_t frameBytes = sampleBytes * format.channelCount;
    const auto bytes = static_cast<std::size_t>(block.data.size());
    if (bytes == 0 || bytes % frameBytes != 0)
        return nullptr;
    const int frames = static_cast<int>(bytes / frameBytes);
    auto buffer = AudioBuffer::make(format, frames);
    if (!buffer)
        return nullptr;
    const char *in = block.data.constData();
    for (int f = 0; f < frames; ++f) {
        for (int c = 0; c < format.channelCount; ++c) {
            const char *sample = in + f * frameBytes + c * sampleBytes;
            if (format.sampleType == SampleType::float32)
                std::memcpy(buffer->floatChannelData(c) + f, sample, sizeof(float));
            else
                std::memcpy(buffer->int16ChannelData(c) + f, sample, sizeof(std::int16_t));
        }
    }
    buffer->setFrameLength(frames);
    return buffer;
}
