/*
 * Chooses a speech back end when started and passes the audio and the stop on to it. Where the
 * platform has the analyzer, that one is tried first and the classic recognizer is the fallback;
 * elsewhere only the classic one is considered. The chosen back end is stored once its own start
 * has succeeded, so buffers that arrive earlier are dropped.
 */
#include "engine/speech/LiveTranscriber.h"

#include "core/Settings.h"
#include "engine/speech/AnalyzerTranscriber.h"
#include "engine/speech/LegacyTranscriber.h"

#include <QCoreApplication>

bool SpeechEnvironment::forcesClassicSpeech() const
{
    // Without settings, or without a stored value, the classic recognizer is not forced.
    return settings && settings->boolValue(QString::fromLatin1(forceClassicSpeechKey)).value_or(false);
}

QString LiveTranscriber::TranscriberError::description() const
{
    return QStringLiteral("%1(\"%2\")")
        .arg(m_kind == Kind::unsupported ? QStringLiteral("unsupported") : QStringLiteral("assetsMissing"), m_languageName);
}

QString LiveTranscriber::TranscriberError::localizedDescription() const
{
    if (m_kind == Kind::unsupported)
        return QCoreApplication::translate("LiveTranscriber", "Speech recognition for %1 is not supported on this device.").arg(m_languageName);
    return QCoreApplication::translate("LiveTranscriber", "The speech model for %1 is not installed yet.").arg(m_languageName);
}

LiveTranscriber::LiveTranscriber(AppLanguage language, SpeechEnvironment environment)
    : m_language(language), m_environment(environment)
{
}

LiveTranscriber::~LiveTranscriber() = default;

QCoro::Task<bool> LiveTranscriber::prefersAnalyzer(AppLanguage language, SpeechEnvironment environment)
{
    if (environment.forcesClassicSpeech())
        co_return false;
    if (!environment.capabilities.speechAnalyzer)
        co_return false;
    // The module is made only to learn whether it can be, and is dropped; the analyzer's own start
    // makes another.
    co_return co_await AnalyzerTranscriber::makeTranscriber(language, environment) != nullptr;
}

QCoro::Task<LiveTranscriber::Stream> LiveTranscriber::start()
{
    if (!m_environment.capabilities.speechAnalyzer) {
        if (LegacyTranscriber::isAvailable(m_language, m_environment))
            co_return co_await startLegacy();
        throw TranscriberError::unsupported(m_language.displayName());
    }
    // The answer is also no when the classic recognizer is forced, so a forced but unavailable one
    // ends in assetsMissing below.
    if (co_await prefersAnalyzer(m_language, m_environment)) {
        // An analyzer that fails to start is not replaced by the classic recognizer: its error goes on.
        auto analyzer = std::make_shared<AnalyzerTranscriber>(m_language, m_environment);
        // No stream means no module or no audio format by now; the local analyzer is dropped and
        // the classic recognizer gets its turn.
        if (auto stream = co_await analyzer->start()) {
            m_analyzer = std::move(analyzer);
            co_return *stream;
        }
    }
    if (LegacyTranscriber::isAvailable(m_language, m_environment))
        co_return co_await startLegacy();
    throw TranscriberError::assetsMissing(m_language.displayName());
}

QCoro::Task<LiveTranscriber::Stream> LiveTranscriber::startLegacy()
{
    auto legacy = std::make_shared<LegacyTranscriber>(m_language, m_environment);
    auto stream = co_await legacy->start();
    // Stored after the start, so an error thrown there leaves no back end behind.
    m_legacy = std::move(legacy);
    co_return stream;
}

void LiveTranscriber::append(const platform::audio::AudioBufferPtr &buffer)
{
    if (m_legacy)
        m_legacy->append(buffer);
    else if (m_environment.capabilities.speechAnalyzer && m_analyzer)
        m_analyzer->append(buffer);
}

QCoro::Task<void> LiveTranscriber::stop()
{
    // The local copy keeps the back end alive while its stop is awaited. The member is cleared
    // only afterwards, so append may still reach the back end meanwhile, which drops buffers once
    // its request is gone.
    if (const auto legacy = m_legacy) {
        co_await legacy->stop();
        m_legacy.reset();
    } else if (m_environment.capabilities.speechAnalyzer) {
        if (const auto analyzer = m_analyzer)
            co_await analyzer->stop();
        m_analyzer.reset();
    }
}
