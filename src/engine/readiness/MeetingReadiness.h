#pragma once

#include "engine/model/AppLanguage.h"
#include "engine/model/AudioSource.h"
#include "engine/readiness/ReadinessKind.h"
#include "engine/readiness/ReadinessState.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>

// Whether the on-device models a meeting in the chosen languages needs are there, as a screen shows and gets them:
// one item per requirement with its state, checks and downloads. Readiness is the program's; tests of screens put
// a scripted one in its place. Main thread only.
class MeetingReadiness : public QObject {
    Q_OBJECT

public:
    using Kind = ReadinessKind;
    using State = ReadinessState;

    // One requirement and its state; identified by its kind.
    struct Item {
        Kind kind;
        State state;
        const Kind &id() const { return kind; }
        bool operator==(const Item &) const = default;
    };

    using QObject::QObject;

    virtual const QList<Item> &items() const = 0;
    virtual bool allReady() const = 0;
    virtual bool isChecking() const = 0;
    virtual bool isDownloading() const = 0;
    // Some requirement cannot be met on this device.
    bool anyUnsupported() const;
    // The spoken languages of the requirements whose speech is recognized on servers.
    virtual QList<AppLanguage> serverRecognitionLanguages() const = 0;

    // Rebuilds the requirements for the languages and audio source and checks each one.
    virtual QCoro::Task<void> refresh(AppLanguage source, AppLanguage target, AudioSource audioSource) = 0;
    // The state a check finds for one kind now, without showing it; never throws.
    virtual QCoro::Task<State> check(Kind kind) = 0;
    // Downloads every item that is not ready and not unsupported, one after another.
    virtual QCoro::Task<void> downloadAll() = 0;
    // Downloads one kind; returns at once when it is downloading already.
    virtual QCoro::Task<void> download(Kind kind) = 0;

signals:
    // The items, and with them every fact above.
    void itemsChanged();
    // The languages whose speech goes to the classic recognizer, and with them serverRecognitionLanguages.
    void classicSpeechChanged();
};
