#pragma once

#include "core/OneShot.h"

#include <memory>

namespace platform::audio {

// The user's permissions to record the microphone and the computer's own sound. Linux has no such permissions:
// the system's answer is always yes.
class CapturePermissions {
public:
    virtual ~CapturePermissions() = default;

    // Asks for the microphone; the answer may take a while (the system may ask the user) and comes from any
    // thread.
    virtual core::OneShot<bool> requestMicrophone() = 0;
    // Whether recording the computer's sound is allowed, without asking.
    virtual bool screenCaptureAllowed() = 0;
    // Asks the system to show its permission prompt; the answer is not reported.
    virtual void requestScreenCapture() = 0;

    // The system's permissions.
    static std::shared_ptr<CapturePermissions> system();
};

} // namespace platform::audio
