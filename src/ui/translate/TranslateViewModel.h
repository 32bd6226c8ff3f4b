#pragma once

#include "core/Clock.h"
#include "core/TaskHandle.h"
#include "engine/readiness/MeetingReadiness.h"
#include "engine/session/LiveMeeting.h"
#include "platform/capabilities/Capabilities.h"
#include "ui/translate/ControlBarModel.h"
#include "ui/translate/LanguageAvailability.h"
#include "ui/translate/ReadinessCardModel.h"
#include "ui/translate/TranscriptModel.h"
#include "ui/translate/TranslateSettings.h"
#include "ui/translate/TranslateScreenHost.h"

#include <QLocale>
#include <QObject>
#include <QVariantList>
#include <qqmlintegration.h>

#include <memory>
#include <vector>

class ModelContext;

namespace core {
class Settings;
}

// The translate screen: the glue of the main road. It keeps the readiness of the models up to date for the
// chosen languages and audio source (again whenever one of them changes, and when the application becomes
// active while no meeting runs) and prepares translation once everything is ready; decides what the primary
// button does; shows the floating panel while a meeting runs, if wanted; lends translation sessions while the
// screen exists; and says what the screen's centre, banner and notice show.
//
// Made in C++ on its parts (the application's through AppEnvironment::makeTranslateScreen, a test's or the
// gallery's fakes). The screen appears when `appear()` is called and goes away with the view-model: its readiness
// task is cancelled and its translation hosting ends. The tasks started by the primary button and by the
// application becoming active are not kept and run to their end.
class TranslateViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application on its parts")
    Q_PROPERTY(TranslateSettings *settings READ settings CONSTANT)
    Q_PROPERTY(ControlBarModel *controlBar READ controlBar CONSTANT)
    Q_PROPERTY(ReadinessCardModel *readinessCard READ readinessCard CONSTANT)
    Q_PROPERTY(TranscriptModel *transcript READ transcript CONSTANT)
    Q_PROPERTY(Centre centre READ centre NOTIFY centreChanged)
    Q_PROPERTY(bool languageBarEnabled READ languageBarEnabled NOTIFY phaseChanged)
    Q_PROPERTY(QVariantList languageChoices READ languageChoices CONSTANT)
    Q_PROPERTY(QStringList unavailableSpokenLanguages READ unavailableSpokenLanguages NOTIFY availabilityChanged)
    Q_PROPERTY(QStringList unavailableSubtitleLanguages READ unavailableSubtitleLanguages NOTIFY availabilityChanged)
    Q_PROPERTY(QString availabilityHint READ availabilityHint NOTIFY availabilityChanged)
    Q_PROPERTY(QString sourceName READ sourceName NOTIFY languagesChanged)
    Q_PROPERTY(QString targetName READ targetName NOTIFY languagesChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY errorMessageChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(bool allReady READ allReady NOTIFY readinessChanged)
    Q_PROPERTY(QString serverRecognitionNotice READ serverRecognitionNotice NOTIFY readinessChanged)
    Q_PROPERTY(QString readyDescription READ readyDescription NOTIFY readinessChanged)
    Q_PROPERTY(float level READ level NOTIFY levelChanged)

public:
    // What the centre of the screen shows, by the first rule that holds.
    enum class Centre {
        Transcript, // the meeting has lines (also after it stopped)
        Listening,  // a meeting is under way without lines yet
        Ready,      // "Ready When You Are": everything is ready or being checked
        Setup,      // the one-time setup card
    };
    Q_ENUM(Centre)

    // The meeting it shows and runs, the readiness of the models a meeting needs, and what the application does
    // around a meeting. The meeting, the readiness and the store must outlive the screen and every task it
    // starts (the application's live for the whole process); the host is kept by the screen and its tasks.
    struct Parts {
        LiveMeeting &meeting;
        MeetingReadiness &readiness;
        std::shared_ptr<TranslateScreenHost> host; // not null
        ModelContext *store = nullptr;             // where meetings are stored; null: nowhere
    };

    // What the screen runs on besides its parts.
    struct Environment {
        core::Settings &settings;
        core::Clock *clock = nullptr; // null: the system clock
        QLocale locale;                     // decides the default subtitle language
        platform::Capabilities capabilities = platform::Capabilities::current();
    };

    TranslateViewModel(Parts parts, Environment environment, QObject *parent = nullptr);
    ~TranslateViewModel() override;

    // The screen comes on screen / goes away.
    void appear();
    void disappear();

    TranslateSettings *settings() const { return m_settings.get(); }
    ControlBarModel *controlBar() const { return m_controlBar.get(); }
    ReadinessCardModel *readinessCard() const { return m_readinessCard.get(); }
    TranscriptModel *transcript() const { return m_transcript.get(); }

    Centre centre() const;
    bool languageBarEnabled() const;
    QVariantList languageChoices() const;
    // The languages the menus mark as not usable on this computer (raw values): spoken languages without speech
    // recognition; subtitle languages the current spoken language cannot be translated into.
    QStringList unavailableSpokenLanguages() const;
    QStringList unavailableSubtitleLanguages() const;
    // Which language pairs work here, for the setup card; empty when every pair does.
    QString availabilityHint() const;
    const LanguageAvailability &availability() const { return m_availability; }
    QString sourceName() const;
    QString targetName() const;
    bool hasError() const;
    QString errorMessage() const;
    bool allReady() const;
    // Empty while no language goes to server recognition.
    QString serverRecognitionNotice() const;
    QString readyDescription() const;
    float level() const;

    // The readiness task's identity ("ja-en-system") and its current run.
    QString readinessTaskID() const { return m_settings->readinessTaskID(); }
    const core::TaskHandle<void> &readinessTask() const { return m_readinessTask; }

    // The control bar's primary button and its shortcut: stop and sync, start, or download and start.
    Q_INVOKABLE void primaryAction();
    // The error banner's dismiss button.
    Q_INVOKABLE void dismissError();
    // The application's state changed (the platform's scene phase): becoming active while idle refreshes.
    void applicationStateChanged(Qt::ApplicationState state);

signals:
    void centreChanged();
    void phaseChanged();
    void languagesChanged();
    void errorMessageChanged();
    void readinessChanged();
    void levelChanged();
    void availabilityChanged();

private:
    void connectParts();
    void restartReadinessTask();
    // Asks which languages can be served here; on a first launch whose default pair cannot be served, chooses
    // one that can before the readiness task first runs.
    void checkAvailability();
    void availabilityChecked(LanguageAvailability availability);
    // A choice changed: the readiness task runs again once the current event is done, and only when the choice
    // differs from the one it runs for, so a swap (two changes at once) checks the swapped pair alone.
    void readinessChoiceChanged();
    void updateFloatingPanel();
    void updateCentre();
    void phaseDidChange();

    Parts m_parts;
    core::Clock &m_clock;
    platform::Capabilities m_capabilities;
    std::shared_ptr<TranslateSettings> m_settings;
    std::unique_ptr<ControlBarModel> m_controlBar;
    std::unique_ptr<ReadinessCardModel> m_readinessCard;
    std::unique_ptr<TranscriptModel> m_transcript;

    bool m_appeared = false;
    std::unique_ptr<QObject> m_translationHosts;
    core::TaskHandle<void> m_readinessTask;
    core::TaskHandle<void> m_availabilityTask;
    LanguageAvailability m_availability;
    QString m_readinessTaskChoice;
    bool m_readinessRestartQueued = false;
    std::vector<QMetaObject::Connection> m_screenConnections; // what only an appeared screen follows
    Centre m_centre = Centre::Ready;
    bool m_wasRunning = false;
};
