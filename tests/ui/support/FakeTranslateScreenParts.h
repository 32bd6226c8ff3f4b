#pragma once

#include "engine/readiness/MeetingReadiness.h"
#include "engine/session/LiveMeeting.h"
#include "support/translation/Gate.h"
#include "ui/translate/TranslateViewModel.h"

#include <QStringList>

#include <functional>
#include <map>

namespace testing_support {

// Scripted parts for the translate screen: the state is set by hand, and every call is written to one list
// in order ("refresh ja-en-system", "start ja-en-both", "stop", "sync", "downloadAll", "download speech ja",
// "prepareTranslation ja-en", "panel true"); each asynchronous call can be held at its gate.

// The meeting: Start records its choice and does nothing else.
class FakeLiveMeeting final : public LiveMeeting {
    Q_OBJECT

public:
    explicit FakeLiveMeeting(QStringList &calls) : m_calls(calls) {}

    Gate stopGate;

    void setPhase(Phase phase);
    void setLines(QList<Line> lines);
    void setLevel(float level);
    void setStartedAt(std::optional<QDateTime> startedAt);

    Phase phase() const override { return m_phase; }
    const QList<Line> &lines() const override { return m_lines; }
    float level() const override { return m_level; }
    const std::optional<QDateTime> &startedAt() const override { return m_startedAt; }
    std::optional<QString> errorMessage() const override { return m_errorMessage; }
    void setErrorMessage(std::optional<QString> message) override;
    QCoro::Task<void> start(AppLanguage source, AppLanguage target, AudioSource audio, ModelContext *context) override;
    QCoro::Task<void> stop() override;
    QCoro::Task<void> prepareTranslation(AppLanguage source, AppLanguage target) override;

private:
    QStringList &m_calls;
    Phase m_phase = Phase::idle;
    QList<Line> m_lines;
    float m_level = 0;
    std::optional<QDateTime> m_startedAt;
    std::optional<QString> m_errorMessage;
};

// The readiness: its facts follow the items as the real one's do.
class FakeMeetingReadiness final : public MeetingReadiness {
    Q_OBJECT

public:
    explicit FakeMeetingReadiness(QStringList &calls) : m_calls(calls) {}

    Gate refreshGate;
    Gate downloadAllGate;
    // Runs when a refresh or a download of everything has passed its gate, before it returns (for example to
    // make everything ready).
    std::function<void()> onRefresh;
    std::function<void()> onDownloadAll;
    // What check answers for a requirement (ready when not set); checks are not written to the calls.
    std::map<Kind, State> checkStates;

    void setItems(QList<Item> items);
    void setServerRecognitionLanguages(QList<AppLanguage> languages);

    const QList<Item> &items() const override { return m_items; }
    bool allReady() const override;
    bool isChecking() const override;
    bool isDownloading() const override;
    QList<AppLanguage> serverRecognitionLanguages() const override { return m_serverLanguages; }
    QCoro::Task<void> refresh(AppLanguage source, AppLanguage target, AudioSource audio) override;
    QCoro::Task<State> check(Kind kind) override;
    QCoro::Task<void> downloadAll() override;
    QCoro::Task<void> download(Kind kind) override;

private:
    QStringList &m_calls;
    QList<Item> m_items;
    QList<AppLanguage> m_serverLanguages;
};

// The application's part: the backup, the panel and the lending of translation sessions.
class FakeTranslateScreenHost final : public TranslateScreenHost {
public:
    explicit FakeTranslateScreenHost(QStringList &calls) : m_calls(calls) {}

    bool panelVisible = false;
    int hostsMade = 0;
    int liveHosts = 0;

    QCoro::Task<void> sync() override;
    void setPanelVisible(bool visible) override;
    std::unique_ptr<QObject> hostTranslation() override;

private:
    QStringList &m_calls;
};

// The three on one list of calls, for a screen made on them; they outlive the screen.
struct FakeTranslateScreenParts {
    QStringList calls;
    FakeLiveMeeting meeting{calls};
    FakeMeetingReadiness readiness{calls};
    FakeTranslateScreenHost host{calls};

    TranslateViewModel::Parts parts()
    {
        return {meeting, readiness, std::shared_ptr<TranslateScreenHost>(std::shared_ptr<void>(), &host)};
    }
};

} // namespace testing_support
