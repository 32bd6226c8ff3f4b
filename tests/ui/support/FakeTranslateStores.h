#pragma once

#include "support/translation/Gate.h"
#include "ui/translate/TranslateStores.h"

#include <QStringList>

#include <functional>
#include <map>

namespace testing_support {

// Scripted stores for the translate screen: the state is set by hand, every call is written to `calls` in
// order ("refresh ja-en-system", "start ja-en-both", "stop", "sync", "downloadAll", "download speech ja",
// "prepareTranslation ja-en", "panel true"), and each asynchronous call can be held at its gate.
class FakeTranslateStores final : public TranslateStores {
    Q_OBJECT

public:
    QStringList calls;
    Gate refreshGate;
    Gate downloadAllGate;
    Gate stopGate;
    // Runs when a refresh or a download of everything has passed its gate, before it returns (for example to
    // make everything ready).
    std::function<void()> onRefresh;
    std::function<void()> onDownloadAll;

    // What check answers for a requirement (ready when not set); checks are not written to `calls`.
    std::map<ReadinessKind, ReadinessState> checkStates;

    bool panelVisible = false;
    int hostsMade = 0;
    int liveHosts = 0;

    void setPhase(Phase phase);
    void setLines(QList<Line> lines);
    void setLevel(float level);
    void setStartedAt(std::optional<QDateTime> startedAt);
    // The readiness facts follow the items as the real store's do.
    void setItems(QList<Readiness::Item> items);
    void setServerRecognitionLanguages(QList<AppLanguage> languages);

    Phase phase() const override { return m_phase; }
    const QList<Line> &lines() const override { return m_lines; }
    float level() const override { return m_level; }
    std::optional<QDateTime> startedAt() const override { return m_startedAt; }
    std::optional<QString> errorMessage() const override { return m_errorMessage; }
    void setErrorMessage(std::optional<QString> message) override;
    QCoro::Task<void> start(AppLanguage source, AppLanguage target, AudioSource audio) override;
    QCoro::Task<void> stop() override;
    QCoro::Task<void> prepareTranslation(AppLanguage source, AppLanguage target) override;

    const QList<Readiness::Item> &readinessItems() const override { return m_items; }
    bool allReady() const override;
    bool isChecking() const override;
    bool isDownloading() const override;
    QList<AppLanguage> serverRecognitionLanguages() const override { return m_serverLanguages; }
    QCoro::Task<void> refresh(AppLanguage source, AppLanguage target, AudioSource audio) override;
    QCoro::Task<void> downloadAll() override;
    QCoro::Task<void> download(ReadinessKind kind) override;
    QCoro::Task<Readiness::State> check(ReadinessKind kind) override;

    QCoro::Task<void> sync() override;
    void setPanelVisible(bool visible) override;
    std::unique_ptr<QObject> hostTranslation() override;

private:
    Phase m_phase = Phase::idle;
    QList<Line> m_lines;
    float m_level = 0;
    std::optional<QDateTime> m_startedAt;
    std::optional<QString> m_errorMessage;
    QList<Readiness::Item> m_items;
    QList<AppLanguage> m_serverLanguages;
};

} // namespace testing_support
