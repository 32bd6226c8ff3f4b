/*
 * Three scripted fakes for the translate screen that write to one list of calls, so a test can
 * check the order of calls across them. They hold that list by reference, and it must outlive
 * them. Setters store a value and then emit its signal, so a slot already reads the new state.
 * Asynchronous calls record themselves first and then wait at a gate where they have one.
 */
#include "FakeTranslateScreenParts.h"

#include <algorithm>

namespace testing_support {

namespace {

QString choice(AppLanguage source, AppLanguage target)
{
    return source.rawValue() + '-' + target.rawValue();
}

bool anyIn(const QList<MeetingReadiness::Item> &items, ReadinessState::Case c)
{
    // False for an empty list, so no items means nothing is downloading; isChecking() treats that
    // case itself.
    return std::any_of(items.begin(), items.end(), [c](const MeetingReadiness::Item &item) { return item.state.is(c); });
}

} // namespace

void FakeLiveMeeting::setPhase(Phase phase)
{
    // Setting the same phase again emits nothing, whereas setLines, setLevel and setStartedAt emit
    // on every call.
    if (phase == m_phase)
        return;
    m_phase = phase;
    emit phaseChanged();
}

void FakeLiveMeeting::setLines(QList<Line> lines)
{
    m_lines = std::move(lines);
    emit linesReset();
}

void FakeLiveMeeting::setLevel(float level)
{
    m_level = level;
    emit levelChanged();
}

void FakeLiveMeeting::setStartedAt(std::optional<QDateTime> startedAt)
{
    m_startedAt = std::move(startedAt);
    emit startedAtChanged();
}

void FakeLiveMeeting::setErrorMessage(std::optional<QString> message)
{
    if (message == m_errorMessage)
        return;
    m_errorMessage = std::move(message);
    emit errorMessageChanged();
}

QCoro::Task<void> FakeLiveMeeting::start(AppLanguage source, AppLanguage target, AudioSource audio, ModelContext *)
{
    // A QCoro task starts running when it is called, so the entry is written even if the caller
    // does not await it.
    m_calls << QStringLiteral("start ") + choice(source, target) + '-' + audio.rawValue();
    co_return;
}

QCoro::Task<void> FakeLiveMeeting::stop()
{
    m_calls << QStringLiteral("stop");
    // The call is already recorded, so a test can see the stop while holding it here.
    co_await stopGate.pass();
}

QCoro::Task<void> FakeLiveMeeting::prepareTranslation(AppLanguage source, AppLanguage target)
{
    m_calls << QStringLiteral("prepareTranslation ") + choice(source, target);
    co_return;
}

void FakeMeetingReadiness::setItems(QList<Item> items)
{
    m_items = std::move(items);
    emit itemsChanged();
}

void FakeMeetingReadiness::setServerRecognitionLanguages(QList<AppLanguage> languages)
{
    m_serverLanguages = std::move(languages);
    emit classicSpeechChanged();
}

bool FakeMeetingReadiness::allReady() const
{
    // all_of is true for an empty list; without the first test, a screen with no items would count
    // as ready and as checking at once.
    return !m_items.isEmpty() && std::all_of(m_items.begin(), m_items.end(), [](const Item &item) {
        return item.state.is(ReadinessState::Case::ready);
    });
}

bool FakeMeetingReadiness::isChecking() const
{
    return m_items.isEmpty() || anyIn(m_items, ReadinessState::Case::checking);
}

bool FakeMeetingReadiness::isDownloading() const
{
    return anyIn(m_items, ReadinessState::Case::downloading);
}

QCoro::Task<void> FakeMeetingReadiness::refresh(AppLanguage source, AppLanguage target, AudioSource audio)
{
    m_calls << QStringLiteral("refresh ") + choice(source, target) + '-' + audio.rawValue();
    co_await refreshGate.pass();
    // Looked up only after the gate, so a test can still set it while the refresh is held.
    if (onRefresh)
        onRefresh();
}

QCoro::Task<ReadinessState> FakeMeetingReadiness::check(Kind kind)
{
    // Answers from checkStates alone, so it can differ from the state in the items.
    const auto found = checkStates.find(kind);
    co_return found == checkStates.end() ? ReadinessState::ready() : found->second;
}

QCoro::Task<void> FakeMeetingReadiness::downloadAll()
{
    m_calls << QStringLiteral("downloadAll");
    co_await downloadAllGate.pass();
    if (onDownloadAll)
        onDownloadAll();
}

QCoro::Task<void> FakeMeetingReadiness::download(Kind kind)
{
    m_calls << QStringLiteral("download ") + kind.label();
    co_return;
}

QCoro::Task<void> FakeTranslateScreenHost::sync()
{
    m_calls << QStringLiteral("sync");
    co_return;
}

void FakeTranslateScreenHost::setPanelVisible(bool visible)
{
    panelVisible = visible;
    m_calls << QStringLiteral("panel ") + (visible ? QStringLiteral("true") : QStringLiteral("false"));
}

std::unique_ptr<QObject> FakeTranslateScreenHost::hostTranslation()
{
    ++hostsMade;
    ++liveHosts;
    auto host = std::make_unique<QObject>();
    // There is no context object to end this connection, so the hosts must be destroyed before
    // this fake. After making two and dropping one, hostsMade is 2 and liveHosts is 1.
    QObject::connect(host.get(), &QObject::destroyed, [this] { --liveHosts; });
    return host;
}

} // namespace testing_support
