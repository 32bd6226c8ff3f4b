/*
 * Gives a capture failure its two texts: an untranslated one made of the case name and the sound
 * server's error, and a translated one for the user.
 */
#include "engine/audio/AudioCaptureError.h"

#include <QCoreApplication>

// The server's error is kept only as its description; if that is empty, the error reads like one
// made without a server error.
AudioCaptureError::AudioCaptureError(Code code, const core::PlatformError &soundServerError)
    : m_code(code), m_soundServerError(soundServerError.description())
{
}

namespace {
QString caseName(AudioCaptureError::Code code)
{
    switch (code) {
    case AudioCaptureError::Code::microphoneDenied:
        return QStringLiteral("microphoneDenied");
    case AudioCaptureError::Code::noInput:
        return QStringLiteral("noInput");
    case AudioCaptureError::Code::screenRecordingDenied:
        return QStringLiteral("screenRecordingDenied");
    }
    // With no default above, a compiler can warn about a case left out; only a value outside the
    // enum gets here.
    return {};
}
} // namespace

QString AudioCaptureError::description() const
{
    if (m_soundServerError.isEmpty())
        return caseName(m_code);
    return caseName(m_code) + QStringLiteral(" (sound server: ") + m_soundServerError + QLatin1Char(')');
}

QString AudioCaptureError::localizedDescription() const
{
    // Only the code picks the text; the server's error shows up in description() alone.
    switch (m_code) {
    case Code::microphoneDenied:
        return QCoreApplication::translate(
            "AudioCaptureError",
            "Microphone access is off. Allow it in System Settings > Privacy & Security > Microphone.");
    case Code::noInput:
        return QCoreApplication::translate("AudioCaptureError", "No audio input is available.");
    case Code::screenRecordingDenied:
        return QCoreApplication::translate(
            "AudioCaptureError",
            "Capturing system audio needs permission. Allow Orvinta in System Settings > Privacy & Security > "
            "Screen & System Audio Recording, then start again.");
    }
    return {};
}
