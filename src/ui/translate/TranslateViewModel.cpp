/*
 * Drives the translate screen by turning signals of the meeting, the readiness and the settings
 * into child-model updates and notifications for QML, and by starting the coroutines that refresh,
 * download, start and stop. The child models and forwarding connections are set up at
 * construction, while hosting, the availability check and the restarts on changed settings belong
 * to the time between appear() and disappear(). A changed choice passes through
 * readinessChoiceChanged() to restartReadinessTask(), which cancels the former run before spawning
 * the next. The readiness and button coroutines work on copied parts and shared settings, so they
 * touch no member of the view-model.
 */
#include "ui/translate/TranslateViewModel.h"

#include "ui/i18n/Translations.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

namespace {

using Phase = LiveMeeting::Phase;

// Looks the key up when called; without an installed translation Qt returns the key itself, so
// keys must be presentable English.
QString text(const char *key)
{
    return QCoreApplication::translate(ui::textContext, key);
}

// The readiness task: refresh for the languages and audio source, then, unless the task was cancelled
// meanwhile, prepare translation when everything is ready, with the settings read again.
QCoro::Task<void> refreshReadiness(MeetingReadiness &readiness, LiveMeeting &meeting,
                                   std::shared_ptr<TranslateSettings> settings, core::CancelToken token)
{
    co_await readiness.refresh(settings->source(), settings->target(), settings->audioSource());
    // A restart during the refresh cancels this token, so a superseded run ends here and leaves
    // preparing to the newer one.
    if (token.isCancelled() || !readiness.allReady())
        co_return;
    co_await meeting.prepareTranslation(settings->source(), settings->target());
}

// Picks up models that were installed while the application was in the background; translation is not prepared.
QCoro::Task<void> refreshOnActivation(MeetingReadiness &readiness, std::shared_ptr<TranslateSettings> settings)
{
    co_await readiness.refresh(settings->source(), settings->target(), settings->audioSource());
}

// The primary button: stop and sync; or start; or download everything, check again and start only when
// everything became ready (what is missing or failed stays on the setup card).
QCoro::Task<void> performPrimaryAction(TranslateViewModel::Parts parts, std::shared_ptr<TranslateSettings> settings)
{
    if (parts.meeting.phase() == Phase::running) {
        co_await parts.meeting.stop();
        // Runs after stop() has finished, so the backup starts from what the stopped meeting left
        // behind.
        co_await parts.host->sync();
        co_return;
    }
    if (!parts.readiness.allReady()) {
        co_await parts.readiness.downloadAll();
        // The settings are read after the download, which may take long: a language changed
        // meanwhile is the one checked here.
        co_await parts.readiness.refresh(settings->source(), settings->target(), settings->audioSource());
        if (!parts.readiness.allReady())
            co_return;
    }
    co_await parts.meeting.start(settings->source(), settings->target(), settings->audioSource(), parts.store);
}

} // namespace

// The settings object has no QObject parent because shared pointers own it: a coroutine that is
// still running after the view-model is gone keeps it alive.
TranslateViewModel::TranslateViewModel(Parts parts, Environment environment, QObject *parent)
    : QObject(parent), m_parts(std::move(parts)),
      m_clock(environment.clock ? *environment.clock : core::Clock::system()),
      m_capabilities(environment.capabilities),
      m_settings(std::make_shared<TranslateSettings>(environment.settings, environment.locale))
{
    connect(m_settings.get(), &TranslateSettings::sourceChanged, this, &TranslateViewModel::languagesChanged);
    connect(m_settings.get(), &TranslateSettings::targetChanged, this, &TranslateViewModel::languagesChanged);
    // The unavailable subtitle languages are computed from the spoken one, so a new source changes
    // that list even though m_availability stays the same. A new target does not.
    connect(m_settings.get(), &TranslateSettings::sourceChanged, this, &TranslateViewModel::availabilityChanged);
    connectParts();
}

// Ends the tasks and the hosting while the members are still alive; does nothing when the screen
// never appeared or has already gone.
TranslateViewModel::~TranslateViewModel()
{
    disappear();
}

void TranslateViewModel::connectParts()
{
    LiveMeeting *meeting = &m_parts.meeting;
    MeetingReadiness *readiness = &m_parts.readiness;
    m_controlBar = std::make_unique<ControlBarModel>(*meeting, *readiness, *m_settings, m_clock);
    m_readinessCard = std::make_unique<ReadinessCardModel>(*readiness);
    m_transcript = std::make_unique<TranscriptModel>();
    // The meeting may already have lines or be running when the screen is made, and its signals
    // report only later changes, so the present state is copied first.
    m_transcript->setLines(meeting->lines());
    m_wasRunning = meeting->phase() == Phase::running;

    connect(meeting, &LiveMeeting::phaseChanged, this, &TranslateViewModel::phaseDidChange);
    // The centre depends on whether there are lines: only an append or a reset changes that.
    connect(meeting, &LiveMeeting::linesReset, this, [this] {
        m_transcript->setLines(m_parts.meeting.lines());
        updateCentre();
    });
    connect(meeting, &LiveMeeting::lineAppended, this, [this](int row) {
        m_transcript->appendLine(m_parts.meeting.lines(), row);
        updateCentre();
    });
    connect(meeting, &LiveMeeting::lineChanged, this, [this](int row, LiveMeeting::LineFields fields) {
        m_transcript->changeLine(m_parts.meeting.lines(), row, fields);
    });
    connect(meeting, &LiveMeeting::errorMessageChanged, this, &TranslateViewModel::errorMessageChanged);
    connect(meeting, &LiveMeeting::levelChanged, this, &TranslateViewModel::levelChanged);
    const auto readinessDidChange = [this] {
        emit readinessChanged();
        updateCentre();
    };
    connect(readiness, &MeetingReadiness::itemsChanged, this, readinessDidChange);
    // The languages on server recognition also follow the classic set.
    connect(readiness, &MeetingReadiness::classicSpeechChanged, this, readinessDidChange);
    // m_centre starts as Ready; this brings it in line with the parts as they are now.
    updateCentre();
}

void TranslateViewModel::appear()
{
    // A second call would host again and double every connection below.
    if (m_appeared)
        return;
    m_appeared = true;
    m_translationHosts = m_parts.host->hostTranslation();
    checkAvailability();
    TranslateSettings *settings = m_settings.get();
    m_screenConnections = {
        connect(settings, &TranslateSettings::sourceChanged, this, &TranslateViewModel::readinessChoiceChanged),
        connect(settings, &TranslateSettings::targetChanged, this, &TranslateViewModel::readinessChoiceChanged),
        connect(settings, &TranslateSettings::audioSourceChanged, this, &TranslateViewModel::readinessChoiceChanged),
        connect(settings, &TranslateSettings::showsFloatingSubtitlesChanged, this,
                &TranslateViewModel::updateFloatingPanel),
    };
    // The cast yields null under a plain QCoreApplication, which has no application state to
    // follow.
    if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        m_screenConnections.push_back(connect(application, &QGuiApplication::applicationStateChanged, this,
                                              &TranslateViewModel::applicationStateChanged));
    }
    // The connections tell only of later changes; a meeting already running needs its panel now.
    updateFloatingPanel();
}

void TranslateViewModel::disappear()
{
    if (!m_appeared)
        return;
    // Cleared first, so a restart still queued by readinessChoiceChanged() finds the screen gone
    // and does nothing.
    m_appeared = false;
    // Only the connections made in appear() are cut. Those from the constructor stay, so the child
    // models are current if the screen appears again.
    for (const auto &connection : m_screenConnections)
        disconnect(connection);
    m_screenConnections.clear();
    // On a first launch the readiness task waits for the availability check, so the handle may
    // still be empty here.
    if (m_readinessTask.isValid())
        m_readinessTask.cancel();
    if (m_availabilityTask.isValid())
        m_availabilityTask.cancel();
    m_translationHosts.reset();
}

void TranslateViewModel::checkAvailability()
{
    // Stored languages are checked at once. Otherwise the pair may still be replaced, and
    // availabilityChecked() starts the task once it is settled.
    if (m_settings->languagesChosen())
        restartReadinessTask();
    m_availabilityTask = core::spawn([self = QPointer<TranslateViewModel>(this), readiness = &m_parts.readiness](
                                         core::CancelToken token) -> QCoro::Task<void> {
        LanguageAvailability availability = co_await LanguageAvailability::check(*readiness);
        // The view-model may have been destroyed during the await, or the screen may have gone
        // away and cancelled the token; either way the result is dropped.
        if (self && !token.isCancelled())
            self->availabilityChecked(std::move(availability));
    });
}

void TranslateViewModel::availabilityChecked(LanguageAvailability availability)
{
    // Compared before the move below empties the argument.
    const bool changed = !(availability == m_availability);
    m_availability = std::move(availability);
    if (changed)
        emit availabilityChanged();
    // Asked again after the await: a language picked while the check ran must not be overwritten
    // by the first-launch pair.
    if (m_settings->languagesChosen())
        return;
    // A first launch: the default pair stands where this computer can serve it; otherwise one that works is
    // chosen (and so stored) before anything is checked, so the first screen leads somewhere.
    const LanguageAvailability::Pair defaults{m_settings->source(), m_settings->target()};
    // Without a working pair the defaults stay and are checked as they are. Defaults that work are
    // not stored, so languagesChosen() stays false and the next launch decides anew.
    if (const auto pair = m_availability.firstLaunchPair(defaults); pair && *pair != defaults) {
        m_settings->setSource(pair->first);
        m_settings->setTarget(pair->second);
    }
    // The setters above may have queued a restart; this call records the new choice first, so the
    // queued one finds nothing changed and is skipped.
    restartReadinessTask();
}

// Gathers changes made within one event. Swapping ja-en sets the source (en-en, queued) and then
// the target (en-ja, returns early); the queued call compares "en-ja-system" with "ja-en-system"
// and restarts once.
void TranslateViewModel::readinessChoiceChanged()
{
    if (m_readinessRestartQueued)
        return;
    m_readinessRestartQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Reset before anything else, so a change made from here on can queue its own call.
            m_readinessRestartQueued = false;
            if (m_appeared && m_settings->readinessTaskID() != m_readinessTaskChoice)
                restartReadinessTask();
        },
        Qt::QueuedConnection);
}

void TranslateViewModel::restartReadinessTask()
{
    if (m_readinessTask.isValid())
        m_readinessTask.cancel();
    // Must be recorded with each start, since readinessChoiceChanged() compares against it.
    m_readinessTaskChoice = m_settings->readinessTaskID();
    m_readinessTask = core::spawn([parts = m_parts, settings = m_settings](core::CancelToken token) {
        return refreshReadiness(parts.readiness, parts.meeting, settings, std::move(token));
    });
}

// Works out the visibility from both conditions each time, so it can be called after either one
// changed.
void TranslateViewModel::updateFloatingPanel()
{
    m_parts.host->setPanelVisible(m_parts.meeting.phase() == Phase::running && m_settings->showsFloatingSubtitles());
}

void TranslateViewModel::phaseDidChange()
{
    emit phaseChanged();
    updateCentre();
    const bool running = m_parts.meeting.phase() == Phase::running;
    // The panel cares only about entering or leaving running; a change between two other phases
    // leaves it alone. The flag is kept up even when the screen is not shown, because appear()
    // updates the panel itself.
    if (running != m_wasRunning) {
        m_wasRunning = running;
        if (m_appeared)
            updateFloatingPanel();
    }
}

// Signals only a real change: the first line moves Listening to Transcript, the second leaves it
// there and emits nothing.
void TranslateViewModel::updateCentre()
{
    const Centre centre = this->centre();
    if (centre != m_centre) {
        m_centre = centre;
        emit centreChanged();
    }
}

TranslateViewModel::Centre TranslateViewModel::centre() const
{
    if (!m_parts.meeting.lines().isEmpty())
        return Centre::Transcript;
    if (m_parts.meeting.phase() != Phase::idle)
        return Centre::Listening;
    // A check in progress counts as Ready, so the setup card does not flash up on each refresh and
    // appears only once a finished check leaves something missing.
    if (m_parts.readiness.allReady() || m_parts.readiness.isChecking())
        return Centre::Ready;
    return Centre::Setup;
}

// Any phase but idle locks the languages, not just running.
bool TranslateViewModel::languageBarEnabled() const
{
    return m_parts.meeting.phase() == Phase::idle;
}

QVariantList TranslateViewModel::languageChoices() const
{
    QVariantList list;
    for (const AppLanguage language : AppLanguage::allCases()) {
        list << QVariantMap{{QStringLiteral("value"), language.rawValue()},
                            {QStringLiteral("name"), language.displayName()}};
    }
    return list;
}

QStringList TranslateViewModel::unavailableSpokenLanguages() const
{
    return m_availability.unavailableSpoken();
}

QStringList TranslateViewModel::unavailableSubtitleLanguages() const
{
    return m_availability.unavailableSubtitles(m_settings->source());
}

QString TranslateViewModel::availabilityHint() const
{
    return m_availability.hint();
}

QString TranslateViewModel::sourceName() const
{
    return m_settings->source().displayName();
}

QString TranslateViewModel::targetName() const
{
    return m_settings->target().displayName();
}

bool TranslateViewModel::hasError() const
{
    return m_parts.meeting.errorMessage().has_value();
}

// An error with an empty text looks the same here as no error; hasError() tells them apart.
QString TranslateViewModel::errorMessage() const
{
    return m_parts.meeting.errorMessage().value_or(QString());
}

bool TranslateViewModel::allReady() const
{
    return m_parts.readiness.allReady();
}

QString TranslateViewModel::serverRecognitionNotice() const
{
    QStringList names;
    for (const AppLanguage language : m_parts.readiness.serverRecognitionLanguages())
        names << language.displayName();
    if (names.isEmpty())
        return {};
    // The wording depends on whether the system could have installed an on-device model.
    const char *format = m_capabilities.speechAnalyzer
        ? QT_TRANSLATE_NOOP("Orvinta", "%1 speech is recognized on Apple's servers, because this device could not "
                                       "install the on-device model.")
        : QT_TRANSLATE_NOOP("Orvinta", "%1 speech is recognized on Apple's servers. Add the language under System "
                                       "Settings > Keyboard > Dictation, or update to macOS 26, to keep it on this "
                                       "device.");
    return text(format).arg(names.join(QStringLiteral(", ")));
}

QString TranslateViewModel::readyDescription() const
{
    // One language on server recognition is enough to drop the claim that speech stays on the
    // device.
    if (!m_parts.readiness.serverRecognitionLanguages().isEmpty())
        return text("Subtitles appear here as people speak. Translation runs on this device.");
    return text("Subtitles appear here as people speak. Speech recognition and translation run entirely on this "
                "device.");
}

float TranslateViewModel::level() const
{
    return m_parts.meeting.level();
}

void TranslateViewModel::primaryAction()
{
    // The returned task is dropped while the coroutine runs on; its own copy of the parts keeps
    // the host alive until it ends.
    performPrimaryAction(m_parts, m_settings);
}

void TranslateViewModel::dismissError()
{
    // Emits nothing itself: the banner follows the meeting's errorMessageChanged.
    m_parts.meeting.setErrorMessage(std::nullopt);
}

void TranslateViewModel::applicationStateChanged(Qt::ApplicationState state)
{
    if (state == Qt::ApplicationActive && m_parts.meeting.phase() == Phase::idle)
        refreshOnActivation(m_parts.readiness, m_settings);
}
