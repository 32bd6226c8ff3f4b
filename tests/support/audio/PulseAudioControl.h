#pragma once

#include "platform/audio/AudioFormat.h"

#include <QHash>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace testing_support {

// Drives the test sound server that scripts/services starts (null sink "virt" for the computer's sound, null
// sink "micsink" whose monitor is remapped into the microphone source "virtmic") through pactl and paplay. The
// microphone module is loaded again when this goes away, if a test unloaded it.
class PulseAudioControl {
public:
    PulseAudioControl();
    ~PulseAudioControl();

    // pactl reaches a server.
    bool isReachable();
    // A source's format as the server reports it (its sample type aside); invalid when it does not exist.
    platform::audio::AudioFormat sourceFormat(const QString &source);

    // A WAV of synthetic speech, made once.
    QString speechFile();
    // A WAV of `sentence` spoken by festival's clear voice, made once per sentence; empty when that fails.
    QString speechFile(const QString &sentence);
    // Starts playing `file` into `sink`; the process ends when the file has been played.
    QProcess *play(const QString &sink, const QString &file);
    // Every playback started here has ended.
    bool playbacksFinished() const;

    // A second pair of devices, as a headset plugged in brings them: the null sink `sink`, and the source
    // `source` that hears what is played into the null sink `sink`+"feed". False when the server refuses them.
    bool addOutput(const QString &sink);
    bool addInput(const QString &source, const QString &feed);
    // The server's defaults, as the desktop's sound settings change them.
    bool setDefaultSink(const QString &sink);
    bool setDefaultSource(const QString &source);

    // Unloads and reloads the module that makes the microphone source "virtmic".
    bool unloadMicrophone();
    bool loadMicrophone();

private:
    QString run(const QStringList &arguments, bool *ok = nullptr);

    QTemporaryDir m_dir;
    QHash<QString, QString> m_speech; // sentence → its WAV
    std::vector<std::unique_ptr<QProcess>> m_playbacks;
    QString m_microphoneArguments; // while unloaded
};

} // namespace testing_support
