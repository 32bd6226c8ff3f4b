/*
 * Serves both speech services with models that the system already holds. The status, the installed
 * locales, the installation request and the audio format all rest on `statusOf`, which looks at
 * the model folder anew at each call, so a package installed while the program runs is noticed.
 * `makeRecognizer` and `makeAnalyzer` look the model up themselves, without asking whether its
 * files are there, and pass it on with the same grammar.
 */
#include "platform/speech/PocketsphinxSpeech.h"

#include "platform/speech/PocketsphinxAnalyzer.h"
#include "platform/speech/PocketsphinxModel.h"
#include "platform/speech/PocketsphinxRecognizer.h"
#include "platform/speech/EngineAudioFormat.h"
#include "platform/speech/SpeechEngineError.h"

namespace platform::speech {

namespace {

// A model that is missing here can only come from the system's package manager.
class PackageOnlyInstallation final : public InstallationRequest {
public:
    explicit PackageOnlyInstallation(QString locale) : m_locale(std::move(locale)) {}

    Progress progress() const override { return {}; }

    // The co_return is never reached, but it makes this function a coroutine: the error is kept in
    // the task and thrown where the task is awaited. Without it the throw would leave the call
    // itself.
    QCoro::Task<void> downloadAndInstall() override
    {
        throw engineError(EngineErrorCode::notInstallable,
                          QStringLiteral("The speech model for %1 cannot be downloaded on this system. Install the "
                                         "package pocketsphinx-en-us with the system's package manager.")
                              .arg(m_locale));
        co_return;
    }

private:
    QString m_locale;
};

} // namespace

// Only a reference to `settings` is kept, so the settings must outlive this object.
PocketsphinxSpeech::PocketsphinxSpeech(const core::Settings &settings, Options options)
    : m_settings(settings), m_options(std::move(options))
{
}

QCoro::Task<AuthorizationStatus> PocketsphinxSpeech::requestAuthorization()
{
    co_return AuthorizationStatus::authorized;
}

// Null for an unsupported locale. A supported one gets a recognizer even while its files are
// missing; isAvailable then says false.
std::shared_ptr<Recognizer> PocketsphinxSpeech::makeRecognizer(const QString &localeIdentifier)
{
    auto model = PocketsphinxModel::forLocale(localeIdentifier, m_settings);
    if (!model)
        return nullptr;
    return std::make_shared<PocketsphinxRecognizer>(std::move(*model), m_options.grammar);
}

QCoro::Task<std::optional<QString>> PocketsphinxSpeech::supportedLocale(QString localeIdentifier)
{
    co_return PocketsphinxModel::supportedLocale(localeIdentifier);
}

QCoro::Task<QStringList> PocketsphinxSpeech::installedLocales()
{
    co_return installed();
}

// Three outcomes: an unsupported locale throws, an installed model gives a null request because
// nothing is left to do, and a missing model gives a request that fails with instructions when it
// is run.
QCoro::Task<std::shared_ptr<InstallationRequest>> PocketsphinxSpeech::assetInstallationRequest(std::shared_ptr<TranscriberModule> module)
{
    switch (statusOf(module->locale())) {
    case AssetStatus::unsupported:
        throw engineError(EngineErrorCode::unsupportedLocale, QStringLiteral("no speech model for %1").arg(module->locale()));
    case AssetStatus::installed:
        co_return std::shared_ptr<InstallationRequest>();
    // `statusOf` does not return downloading; the case is listed with supported so that both lead
    // to the same request.
    case AssetStatus::supported:
    case AssetStatus::downloading:
        break;
    }
    co_return std::make_shared<PackageOnlyInstallation>(module->locale());
}

QCoro::Task<AssetStatus> PocketsphinxSpeech::status(std::shared_ptr<TranscriberModule> module)
{
    co_return statusOf(module->locale());
}

QCoro::Task<QStringList> PocketsphinxSpeech::reservedLocales()
{
    // Installed models stay on disk for good: they count as reserved.
    co_return installed();
}

int PocketsphinxSpeech::maximumReservedLocales() const
{
    return static_cast<int>(PocketsphinxModel::supportedLocales().size());
}

QCoro::Task<bool> PocketsphinxSpeech::release(QString)
{
    // A model of the system's package cannot be given back from here.
    co_return false;
}

// The format does not depend on the files: a supported locale whose model is not installed gets
// one too.
QCoro::Task<std::optional<audio::AudioFormat>> PocketsphinxSpeech::bestAvailableAudioFormat(std::shared_ptr<TranscriberModule> module)
{
    if (statusOf(module->locale()) == AssetStatus::unsupported)
        co_return std::nullopt;
    co_return engineAudioFormat();
}

std::shared_ptr<Analyzer> PocketsphinxSpeech::makeAnalyzer(std::shared_ptr<TranscriberModule> module)
{
    auto model = PocketsphinxModel::forLocale(module->locale(), m_settings);
    // Unlike makeRecognizer, this gives an analyzer for an unsupported locale as well. Its model
    // has the locale but empty paths, so isInstalled is false for it.
    if (!model)
        model = PocketsphinxModel{module->locale(), {}, {}, {}};
    return std::make_shared<PocketsphinxAnalyzer>(std::move(module), std::move(*model), m_options.grammar);
}

// No model for the locale means unsupported; a model with any of its files missing is supported,
// not installed.
AssetStatus PocketsphinxSpeech::statusOf(const QString &locale) const
{
    const auto model = PocketsphinxModel::forLocale(locale, m_settings);
    if (!model)
        return AssetStatus::unsupported;
    return model->isInstalled() ? AssetStatus::installed : AssetStatus::supported;
}

QStringList PocketsphinxSpeech::installed() const
{
    QStringList locales;
    for (const auto &locale : PocketsphinxModel::supportedLocales()) {
        if (statusOf(locale) == AssetStatus::installed)
            locales.append(locale);
    }
    return locales;
}

} // namespace platform::speech
