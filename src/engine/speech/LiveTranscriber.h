#pragma once

#include "core/AppError.h"
#include "engine/model/AppLanguage.h"
#include "engine/speech/SpeechEnvironment.h"
#include "engine/speech/TranscriberUpdate.h"
#include "platform/audio/AudioBuffer.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>

class LegacyTranscriber;
class AnalyzerTranscriber;

// The speech recognition of one meeting channel. Start picks a back end (the on-device analyzer when the
// system has it and the language's model is installed, else the classic recognizer) and returns its stream of
// updates; append hands it captured audio from the capture thread; stop ends it. One meeting only.
//
// `m_legacy` and `m_analyzer` are written only by start (before capture starts) and stop (after it has
// stopped), so append reads them without a lock of its own.
//
// start, append and stop are virtual so that a meeting can run on a scripted recognizer in tests and benchmarks.
class LiveTranscriber {
public:
    using Update = TranscriberUpdate;
    using Stream = TranscriberStream;

    // No back end can be used for the language.
    class TranscriberError : public core::AppError {
    public:
        enum class Kind { unsupported, assetsMissing };
        static TranscriberError unsupported(QString languageName) { return {Kind::unsupported, std::move(languageName)}; }
        static TranscriberError assetsMissing(QString languageName) { return {Kind::assetsMissing, std::move(languageName)}; }

        Kind kind() const { return m_kind; }
        const QString &languageName() const { return m_languageName; }
        QString description() const override;
        QString localizedDescription() const override;

    private:
        TranscriberError(Kind kind, QString languageName) : m_kind(kind), m_languageName(std::move(languageName)) {}
        Kind m_kind;
        QString m_languageName;
    };

    explicit LiveTranscriber(AppLanguage language, SpeechEnvironment environment);
    virtual ~LiveTranscriber();

    AppLanguage language() const { return m_language; }

    // Throws TranscriberError when no back end can be used; passes on the chosen back end's start errors.
    virtual QCoro::Task<Stream> start();
    // Any thread; a buffer that arrives while no back end is set is dropped.
    virtual void append(const platform::audio::AudioBufferPtr &buffer);
    // Ends the back end's recognition (a last final update, then the end of the stream) and forgets it.
    virtual QCoro::Task<void> stop();

    // Whether a start on this system would try the analyzer for the language.
    static QCoro::Task<bool> prefersAnalyzer(AppLanguage language, SpeechEnvironment environment);

    bool hasLegacy() const { return m_legacy != nullptr; }
    bool hasAnalyzer() const { return m_analyzer != nullptr; }

private:
    QCoro::Task<Stream> startLegacy();

    AppLanguage m_language;
    std::shared_ptr<LegacyTranscriber> m_legacy;
    std::shared_ptr<AnalyzerTranscriber> m_analyzer;
    SpeechEnvironment m_environment;
};
