#pragma once

#include "platform/speech/AnalyzerService.h"
#include "platform/speech/ClassicService.h"

namespace core {
class Settings;
}

namespace platform::speech {

// Both speech services of this system on pocketsphinx. Only US English has a model; the other languages are
// unsupported. A model counts as installed when its files are in the model folder; nothing can be downloaded
// here, so an installation request for a missing model fails with a message that says how to install it.
// Authorization is always granted and every recognizer works on the device. The model folder is read from
// `settings` at each use (see PocketsphinxModel).
class PocketsphinxSpeech final : public ClassicService, public AnalyzerService {
public:
    struct Options {
        // JSGF source that replaces the language model (tests that check words use one).
        QString grammar;
    };

    explicit PocketsphinxSpeech(const core::Settings &settings, Options options = {});

    QCoro::Task<AuthorizationStatus> requestAuthorization() override;
    std::shared_ptr<Recognizer> makeRecognizer(const QString &localeIdentifier) override;

    QCoro::Task<std::optional<QString>> supportedLocale(QString localeIdentifier) override;
    QCoro::Task<QStringList> installedLocales() override;
    QCoro::Task<std::shared_ptr<InstallationRequest>> assetInstallationRequest(std::shared_ptr<TranscriberModule> module) override;
    QCoro::Task<AssetStatus> status(std::shared_ptr<TranscriberModule> module) override;
    QCoro::Task<QStringList> reservedLocales() override;
    int maximumReservedLocales() const override;
    QCoro::Task<bool> release(QString locale) override;
    QCoro::Task<std::optional<audio::AudioFormat>> bestAvailableAudioFormat(std::shared_ptr<TranscriberModule> module) override;
    std::shared_ptr<Analyzer> makeAnalyzer(std::shared_ptr<TranscriberModule> module) override;

private:
    AssetStatus statusOf(const QString &locale) const;
    QStringList installed() const;

    const core::Settings &m_settings;
    Options m_options;
};

} // namespace platform::speech
