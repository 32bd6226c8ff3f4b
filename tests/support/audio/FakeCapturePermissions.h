#pragma once

#include "platform/audio/CapturePermissions.h"

#include <mutex>
#include <optional>

namespace testing_support {

// Permissions a test scripts: the microphone's answer (at once, or held until `answerMicrophone`), whether
// recording the computer's sound is allowed, and whether asking for it allows it (the user saying yes).
class FakeCapturePermissions final : public platform::audio::CapturePermissions {
public:
    core::OneShot<bool> requestMicrophone() override;
    bool screenCaptureAllowed() override;
    void requestScreenCapture() override;

    void setMicrophoneGranted(bool granted);
    // Later microphone requests wait for answerMicrophone.
    void holdMicrophoneAnswers();
    // Answers the requests that wait (from the calling thread) and stops holding.
    void answerMicrophone(bool granted);
    void setScreenCaptureAllowed(bool allowed);
    // Whether a screen-capture request allows it from then on.
    void setAllowScreenCaptureOnRequest(bool allow);

    int microphoneRequests() const;
    int screenCaptureRequests() const;

private:
    mutable std::mutex m_mutex;
    bool m_microphoneGranted = true;
    bool m_holdMicrophone = false;
    std::optional<core::OneShot<bool>> m_pendingMicrophone;
    bool m_screenAllowed = true;
    bool m_allowOnRequest = false;
    int m_microphoneRequests = 0;
    int m_screenRequests = 0;
};

} // namespace testing_support
