#pragma once

#include "core/AsyncStream.h"
#include "platform/audio/AudioBuffer.h"
#include "platform/speech/TranscriberModule.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>

namespace platform::speech {

// The model state of a module's locale, as the inventory reports it.
enum class AssetStatus { unsupported, supported, downloading, installed };
// The inventory's own word for a status ("installed"), for log lines.
QString assetStatusText(AssetStatus status);

// The download and installation of what a module still needs.
class InstallationRequest {
public:
    struct Progress {
        double fractionCompleted = 0;
        std::int64_t completedUnitCount = 0;
        std::int64_t totalUnitCount = 0;
    };

    virtual ~InstallationRequest() = default;
    // Read at any time, also while the installation runs.
    virtual Progress progress() const = 0;
    // Installs; throws when it cannot.
    virtual QCoro::Task<void> downloadAndInstall() = 0;
};

// An analyzer running one transcriber module on a stream of audio buffers in its best format.
class Analyzer {
public:
    virtual ~Analyzer() = default;
    // Starts reading `input`; throws when the analyzer cannot run. The module's results then follow.
    virtual QCoro::Task<void> start(core::AsyncStream<audio::AudioBufferPtr> input) = 0;
    // Returns once everything up to the end of the input has been analyzed and the results have ended (the
    // caller finishes the input first). Throws when analysis fails; ends at once after cancelAndFinishNow.
    virtual QCoro::Task<void> finalizeAndFinishThroughEndOfInput() = 0;
    // Stops at once: no more results, the results end, a pending finalization returns.
    virtual QCoro::Task<void> cancelAndFinishNow() = 0;
};

// The on-device analyzer and the inventory of its models. Locales are BCP 47 identifiers ("en-US").
class AnalyzerService {
public:
    virtual ~AnalyzerService() = default;

    // The analyzer's locale that matches `localeIdentifier`, or none when it has no model for that language.
    virtual QCoro::Task<std::optional<QString>> supportedLocale(QString localeIdentifier) = 0;
    virtual QCoro::Task<QStringList> installedLocales() = 0;

    // A request that installs what `module` still needs; nullptr when everything is installed. Throws when
    // the inventory cannot tell.
    virtual QCoro::Task<std::shared_ptr<InstallationRequest>> assetInstallationRequest(
        std::shared_ptr<TranscriberModule> module) = 0;
    virtual QCoro::Task<AssetStatus> status(std::shared_ptr<TranscriberModule> module) = 0;

    // Locales whose models are reserved for this application, at most maximumReservedLocales of them.
    virtual QCoro::Task<QStringList> reservedLocales() = 0;
    virtual int maximumReservedLocales() const = 0;
    // Gives a reservation back; false when it was refused.
    virtual QCoro::Task<bool> release(QString locale) = 0;

    // The audio format the analyzer prefers for `module`, or none.
    virtual QCoro::Task<std::optional<audio::AudioFormat>> bestAvailableAudioFormat(
        std::shared_ptr<TranscriberModule> module) = 0;
    virtual std::shared_ptr<Analyzer> makeAnalyzer(std::shared_ptr<TranscriberModule> module) = 0;
};

} // namespace platform::speech
