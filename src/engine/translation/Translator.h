#pragma once

#include "core/AppError.h"
#include "core/CancelToken.h"
#include "core/Clock.h"
#include "core/OneShot.h"
#include "engine/model/AppLanguage.h"
#include "platform/capabilities/Capabilities.h"
#include "platform/translation/Service.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

namespace core {
class Settings;
}

// Translates one recognized line from one language into another. In installed mode it makes one platform session
// per language pair and keeps it. In hosted mode the platform gives sessions only to a screen, so the translator
// publishes the configuration of each pair it needs in one of two slots (`hostedConfigurations`); a host
// (TranslatorHost) opens a session for it and lends it back through `serve`, and the translator feeds that
// session one job at a time from the pair's queue.
//
// Main thread only. The translator must outlive every `serve` call and every host that serves it.
class Translator : public QObject {
    Q_OBJECT
    Q_PROPERTY(HostedConfigurations hostedConfigurations READ hostedConfigurations NOTIFY hostedConfigurationsChanged)

public:
    using HostedConfigurations = std::array<std::optional<platform::translation::Configuration>, 2>;

    enum class Mode { installed, hosted };

    class TranslatorError : public core::AppError {
    public:
        enum Case { notInstalled, notReady };

        explicit TranslatorError(Case c) : m_case(c) {}
        Case errorCase() const { return m_case; }
        QString description() const override;
        QString localizedDescription() const override;

    private:
        Case m_case;
    };

    static constexpr int slotCount = 2;
    static constexpr int readyLooks = 200;
    static constexpr double readyLookInterval = 0.1; // seconds

    // `settings` is read when the mode rule first needs "forceHostedTranslation"; null: the switch is off.
    explicit Translator(std::shared_ptr<platform::translation::Service> service,
                        core::Clock &clock = core::Clock::system(), const core::Settings *settings = nullptr,
                        platform::Capabilities capabilities = platform::Capabilities::current(),
                        QObject *parent = nullptr);
    ~Translator() override;

    // The translation engine; a host lends sessions of this engine to the hosted slots.
    const std::shared_ptr<platform::translation::Service> &service() const { return m_service; }

    // The mode rule: installed sessions when the system has them and "forceHostedTranslation" was off when the
    // rule was first applied; hosted slots otherwise. The switch is read once per translator.
    Mode mode();

    // The translation of `text` (trimmed first). Empty text, or equal languages, come back trimmed without any
    // platform call. Throws TranslatorError, the platform's error, or core::CancelledError.
    QCoro::Task<QString> translate(QString text, AppLanguage from, AppLanguage to, core::CancelToken token = {});

    // Warms the pair up (its installed session, or its hosted worker). Throws as `translate` does.
    QCoro::Task<void> prepare(AppLanguage from, AppLanguage to, core::CancelToken token = {});

    // The pair's prepared installed session, made and prepared on first use and kept for good.
    QCoro::Task<std::shared_ptr<platform::translation::Session>> installedSession(AppLanguage from, AppLanguage to,
                                                                                  core::CancelToken token = {});

    class Worker;
    // The pair's hosted worker once a host has prepared its session; makes the worker and gives it a slot when
    // the pair has none (or only a failed one). Waits up to 200 looks 0.1 s apart, then throws notReady.
    QCoro::Task<std::shared_ptr<Worker>> hostedWorker(AppLanguage from, AppLanguage to, core::CancelToken token = {});

    // The host lends `session`, opened for the configuration of `slot`. Serves the slot's worker until its queue
    // ends (eviction, or `token` cancelled by the host); returns at once when the slot holds no worker.
    QCoro::Task<void> serve(int slot, std::shared_ptr<platform::translation::Session> session,
                            core::CancelToken token = {});

    const HostedConfigurations &hostedConfigurations() const { return m_hostedConfigurations; }

    // "ja-en", "zh-ja": raw values joined by "-".
    static QString pairKey(AppLanguage from, AppLanguage to);
    // The platform configuration of a pair (revision 0).
    static platform::translation::Configuration configuration(AppLanguage from, AppLanguage to);

signals:
    void hostedConfigurationsChanged();

private:
    struct Job {
        QString text;
        core::OneShot<QString> reply;
    };

    QCoro::Task<void> ensureInstalled(AppLanguage from, AppLanguage to);
    std::shared_ptr<Worker> assignWorker(AppLanguage from, AppLanguage to);
    void retire(const QString &key);
    int chooseSlot() const;
    bool isOlderSlot(int a, int b) const;
    void setSlot(int slot, std::optional<QString> key, std::optional<platform::translation::Configuration> configuration);
    QCoro::Task<std::shared_ptr<Worker>> waitUntilReady(std::shared_ptr<Worker> worker, core::CancelToken token);
    static void enqueue(Job job, const Worker &worker);
    void endService(int slot, const QString &key, const std::shared_ptr<Worker> &worker);

    std::shared_ptr<platform::translation::Service> m_service;
    core::Clock &m_clock;
    const core::Settings *m_settings;
    platform::Capabilities m_capabilities;
    std::optional<bool> m_forceHosted;

    HostedConfigurations m_hostedConfigurations;
    QHash<QString, std::shared_ptr<platform::translation::Session>> m_sessions;
    std::array<std::optional<QString>, slotCount> m_slotKeys;
    QHash<QString, std::shared_ptr<Worker>> m_workers;
    std::int64_t m_useCounter = 0;
    std::uint64_t m_revision = 0;
};

Q_DECLARE_METATYPE(Translator::HostedConfigurations)
