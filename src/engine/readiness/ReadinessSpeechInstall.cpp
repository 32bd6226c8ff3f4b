// The installation of a speech model through the analyzer's model inventory: room among the reserved locales,
// the installation itself with its progress in the item, and the diagnostics line when a model stays missing.
#include "engine/readiness/Readiness.h"

#include "core/Sleep.h"
#include "core/TaskHandle.h"
#include "engine/log/AppLog.h"
#include "engine/readiness/ReadinessLog.h"
#include "engine/speech/LegacyTranscriber.h"

#include <QSet>

using platform::speech::TranscriberModule;

using readiness_log::category;
using readiness_log::flag;

namespace {

// The module a meeting's analyzer would run for the locale.
std::shared_ptr<TranscriberModule> speechModule(const QString &locale)
{
    return std::make_shared<TranscriberModule>(locale, TranscriberModule::ReportingOptions{true, true});
}

// Sorts its own copy, so the log reads the same whatever order the analyzer reports: ja, de gives
// [de,ja], and an empty list gives [].
QString sortedList(QStringList locales)
{
    locales.sort();
    return u'[' + locales.join(u',') + u']';
}

} // namespace

// Returns a message only when asking for the installation or running it threw, and nothing
// otherwise, even if the model is still missing. downloadSpeech shows the message only if its
// check still finds needsDownload and the classic recognizer cannot stand in.
QCoro::Task<std::optional<QString>> Readiness::installSpeechModel(AppLanguage language, Kind kind)
{
    const auto locale = co_await m_speech.analyzer->supportedLocale(language.speechLocaleIdentifier());
    if (!locale)
        co_return std::nullopt; // the check that follows decides
    // Comes before the request, so that a slot can be free for this locale; a full list that
    // cannot be cleared does not stop the attempt.
    co_await makeRoomForReservation(*locale);

    const auto failed = [&language](const std::exception_ptr &error) {
        logError(category, QStringLiteral("speech download failed for ") + language.rawValue() + QStringLiteral(": ")
                               + core::describe(error));
        return core::localizedDescribe(error);
    };
    std::shared_ptr<platform::speech::InstallationRequest> request;
    try {
        const auto module = speechModule(*locale);
        request = co_await m_speech.analyzer->assetInstallationRequest(module);
    } catch (...) {
        co_return failed(std::current_exception());
    }
    // No request means there is nothing to run, which is not a failure here: the check that
    // follows sets the state.
    if (!request)
        co_return std::nullopt;

    // The lambda is no coroutine itself: it hands its captures by value to pollDownloadProgress,
    // whose frame keeps its own copies and shares ownership of the request.
    const auto poller = core::spawn([store = QPointer<Readiness>(this), request, kind, clock = m_speech.clock](core::CancelToken token) {
        return pollDownloadProgress(store, request, kind, clock, token);
    });
    // Kept rather than handled in the catch block, because C++ allows no co_await there and the
    // poller must be joined on both paths.
    std::exception_ptr error;
    try {
        co_await request->downloadAndInstall();
    } catch (...) {
        error = std::current_exception();
    }
    // The poller has ended before we go on: no progress can land after the installation's end, and it
    // never outlives the download that owns it.
    poller.cancel();
    co_await poller.join();
    if (error)
        co_return failed(error);
    const auto progress = request->progress();
    logInfo(category, QStringLiteral("speech %1 install returned, progress %2/%3")
                          .arg(language.rawValue())
                          .arg(progress.completedUnitCount)
                          .arg(progress.totalUnitCount));
    co_return std::nullopt;
}

// Writes the fraction at once and then after each progressInterval, until cancelled. It reaches
// the item through a guarded pointer, so a Readiness destroyed meanwhile is skipped; the clock is
// a plain pointer and must outlive the loop.
QCoro::Task<void> Readiness::pollDownloadProgress(QPointer<Readiness> store,
                                                  std::shared_ptr<platform::speech::InstallationRequest> request,
                                                  Kind kind, core::Clock *clock, core::CancelToken token)
{
    while (!token.isCancelled()) {
        if (store)
            store->setState(kind, State::downloading(request->progress().fractionCompleted));
        try {
            co_await core::sleep(*clock, core::seconds(progressInterval), token);
        } catch (const core::CancelledError &) {
            // the loop sees the cancellation and ends
        }
    }
}

QCoro::Task<void> Readiness::makeRoomForReservation(QString locale)
{
    auto &analyzer = *m_speech.analyzer;
    const QStringList reserved = co_await analyzer.reservedLocales();
    // With a maximum of 3, two reservations leave room and a third fills the list; a locale
    // already reserved needs no new slot either way.
    if (reserved.size() < analyzer.maximumReservedLocales() || reserved.contains(locale))
        co_return;

    // Our own languages' reservations are never given back.
    QSet<QString> ours;
    // Reservations are compared as strings, so each app language goes through the same
    // supportedLocale lookup that gave the locale to install.
    for (const AppLanguage language : AppLanguage::allCases()) {
        const auto own = co_await analyzer.supportedLocale(language.speechLocaleIdentifier());
        if (own)
            ours.insert(*own);
    }
    for (const QString &candidate : reserved) {
        if (ours.contains(candidate))
            continue;
        // One freed slot is enough, so the loop ends at the first success; a refusal moves on to
        // the next candidate.
        const bool released = co_await analyzer.release(candidate);
        logInfo(category, QStringLiteral("speech reservations full, released ") + candidate + QStringLiteral(": ")
                              + flag(released));
        if (released)
            co_return;
    }
    logWarn(category, QStringLiteral("speech reservations full and nothing to release"));
}

// Asks the analyzer afresh and joins the answers into one warning line. Without a supported locale
// there is no module to ask about, so assetStatus is left out after supportedLocale=none.
QCoro::Task<void> Readiness::logSpeechDiagnostics(AppLanguage language)
{
    auto &analyzer = *m_speech.analyzer;
    QStringList parts;
    const auto locale = co_await analyzer.supportedLocale(language.speechLocaleIdentifier());
    parts.append(QStringLiteral("supportedLocale=") + locale.value_or(QStringLiteral("none")));
    if (locale) {
        const auto status = co_await analyzer.status(speechModule(*locale));
        parts.append(QStringLiteral("assetStatus=") + platform::speech::assetStatusText(status));
    }
    const QStringList installed = co_await analyzer.installedLocales();
    parts.append(QStringLiteral("installed=") + sortedList(installed));
    const QStringList reserved = co_await analyzer.reservedLocales();
    parts.append(QStringLiteral("reserved=") + sortedList(reserved) + QStringLiteral(" max=")
                 + QString::number(analyzer.maximumReservedLocales()));
    parts.append(QStringLiteral("classicAvailable=") + flag(LegacyTranscriber::isAvailable(language, m_speech))
                 + QStringLiteral(" classicOnDevice=")
                 + flag(LegacyTranscriber::supportsOnDevice(language, m_speech)));
    logWarn(category, QStringLiteral("speech ") + language.rawValue() + QStringLiteral(" diagnostics: ") + parts.join(u' '));
}
