#pragma once

#include "core/SerialQueue.h"
#include "platform/audio/SystemAudioSource.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace testing_support {

// A source of computer sound a test scripts: whether there is an output, a start failure, and blocks posted to
// the capture's queue from a thread of the fake's own, and a recording that ends on its own. Like the real source,
// it posts nothing once stopCapture has returned.
class FakeSystemAudioSource final : public platform::audio::SystemAudioSource {
public:
    FakeSystemAudioSource();
    ~FakeSystemAudioSource() override;

    bool hasOutput() override;
    void startCapture(const platform::audio::AudioFormat &format, core::SerialQueue &queue, BlockHandler handler,
                      EndHandler onEnd, ChangeHandler onOutputChange) override;
    void stopCapture() override;

    void setHasOutput(bool hasOutput);
    // hasOutput throws `error` while it is set (no sound server).
    void setServerError(std::exception_ptr error);
    // On the fake's thread, and waits for it: another output becomes the default, which is posted to the
    // capture's queue. Returns whether it was recording.
    bool changeOutput();
    // startCapture throws `error` while it is set.
    void setStartError(std::exception_ptr error);
    // On the fake's thread, and waits for it: posts `blocks` to the capture's queue while recording. Returns how
    // many were posted.
    int post(const std::vector<SampleBlock> &blocks);
    // On the fake's thread, and waits for it: the recording ends on its own with `reason` (the sound server went
    // away, say), which is posted to the capture's queue. Returns whether it was recording.
    bool endRecording(std::exception_ptr reason);
    // Posts blocks of `frames` frames of a tone in the recording's format without pause while recording (keeping
    // only a few in the queue at a time), until stopFeeding.
    void startFeeding(int frames);
    void stopFeeding();

    // A block of `frames` frames of a quiet tone in `format`.
    static SampleBlock toneBlock(const platform::audio::AudioFormat &format, int frames);

    bool isRecording() const;
    platform::audio::AudioFormat requestedFormat() const;
    int startCount() const;
    int stopCount() const;

private:
    bool postOne(const SampleBlock &block);

    mutable std::mutex m_mutex; // held while posting, so stopCapture waits for a post under way
    bool m_hasOutput = true;
    std::exception_ptr m_startError;
    bool m_recording = false;
    platform::audio::AudioFormat m_format;
    core::SerialQueue *m_queue = nullptr;
    BlockHandler m_handler;
    EndHandler m_onEnd;
    ChangeHandler m_onOutputChange;
    std::exception_ptr m_serverError;
    int m_starts = 0;
    int m_stops = 0;

    std::shared_ptr<std::atomic<int>> m_inQueue = std::make_shared<std::atomic<int>>(0);
    std::atomic<bool> m_feeding{false};
    std::thread m_feeder;
    core::SerialQueue m_thread{QStringLiteral("fake-system")};
};

} // namespace testing_support
