#pragma once

#include "ui/translate/TranslateStores.h"

#include <memory>

class CloudSync;
class ModelContext;
class SubtitlePanelController;

// The translate screen's stores on the application's own: each call goes to the store that owns it. The
// stores live for the whole process, longer than any screen or task that uses this. Translation sessions are
// lent from the engine of the session's translator, which the readiness checks share.
class AppTranslateStores final : public TranslateStores {
    Q_OBJECT

public:
    struct Parts {
        MeetingSession &session;
        Readiness &readiness;
        CloudSync &sync;
        ModelContext &modelContext;
        SubtitlePanelController &subtitles;
    };

    explicit AppTranslateStores(Parts parts, QObject *parent = nullptr);

    Phase phase() const override;
    const QList<Line> &lines() const override;
    float level() const override;
    std::optional<QDateTime> startedAt() const override;
    std::optional<QString> errorMessage() const override;
    void setErrorMessage(std::optional<QString> message) override;
    QCoro::Task<void> start(AppLanguage source, AppLanguage target, AudioSource audio) override;
    QCoro::Task<void> stop() override;
    QCoro::Task<void> prepareTranslation(AppLanguage source, AppLanguage target) override;

    const QList<Readiness::Item> &readinessItems() const override;
    bool allReady() const override;
    bool isChecking() const override;
    bool isDownloading() const override;
    QList<AppLanguage> serverRecognitionLanguages() const override;
    QCoro::Task<void> refresh(AppLanguage source, AppLanguage target, AudioSource audio) override;
    QCoro::Task<void> downloadAll() override;
    QCoro::Task<Readiness::State> check(ReadinessKind kind) override;
    QCoro::Task<void> download(ReadinessKind kind) override;

    QCoro::Task<void> sync() override;
    void setPanelVisible(bool visible) override;
    std::unique_ptr<QObject> hostTranslation() override;

private:
    Parts m_parts;
};
