#pragma once

#include "core/AppError.h"

// Why a capture could not start, with the text the user sees.
class AudioCaptureError : public core::AppError {
public:
    enum class Code { microphoneDenied, noInput, screenRecordingDenied };

    explicit AudioCaptureError(Code code) : m_code(code) {}
    // A capture that failed because the sound server could not be reached or did not answer: the user is shown
    // the code's text (which names the sound server), the log the server's own error beside the case.
    AudioCaptureError(Code code, const core::PlatformError &soundServerError);

    Code code() const { return m_code; }
    // The case name: "microphoneDenied", "noInput", "screenRecordingDenied"; when the sound server was the cause,
    // followed by " (sound server: " and its error's plain form.
    QString description() const override;
    QString localizedDescription() const override;

private:
    Code m_code;
    QString m_soundServerError;
};
