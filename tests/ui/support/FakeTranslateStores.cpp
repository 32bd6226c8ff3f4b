/*
 * One scripted object that plays the meeting, the readiness and the application's part for the
 * translate screen. Tests set its state through setters, which store the value before emitting,
 * and read the screen's requests from `calls`. The readiness answers are worked out from the items
 * on each query, so they cannot fall out of step with them. Refreshing, downloading everything and
 * stopping pass a gate; the other coroutines finish without waiting.
 */
#include "FakeTranslateStores.h"

#include <algorithm>

namespace testing_support {

namespace {

// Gives the language part of an entry, such as "ja-en"; start and refresh add the audio source, as
// in "ja-en-system".
QString choice(AppLanguage source, AppLanguage target)
{
    return source.rawValue() + '-' + target.rawValue();
}

bool anyIn(const QList<Readiness::Item> &items, ReadinessState::Case c)
{
    return std::any_of(items.begin(), items.end(), [c](const Readiness::Item &item) { return item.state.is(c); });
}

} // namespace

void FakeTranslateStores::setPhase(Phase phase)
{
    if (phase == m_phase)
        return;
    m_phase = phase;
    emit phaseChanged();
}

void FakeTranslateStores::setLines(QList<Line> lines)
{
    m_lines = std::move(lines);
    emit linesReset();
}

void FakeTranslateStores::setLevel(float level)
{
    // Stored and announced even when unchanged, unlike the phase and the error message.
    m_level = level;
    emit levelChanged();
}

void FakeTranslateStores::setStartedAt(std::optional<QDateTime> startedAt)
{
    m_startedAt = std::move(startedAt);
    emit startedAtChanged();
}

void FakeTranslateStores::setItems(QList<Readiness::Item> items)
{
    m_items = std::move(items);
    emit readinessChanged();
}

void FakeTranslateStores::setServerRecognitionLanguages(QList<AppLanguage> languages)
{
    m_serverLanguages = std::move(languages);
    // Shares its signal with setItems, so a listener cannot tell which of the two changed.
    emit readinessChanged();
}

void FakeTranslateStores::setErrorMessage(std::optional<QString> message)
{
    // Clearing a message that is not set is silent, because two empty optionals compare equal.
    if (message == m_errorMessage)
        return;
    m_errorMessage = std::move(message);
    emit errorMessageChanged();
}

QCoro::Task<void> FakeTranslateStores::start(AppLanguage source, AppLanguage target, AudioSource audio)
{
    calls << QStringLiteral("start ") + choice(source, target) + '-' + audio.rawValue();
    co_return;
}

QCoro::Task<void> FakeTranslateStores::stop()
{
    calls << QStringLiteral("stop");
    // Passing the gate leaves the phase as it was; a test that wants the meeting ended calls
    // setPhase itself.
    co_await stopGate.pass();
}

QCoro::Task<void> FakeTranslateStores::prepareTranslation(AppLanguage source, AppLanguage target)
{
    calls << QStringLiteral("prepareTranslation ") + choice(source, target);
    co_return;
}

bool FakeTranslateStores::allReady() const
{
    // An empty list means not yet known: not ready here, and still checking in isChecking(). With
    // one item ready and one checking, the answers are the same.
    return !m_items.isEmpty() && std::all_of(m_items.begin(), m_items.end(), [](const Readiness::Item &item) {
        return item.state.is(ReadinessState::Case::ready);
    });
}

bool FakeTranslateStores::isChecking() const
{
    return m_items.isEmpty() || anyIn(m_items, ReadinessState::Case::checking);
}

bool FakeTranslateStores::isDownloading() const
{
    return anyIn(m_items, ReadinessState::Case::downloading);
}

QCoro::Task<void> FakeTranslateStores::refresh(AppLanguage source, AppLanguage target, AudioSource audio)
{
    calls << QStringLiteral("refresh ") + choice(source, target) + '-' + audio.rawValue();
    co_await refreshGate.pass();
    // Runs before the task ends, so a caller awaiting the refresh finds whatever state this sets.
    if (onRefresh)
        onRefresh();
}

QCoro::Task<Readiness::State> FakeTranslateStores::check(ReadinessKind kind)
{
    const auto found = checkStates.find(kind);
    co_return found == checkStates.end() ? ReadinessState::ready() : found->second;
}

QCoro::Task<void> FakeTranslateStores::downloadAll()
{
    calls << QStringLiteral("downloadAll");
    // Held here, the download is in `calls` but onDownloadAll has not run, and the items change
    // only if a test changes them.
    co_await downloadAllGate.pass();
    if (onDownloadAll)
        onDownloadAll();
}

QCoro::Task<void> FakeTranslateStores::download(ReadinessKind kind)
{
    calls << QStringLiteral("download ") + kind.label();
    co_return;
}

QCoro::Task<void> FakeTranslateStores::sync()
{
    calls << QStringLiteral("sync");
    co_return;
}

void FakeTranslateStores::setPanelVisible(bool visible)
{
    panelVisible = visible;
    calls << QStringLiteral("panel ") + (visible ? QStringLiteral("true") : QStringLiteral("false"));
}

std::unique_ptr<QObject> FakeTranslateStores::hostTranslation()
{
    ++hostsMade;
    ++liveHosts;
    auto host = std::make_unique<QObject>();
    // With `this` as context, the connection ends with the fake, so a host destroyed later does
    // not touch liveHosts.
    connect(host.get(), &QObject::destroyed, this, [this] { --liveHosts; });
    return host;
}

} // namespace testing_support
