/*
 * Turns the state of the meeting, the readiness checks and the settings into what a control bar
 * shows: primary button, audio source choices, elapsed time and level. Most changes lead to
 * update(), which recomputes from current state and emits a signal just for what differs. While a
 * meeting runs, tick() reschedules itself on the clock through m_tick, which holds the one pending
 * call.
 */
#include "ui/translate/ControlBarModel.h"

#include "engine/readiness/MeetingReadiness.h"
#include "engine/session/LiveMeeting.h"
#include "ui/i18n/Translations.h"
#include "ui/translate/TranslateSettings.h"

#include <QCoreApplication>
#include <QVariantMap>

#include <algorithm>

namespace {

using Phase = LiveMeeting::Phase;

} // namespace

ControlBarModel::ControlBarModel(LiveMeeting &meeting, MeetingReadiness &readiness, TranslateSettings &settings,
                                 core::Clock &clock, QObject *parent)
    : QObject(parent), m_meeting(meeting), m_readiness(readiness), m_settings(settings), m_clock(clock)
{
    connect(&m_meeting, &LiveMeeting::phaseChanged, this, &ControlBarModel::update);
    connect(&m_meeting, &LiveMeeting::startedAtChanged, this, &ControlBarModel::update);
    // The level is passed straight on rather than through update(), which would restart the
    // ticking at each change of sound.
    connect(&m_meeting, &LiveMeeting::levelChanged, this, &ControlBarModel::levelChanged);
    connect(&m_readiness, &MeetingReadiness::itemsChanged, this, &ControlBarModel::update);
    connect(&m_settings, &TranslateSettings::audioSourceChanged, this, &ControlBarModel::audioSourceChanged);
    // Set before any language change can arrive. If it started empty while both languages were
    // equal, a switch to two different ones would compare empty with empty and the old note would
    // stay on screen.
    m_bothNote = bothNote();
    connect(&m_settings, &TranslateSettings::sourceChanged, this, &ControlBarModel::updateBothNote);
    connect(&m_settings, &TranslateSettings::targetChanged, this, &ControlBarModel::updateBothNote);
    update();
}

ControlBarModel::~ControlBarModel()
{
    // The scheduled callback captures this, so it must be cancelled before the object goes.
    stopTicking();
}

QList<ControlBarModel::AudioSourceChoice> ControlBarModel::audioSources()
{
    // Looked up at each call, so the titles follow the translation installed at that time.
    const auto text = [](const char *key) { return QCoreApplication::translate(ui::textContext, key); };
    return {
        {AudioSource::system, text("Computer Audio"), QStringLiteral("macbook.and.iphone")},
        {AudioSource::microphone, text("Microphone"), QStringLiteral("mic")},
        {AudioSource::both, text("Both, Two-Way"), QStringLiteral("person.2.wave.2")},
    };
}

QString ControlBarModel::formatElapsed(qint64 seconds)
{
    // A negative count shows as "0:00". Otherwise 65 gives "1:05" and 3725 gives "1:02:05":
    // minutes are padded only after an hour.
    seconds = std::max<qint64>(seconds, 0);
    const qint64 hours = seconds / 3600;
    const int minutes = static_cast<int>(seconds / 60 % 60);
    const int rest = static_cast<int>(seconds % 60);
    if (hours > 0)
        return QStringLiteral("%1:%2:%3").arg(hours).arg(minutes, 2, 10, QLatin1Char('0')).arg(rest, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(minutes).arg(rest, 2, 10, QLatin1Char('0'));
}

float ControlBarModel::level() const
{
    return m_meeting.level();
}

QString ControlBarModel::audioSourceSymbol() const
{
    const AudioSource current = m_settings.audioSource();
    for (const auto &choice : audioSources()) {
        if (choice.value == current)
            return choice.symbol;
    }
    return {};
}

bool ControlBarModel::audioSourceEnabled() const
{
    return m_audioSourceEnabled;
}

QString ControlBarModel::bothNote() const
{
    // With one language a two-way meeting has no reverse channel: it listens to the computer's sound alone.
    if (m_settings.source() != m_settings.target())
        return {};
    return QCoreApplication::translate(ui::textContext, "Needs two different languages; records Computer Audio only");
}

QVariantList ControlBarModel::audioSourceChoices() const
{
    QVariantList list;
    for (const auto &choice : audioSources()) {
        list << QVariantMap{{QStringLiteral("value"), choice.value.rawValue()},
                            {QStringLiteral("title"), choice.title},
                            {QStringLiteral("symbol"), choice.symbol},
                            {QStringLiteral("note"), choice.value == AudioSource::both ? bothNote() : QString()}};
    }
    return list;
}

void ControlBarModel::updateBothNote()
{
    // The note depends only on whether the languages are equal, so going from one unequal pair to
    // another leaves it empty and emits nothing.
    const QString note = bothNote();
    if (note == m_bothNote)
        return;
    m_bothNote = note;
    emit audioSourceChoicesChanged();
}

void ControlBarModel::update()
{
    const PrimaryButton primary = PrimaryButton::make({m_meeting.phase(), m_readiness.allReady(),
                                                       m_readiness.isChecking(), m_readiness.isDownloading(),
                                                       m_readiness.anyUnsupported()});
    if (primary != m_primary) {
        m_primary = primary;
        emit primaryChanged();
    }

    const bool shows = m_meeting.phase() == Phase::running && m_meeting.startedAt().has_value();
    const bool audioEnabled = m_meeting.phase() == Phase::idle;
    // Compared before the members are overwritten; the signal waits until the end, when tick() has
    // already refreshed the elapsed text.
    const bool statusChange = shows != m_showsStatus || audioEnabled != m_audioSourceEnabled;
    m_showsStatus = shows;
    m_audioSourceEnabled = audioEnabled;
    // Cancels the pending call first, so repeated updates never leave two chains of ticks running,
    // and a changed start time takes effect at once.
    stopTicking();
    if (shows)
        tick();
    if (statusChange)
        emit statusChanged();
}

// Shows the whole seconds since the start and comes back when the next one is complete.
void ControlBarModel::tick()
{
    // When the clock called this, the stored handle is spent; clearing it keeps stopTicking() from
    // cancelling a call that has already run.
    m_tick.reset();
    const auto started = m_meeting.startedAt();
    if (!started)
        return;
    // A start time ahead of the clock counts as zero elapsed.
    const qint64 elapsedMs = std::max<qint64>(started->msecsTo(m_clock.now()), 0);
    const QString text = formatElapsed(elapsedMs / 1000);
    if (text != m_elapsedText) {
        m_elapsedText = text;
        emit elapsedTextChanged();
    }
    // At 2350 ms the text is "0:02" and the wait 650 ms; at exactly 3000 ms it is 1000, so the
    // wait is never zero. Measuring from the start each time keeps late calls from adding up.
    const auto untilNext = std::chrono::milliseconds(1000 - elapsedMs % 1000);
    m_tick = m_clock.schedule(m_clock.monotonic() + untilNext, [this] { tick(); });
}

void ControlBarModel::stopTicking()
{
    if (m_tick) {
        m_clock.cancel(*m_tick);
        m_tick.reset();
    }
}
