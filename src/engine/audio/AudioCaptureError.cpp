#include "engine/audio/AudioCaptureError.h"

#include <QCoreApplication>

QString AudioCaptureError::description() const
{
    switch (m_code) {
    case Code::microphoneDenied:
        return QStringLiteral("microphoneDenied");
    case Code::noInput:
        return QStringLiteral("noInput");
    case Code::screenRecordingDenied:
        return QStringLiteral("screenRecordingDenied");
    }
    return {};
}

QString AudioCaptureError::localizedDescription() const
{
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
