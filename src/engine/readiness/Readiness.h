#pragma once

#include "core/CancelToken.h"
#include "core/OneShot.h"
#include "engine/model/AppLanguage.h"
#include "engine/model/AudioSource.h"
#include "engine/readiness/MeetingReadiness.h"
#include "engine/readiness/ReadinessKind.h"
#include "engine/readiness/ReadinessState.h"
#include "engine/speech/SpeechEnvironment.h"
#include "platform/translation/Configuration.h"
#include "platform/translation/Service.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>

namespace core {
class Settings;
}

// Which on-device models a meeting in the chosen languages needs, whether each one is there, and getting the
// missing ones: one item per requirement with its state. It also keeps, across launches, the languages whose
// speech goes to the classic recognizer because the analyzer cannot serve them.
//
// A translation model can only be downloaded by a screen (the user confirms it there), so a translation
// download publishes `translationRequest` and waits until the screen's host calls `finishTranslationRequest`.
//
// Main thread only. Every change notifies, except whole assignments of items, requirements, the request and the
// classic set that leave them equal. The store must outlive the coroutines it starts.
class Readiness : public MeetingReadiness {
    Q_OBJECT
    Q_PROPERTY(bool allReady READ allReady NOTIFY itemsChanged)
    Q_PROPERTY(bool isChecking READ isChecking NOTIFY itemsChanged)
    Q_PROPERTY(bool isDownloading READ isDownloading NOTIFY itemsChanged)

public:
    static constexpr auto classicSpeechKey = "classicSpeechLanguages";
    static constexpr double progressInterval = 0.2; // seconds between two progress updates of an installation

    // The classic set is loaded from `settings` here; nothing is written back. "forceLegacySpeech" is read from
    // `settings` at every speech download, and the speech checks read the same (they replace `speech`'s).
    Readiness(std::shared_ptr<platform::translation::Service> translation, SpeechEnvironment speech,
              core::Settings &settings, QObject *parent = nullptr);
    ~Readiness() override;

    const QList<Item> &items() const override { return m_items; }
    const QList<Kind> &requirements() const { return m_requirements; }
    // The pair the host must download; none until the first translation download, then the last pair.
    const std::optional<platform::translation::Configuration> &translationRequest() const { return m_translationRequest; }
    // Whether a translation download waits for the host.
    bool hasTranslationWaiter() const { return m_translationWaiter.has_value(); }
    const std::set<AppLanguage> &classicSpeech() const { return m_classicSpeech; }
    // Stores and saves the set in every case; notifies only when it changed.
    void setClassicSpeech(std::set<AppLanguage> languages);

    bool allReady() const override;
    bool isChecking() const override;
    bool isDownloading() const override;
    // The spoken languages of the requirements that the classic recognizer sends to servers: those in the
    // classic set whose recognizer is missing or cannot work on the device.
    QList<AppLanguage> serverRecognitionLanguages() const override;
    // "Requirement speech ja: ready", one per item.
    QStringList requirementLines() const;

    std::optional<State> currentState(const Kind &kind) const;
    // Sets the state of the kind's item, notifying; nothing when the kind has no item.
    void setState(const Kind &kind, State state);

    // Rebuilds the requirements for the languages and audio source and checks each one in turn. Items of the
    // same requirements keep their states; items with a running download are left alone. Logs only changes.
    QCoro::Task<void> refresh(AppLanguage source, AppLanguage target, AudioSource audioSource) override;
    // The state a check finds for one kind now; never throws.
    QCoro::Task<State> check(Kind kind) override;

    // Downloads every item that is not ready and not unsupported, one after another.
    QCoro::Task<void> downloadAll() override;
    // Downloads one kind; returns at once when it is downloading already.
    QCoro::Task<void> download(Kind kind) override;
    // Called by the host when it has done with `translationRequest`, successfully or not: the waiting
    // translation download goes on.
    void finishTranslationRequest();

    // What `refresh` needs for the languages and audio source, in order.
    static QList<Kind> requirementsFor(AppLanguage source, AppLanguage target, AudioSource audioSource);

signals:
    void requirementsChanged();
    void translationRequestChanged();
    void translationWaiterChanged();

private:
    void insertClassicSpeech(AppLanguage language);
    void removeClassicSpeech(AppLanguage language);
    void saveClassicSpeech();

    QCoro::Task<State> checkSpeech(AppLanguage language);
    QCoro::Task<State> checkTranslation(AppLanguage source, AppLanguage target);

    // Downloads (ReadinessDownloads.cpp).
    QCoro::Task<void> startDownload(Kind kind);
    QCoro::Task<void> downloadSpeech(AppLanguage language, Kind kind);
    QCoro::Task<void> downloadTranslation(AppLanguage source, AppLanguage target, Kind kind);
    void requestTranslationDownload(core::OneShot<void> waiter, AppLanguage source, AppLanguage target);

    // Speech-model installation (ReadinessSpeechInstall.cpp).
    QCoro::Task<std::optional<QString>> installSpeechModel(AppLanguage language, Kind kind);
    QCoro::Task<void> makeRoomForReservation(QString locale);
    QCoro::Task<void> logSpeechDiagnostics(AppLanguage language);
    static QCoro::Task<void> pollDownloadProgress(QPointer<Readiness> store,
                                                  std::shared_ptr<platform::speech::InstallationRequest> request,
                                                  Kind kind, core::Clock *clock, core::CancelToken token);

    std::shared_ptr<platform::translation::Service> m_translation;
    SpeechEnvironment m_speech;
    core::Settings &m_settings;

    QList<Item> m_items;
    std::optional<platform::translation::Configuration> m_translationRequest;
    std::optional<core::OneShot<void>> m_translationWaiter;
    QList<Kind> m_requirements;
    std::set<AppLanguage> m_classicSpeech;
    std::uint64_t m_requestRevision = 0;
};
