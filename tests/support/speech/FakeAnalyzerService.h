#pragma once

#include "core/OneShot.h"
#include "platform/speech/AnalyzerService.h"

#include <map>
#include <memory>
#include <set>
#include <vector>

namespace testing_support {

// An analyzer that passes on the results the test sends and finalizes as scripted.
class FakeAnalyzer final : public platform::speech::Analyzer {
public:
    enum class Finalize {
        finishes, // returns at once and ends the results
        hangs,    // returns only after cancelAndFinishNow
    };

    FakeAnalyzer(std::shared_ptr<platform::speech::TranscriberModule> module, std::exception_ptr startError, Finalize finalize)
        : m_module(std::move(module)), m_startError(std::move(startError)), m_finalize(finalize)
    {
    }

    QCoro::Task<void> start(core::AsyncStream<platform::audio::AudioBufferPtr> input) override;
    QCoro::Task<void> finalizeAndFinishThroughEndOfInput() override;
    QCoro::Task<void> cancelAndFinishNow() override;

    const std::shared_ptr<platform::speech::TranscriberModule> &module() const { return m_module; }
    bool isStarted() const { return m_input.has_value(); }
    // The input the analyzer was started on (also by a start that failed).
    const core::AsyncStream<platform::audio::AudioBufferPtr> &input() const { return *m_input; }
    // Takes what is waiting in the input now.
    std::vector<platform::audio::AudioBufferPtr> takeInput();
    int finalizeCalls() const { return m_finalizeCalls; }
    int cancelCalls() const { return m_cancelCalls; }

    void sendResult(const QString &text, bool isFinal);
    void failResults(std::exception_ptr error);

private:
    std::shared_ptr<platform::speech::TranscriberModule> m_module;
    std::exception_ptr m_startError;
    Finalize m_finalize;
    std::optional<core::AsyncStream<platform::audio::AudioBufferPtr>> m_input;
    core::OneShot<void> m_cancelled;
    int m_finalizeCalls = 0;
    int m_cancelCalls = 0;
};

// An installation whose progress the test sets and which ends when the test says (or at once).
class FakeInstallationRequest final : public platform::speech::InstallationRequest {
public:
    explicit FakeInstallationRequest(std::function<void()> installed) : m_installed(std::move(installed)) {}

    Progress progress() const override;
    QCoro::Task<void> downloadAndInstall() override;

    void setProgress(std::int64_t completed, std::int64_t total);
    // Ends the installation: with nullptr it succeeds and the locale counts as installed.
    void finish(std::exception_ptr error = nullptr);
    int downloadCalls() const { return m_downloadCalls; }

private:
    std::function<void()> m_installed;
    mutable std::mutex m_mutex;
    Progress m_progress;
    core::OneShot<void> m_outcome;
    int m_downloadCalls = 0;
};

// The analyzer and its model inventory as a test scripts them. Every answer can be changed between calls; the
// fake keeps the analyzers and installation requests it made.
class FakeAnalyzerService final : public platform::speech::AnalyzerService {
public:
    // `requested` (as the caller names it) is matched by the analyzer's `supported` locale.
    void setSupported(const QString &requested, const QString &supported, bool installed);
    void setInstalled(const QString &locale, bool installed);

    // Scripted answers.
    std::exception_ptr installationQueryError;             // assetInstallationRequest throws it
    bool installationsFinishAtOnce = false;                // else the test calls finish on the request
    std::optional<platform::audio::AudioFormat> bestFormat = platform::audio::AudioFormat::int16(16000, 1);
    std::exception_ptr analyzerStartError;                 // every analyzer's start throws it
    FakeAnalyzer::Finalize finalize = FakeAnalyzer::Finalize::finishes;
    QStringList reserved;                                  // in the inventory's order
    int maximumReserved = 3;
    std::map<QString, bool> releaseAnswers;                // missing: the release succeeds

    QCoro::Task<std::optional<QString>> supportedLocale(QString localeIdentifier) override;
    QCoro::Task<QStringList> installedLocales() override;
    QCoro::Task<std::shared_ptr<platform::speech::InstallationRequest>> assetInstallationRequest(
        std::shared_ptr<platform::speech::TranscriberModule> module) override;
    QCoro::Task<platform::speech::AssetStatus> status(std::shared_ptr<platform::speech::TranscriberModule> module) override;
    QCoro::Task<QStringList> reservedLocales() override;
    int maximumReservedLocales() const override { return maximumReserved; }
    QCoro::Task<bool> release(QString locale) override;
    QCoro::Task<std::optional<platform::audio::AudioFormat>> bestAvailableAudioFormat(
        std::shared_ptr<platform::speech::TranscriberModule> module) override;
    std::shared_ptr<platform::speech::Analyzer> makeAnalyzer(std::shared_ptr<platform::speech::TranscriberModule> module) override;

    // What happened.
    std::vector<std::shared_ptr<FakeAnalyzer>> analyzers;
    std::vector<std::shared_ptr<FakeInstallationRequest>> installationRequests;
    QStringList releaseRequests;

private:
    std::map<QString, QString> m_supported;
    std::set<QString> m_installed;
};

} // namespace testing_support
