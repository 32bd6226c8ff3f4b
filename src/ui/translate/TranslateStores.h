#pragma once

#include "engine/model/AppLanguage.h"
#include "engine/model/AudioSource.h"
#include "engine/readiness/Readiness.h"
#include "engine/session/MeetingSession.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <qqmlintegration.h>

#include <memory>
#include <optional>

// What the translate screen reads from and asks of the application's stores: the meeting, the readiness of the
// models, the backup, the floating panel and the hosting of translation sessions. The screen's view-models
// hold every rule and work only through this; AppTranslateStores forwards to the real stores, tests and the
// gallery use a scripted fake. Main thread only.
class TranslateStores : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("given by the application or a test")

public:
    using Phase = MeetingSession::Phase;
    using Line = MeetingSession::Line;

    using QObject::QObject;

    // The meeting (MeetingSession).
    virtual Phase phase() const = 0;
    virtual const QList<Line> &lines() const = 0;
    virtual float level() const = 0;
    virtual std::optional<QDateTime> startedAt() const = 0;
    virtual std::optional<QString> errorMessage() const = 0;
    virtual void setErrorMessage(std::optional<QString> message) = 0;
    // Starts a meeting stored in the application's store of meetings.
    virtual QCoro::Task<void> start(AppLanguage source, AppLanguage target, AudioSource audio) = 0;
    virtual QCoro::Task<void> stop() = 0;
    virtual QCoro::Task<void> prepareTranslation(AppLanguage source, AppLanguage target) = 0;

    // The models a meeting needs (Readiness).
    virtual const QList<Readiness::Item> &readinessItems() const = 0;
    virtual bool allReady() const = 0;
    virtual bool isChecking() const = 0;
    virtual bool isDownloading() const = 0;
    virtual QList<AppLanguage> serverRecognitionLanguages() const = 0;
    // Some requirement cannot be met on this device.
    bool anyUnsupported() const;
    virtual QCoro::Task<void> refresh(AppLanguage source, AppLanguage target, AudioSource audio) = 0;
    virtual QCoro::Task<void> downloadAll() = 0;
    virtual QCoro::Task<void> download(ReadinessKind kind) = 0;
    // Checks one requirement without showing it (the language menus' marks); changes no item.
    virtual QCoro::Task<Readiness::State> check(ReadinessKind kind) = 0;

    // A backup of the store of meetings for the signed-in user (returns at once when nobody is signed in).
    virtual QCoro::Task<void> sync() = 0;
    // Shows or hides the floating subtitle panel.
    virtual void setPanelVisible(bool visible) = 0;
    // Starts lending translation sessions: to the translator's two hosted slots and to the readiness's
    // translation downloads. Lending ends when the returned object is destroyed.
    virtual std::unique_ptr<QObject> hostTranslation() = 0;

signals:
    void phaseChanged();
    // Row by row, as MeetingSession gives them: a line appended, a line's fields changed, the list replaced.
    void lineAppended(int row);
    void lineChanged(int row, MeetingSession::LineFields fields);
    void linesReset();
    void levelChanged();
    void startedAtChanged();
    void errorMessageChanged();
    // The items, and with them every readiness fact above.
    void readinessChanged();
};
