// The downloads of Readiness: one requirement or all missing ones, each ending with a fresh check whose result
// becomes the item's state.
#include "engine/readiness/Readiness.h"

#include "engine/log/AppLog.h"
#include "engine/readiness/ReadinessLog.h"
#include "engine/speech/LegacyTranscriber.h"

#include <QCoreApplication>

using readiness_log::category;
using readiness_log::flag;

namespace {

void logFinished(const ReadinessKind &kind, const ReadinessState &state)
{
    logInfo(category, QStringLiteral("download finished: ") + kind.label() + QStringLiteral(" -> ") + state.text());
}

} // namespace

QCoro::Task<void> Readiness::downloadAll()
{
    const QList<Item> snapshot = m_items;
    for (const Item &item : snapshot) {
        if (item.state.is(State::Case::ready) || item.state.is(State::Case::unsupported))
            continue;
        if (const auto state = currentState(item.kind); state && state->is(State::Case::downloading))
            continue;
        co_await startDownload(item.kind);
    }
}

QCoro::Task<void> Readiness::download(Kind kind)
{
    if (const auto state = currentState(kind); state && state->is(State::Case::downloading))
        co_return;
    co_await startDownload(kind);
}

QCoro::Task<void> Readiness::startDownload(Kind kind)
{
    logInfo(category, QStringLiteral("download requested: ") + kind.label());
    if (kind.isSpeech())
        co_await downloadSpeech(kind.language(), kind);
    else
        co_await downloadTranslation(kind.source(), kind.target(), kind);
}

QCoro::Task<void> Readiness::downloadSpeech(AppLanguage language, Kind kind)
{
    setState(kind, State::downloading());
    const bool analyzerSystem = m_speech.capabilities.speechAnalyzer;
    std::optional<QString> message;
    if (analyzerSystem && !m_speech.forcesClassicSpeech())
        message = co_await installSpeechModel(language, kind);

    const State result = co_await check(kind);
    State final = result;
    if (result.is(State::Case::needsDownload)) {
        // The model is still missing: the classic recognizer stands in when it can.
        if (analyzerSystem)
            co_await logSpeechDiagnostics(language);
        if (LegacyTranscriber::isAvailable(language, m_speech)) {
            insertClassicSpeech(language);
            logWarn(category, QStringLiteral("speech ") + language.rawValue()
                                  + QStringLiteral(": model not installable, using classic recognizer (onDevice=")
                                  + flag(LegacyTranscriber::supportsOnDevice(language, m_speech)) + u')');
            final = State::ready();
        } else {
            final = State::failed(message.value_or(QCoreApplication::translate(
                "Readiness", "The download did not finish. Check the network connection and try again.")));
        }
    }
    logFinished(kind, final);
    setState(kind, final);
}

QCoro::Task<void> Readiness::downloadTranslation(AppLanguage source, AppLanguage target, Kind kind)
{
    setState(kind, State::downloading());
    const core::OneShot<void> waiter;
    requestTranslationDownload(waiter, source, target);
    co_await waiter.wait();

    const State result = co_await check(kind);
    logFinished(kind, result);
    setState(kind, result);
}

void Readiness::requestTranslationDownload(core::OneShot<void> waiter, AppLanguage source, AppLanguage target)
{
    // One waiter at a time: an earlier download still waiting goes on now and checks its pair, rather than
    // waiting for ever for a host that serves the new pair.
    if (m_translationWaiter)
        m_translationWaiter->send();
    m_translationWaiter = std::move(waiter);
    emit translationWaiterChanged();

    if (m_translationRequest && m_translationRequest->source == source.languageIdentifier()
        && m_translationRequest->target == target.languageIdentifier()) {
        // The same pair again: a new revision makes the host prepare it once more.
        m_translationRequest->revision = ++m_requestRevision;
        emit translationRequestChanged();
        return;
    }
    // Another pair (or the first one): a new request, which always differs from the old.
    m_translationRequest = platform::translation::Configuration{source.languageIdentifier(), target.languageIdentifier(),
                                                                ++m_requestRevision};
    emit translationRequestChanged();
}

void Readiness::finishTranslationRequest()
{
    if (m_translationWaiter)
        m_translationWaiter->send();
    m_translationWaiter.reset();
    emit translationWaiterChanged();
}
