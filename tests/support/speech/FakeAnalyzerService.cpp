/*
 * Answers the speech service's questions from tables and fields that a test fills in, and keeps
 * the analyzers and installation requests it hands out so the test can drive them. Audio reaches
 * an analyzer through the stream given to start() and is read back with takeInput(); results go
 * out through the module's result stream. A locale becomes installed through setInstalled(),
 * called by the test or by a request whose download has completed.
 */
#include "support/speech/FakeAnalyzerService.h"

namespace testing_support {

using platform::speech::AssetStatus;

QCoro::Task<void> FakeAnalyzer::start(core::AsyncStream<platform::audio::AudioBufferPtr> input)
{
    // Stored before the error is thrown, so the input can be taken even after a failed start.
    m_input = std::move(input);
    if (m_startError)
        std::rethrow_exception(m_startError);
    co_return;
}

QCoro::Task<void> FakeAnalyzer::finalizeAndFinishThroughEndOfInput()
{
    ++m_finalizeCalls;
    // A hanging analyzer waits here until cancelAndFinishNow() sends the signal.
    if (m_finalize == Finalize::hangs)
        co_await m_cancelled.wait();
    m_module->results().finish();
}

QCoro::Task<void> FakeAnalyzer::cancelAndFinishNow()
{
    ++m_cancelCalls;
    // The results end before the waiting finalize is woken, so they are already closed when it
    // goes on.
    m_module->results().finish();
    m_cancelled.send();
    co_return;
}

std::vector<platform::audio::AudioBufferPtr> FakeAnalyzer::takeInput()
{
    std::vector<platform::audio::AudioBufferPtr> taken;
    // Takes what has arrived and stops at the first empty answer instead of waiting for more.
    // Before start() there is no stream and the result is empty.
    while (m_input) {
        auto next = m_input->tryNext();
        if (!next)
            break;
        taken.push_back(std::move(*next));
    }
    return taken;
}

void FakeAnalyzer::sendResult(const QString &text, bool isFinal)
{
    m_module->results().yield(platform::speech::AnalyzerResult{text, isFinal});
}

void FakeAnalyzer::failResults(std::exception_ptr error)
{
    m_module->results().finish(std::move(error));
}

platform::speech::InstallationRequest::Progress FakeInstallationRequest::progress() const
{
    std::lock_guard lock(m_mutex);
    return m_progress;
}

void FakeInstallationRequest::setProgress(std::int64_t completed, std::int64_t total)
{
    std::lock_guard lock(m_mutex);
    // 30 of 120 gives a fraction of 0.25; a total of 0 gives 0.0 rather than a division by zero.
    m_progress = {total > 0 ? static_cast<double>(completed) / total : 0.0, completed, total};
}

QCoro::Task<void> FakeInstallationRequest::downloadAndInstall()
{
    ++m_downloadCalls;
    co_await m_outcome.wait();
    // Reached only when the wait returns normally; if it throws, the locale stays uninstalled.
    m_installed();
}

void FakeInstallationRequest::finish(std::exception_ptr error)
{
    if (error)
        m_outcome.fail(std::move(error));
    else
        m_outcome.send();
}

void FakeAnalyzerService::setSupported(const QString &requested, const QString &supported, bool installed)
{
    m_supported[requested] = supported;
    // Installed locales are kept under the supported name, not the requested one, since that is
    // what a module's locale is compared with.
    setInstalled(supported, installed);
}

void FakeAnalyzerService::setInstalled(const QString &locale, bool installed)
{
    if (installed)
        m_installed.insert(locale);
    else
        m_installed.erase(locale);
}

QCoro::Task<std::optional<QString>> FakeAnalyzerService::supportedLocale(QString localeIdentifier)
{
    const auto it = m_supported.find(localeIdentifier);
    co_return it == m_supported.end() ? std::nullopt : std::optional<QString>(it->second);
}

QCoro::Task<QStringList> FakeAnalyzerService::installedLocales()
{
    co_return QStringList(m_installed.begin(), m_installed.end());
}

QCoro::Task<std::shared_ptr<platform::speech::InstallationRequest>> FakeAnalyzerService::assetInstallationRequest(
    std::shared_ptr<platform::speech::TranscriberModule> module)
{
    if (installationQueryError)
        std::rethrow_exception(installationQueryError);
    // A null request means that there is nothing left to install.
    if (m_installed.contains(module->locale()))
        co_return std::shared_ptr<platform::speech::InstallationRequest>();
    // The callback holds a plain pointer to this service, which must outlive any download still
    // under way.
    auto request = std::make_shared<FakeInstallationRequest>([this, locale = module->locale()] { setInstalled(locale, true); });
    // This only settles the outcome in advance; the locale is marked installed when
    // downloadAndInstall() runs.
    if (installationsFinishAtOnce)
        request->finish();
    installationRequests.push_back(request);
    co_return request;
}

QCoro::Task<AssetStatus> FakeAnalyzerService::status(std::shared_ptr<platform::speech::TranscriberModule> module)
{
    if (m_installed.contains(module->locale()))
        co_return AssetStatus::installed;
    // The table is keyed by the requested name, so the module's locale has to be looked for among
    // the values.
    for (const auto &[requested, supported] : m_supported) {
        if (supported == module->locale())
            co_return AssetStatus::supported;
    }
    co_return AssetStatus::unsupported;
}

QCoro::Task<QStringList> FakeAnalyzerService::reservedLocales()
{
    co_return reserved;
}

QCoro::Task<bool> FakeAnalyzerService::release(QString locale)
{
    releaseRequests.append(locale);
    const auto it = releaseAnswers.find(locale);
    // A locale without a scripted answer is released; one scripted as false stays in the reserved
    // list.
    const bool released = it == releaseAnswers.end() || it->second;
    if (released)
        reserved.removeAll(locale);
    co_return released;
}

QCoro::Task<std::optional<platform::audio::AudioFormat>> FakeAnalyzerService::bestAvailableAudioFormat(
    std::shared_ptr<platform::speech::TranscriberModule>)
{
    co_return bestFormat;
}

std::shared_ptr<platform::speech::Analyzer> FakeAnalyzerService::makeAnalyzer(std::shared_ptr<platform::speech::TranscriberModule> module)
{
    auto analyzer = std::make_shared<FakeAnalyzer>(std::move(module), analyzerStartError, finalize);
    analyzers.push_back(analyzer);
    return analyzer;
}

} // namespace testing_support
