#pragma once

#include "core/AppError.h"

// Why a capture could not start, with the text the user sees.
class AudioCaptureError : public core::AppError {
public:
    enum class Code { microphoneDenied, noInput, screenRecordingDenied };

    explicit AudioCaptureError(Code code) : m_code(code) {}

    Code code() const { return m_code; }
    // The case name: "microphoneDenied", "noInput", "screenRecordingDenied".
    QString description() const override;
    QString localizedDescription() const override;

private:
    Code m_code;
};
