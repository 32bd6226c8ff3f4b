/*
 * Answers permission requests from scripted flags under one mutex and counts the requests. A
 * microphone request gets its answer at once, or a pending one that answerMicrophone completes
 * later.
 */
#include "support/audio/FakeCapturePermissions.h"

namespace testing_support {

core::OneShot<bool> FakeCapturePermissions::requestMicrophone()
{
    std::lock_guard lock(m_mutex);
    ++m_microphoneRequests;
    if (m_holdMicrophone) {
        // Requests made during one hold share a single pending answer: two requests raise the
        // count by 2 but need one answerMicrophone.
        if (!m_pendingMicrophone)
            m_pendingMicrophone.emplace();
        return *m_pendingMicrophone;
    }
    core::OneShot<bool> answer;
    // Sent before it is returned, so the caller receives an answer that is already there.
    answer.send(m_microphoneGranted);
    return answer;
}

bool FakeCapturePermissions::screenCaptureAllowed()
{
    std::lock_guard lock(m_mutex);
    return m_screenAllowed;
}

void FakeCapturePermissions::requestScreenCapture()
{
    std::lock_guard lock(m_mutex);
    ++m_screenRequests;
    // Nothing is returned here; the caller learns the outcome by asking screenCaptureAllowed
    // again.
    if (m_allowOnRequest)
        m_screenAllowed = true;
}

void FakeCapturePermissions::setMicrophoneGranted(bool granted)
{
    std::lock_guard lock(m_mutex);
    m_microphoneGranted = granted;
}

void FakeCapturePermissions::holdMicrophoneAnswers()
{
    std::lock_guard lock(m_mutex);
    m_holdMicrophone = true;
}

void FakeCapturePermissions::answerMicrophone(bool granted)
{
    std::optional<core::OneShot<bool>> pending;
    {
        std::lock_guard lock(m_mutex);
        m_holdMicrophone = false;
        // The answer also stays for later requests: after a refusal, the next one is refused at
        // once.
        m_microphoneGranted = granted;
        pending.swap(m_pendingMicrophone);
    }
    // Sent outside the lock, because code that wakes up here may request the microphone again and
    // needs the same mutex.
    if (pending)
        pending->send(granted);
}

void FakeCapturePermissions::setScreenCaptureAllowed(bool allowed)
{
    std::lock_guard lock(m_mutex);
    m_screenAllowed = allowed;
}

void FakeCapturePermissions::setAllowScreenCaptureOnRequest(bool allow)
{
    std::lock_guard lock(m_mutex);
    m_allowOnRequest = allow;
}

int FakeCapturePermissions::microphoneRequests() const
{
    std::lock_guard lock(m_mutex);
    return m_microphoneRequests;
}

int FakeCapturePermissions::screenCaptureRequests() const
{
    std::lock_guard lock(m_mutex);
    return m_screenRequests;
}

} // namespace testing_support
