#pragma once

#include "core/Clock.h"
#include "engine/model/ModelContext.h"
#include "engine/readiness/Readiness.h"
#include "engine/session/MeetingSession.h"
#include "services/account/AccountStore.h"
#include "services/diagnostics/Diagnostics.h"
#include "services/sync/CloudSync.h"
#include "services/update/UpdateChecker.h"
#include "ui/diagnostics/StoreDiagnosticReports.h"
#include "ui/history/HistoryModel.h"
#include "ui/panel/SubtitlePanelController.h"
#include "ui/translate/TranslateViewModel.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <qqmlintegration.h>

#include <memory>

namespace core {
class Settings;
}
namespace platform {
class Desktop;
}

// What every screen of the main window may use: the six stores, the store of meetings, the settings, the
// desktop, the clock, the translation engine the translator and the readiness share, and the diagnostic report.
// The screens get it as their `app` property, and take their view-models from its factories or the typed stores
// they need from its properties. The objects belong to the application (C++), never to QML, and live as long as
// the window's content.
class AppEnvironment : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
    Q_PROPERTY(MeetingSession *session READ session CONSTANT)
    Q_PROPERTY(Readiness *readiness READ readiness CONSTANT)
    Q_PROPERTY(AccountStore *account READ account CONSTANT)
    Q_PROPERTY(CloudSync *sync READ sync CONSTANT)
    Q_PROPERTY(UpdateChecker *updates READ updates CONSTANT)
    Q_PROPERTY(SubtitlePanelController *subtitles READ subtitles CONSTANT)
    Q_PROPERTY(ModelContext *modelContext READ modelContext CONSTANT)
    Q_PROPERTY(DiagnosticReports *reports READ reports CONSTANT)
public:
    struct Parts {
        MeetingSession &session;
        Readiness &readiness;
        AccountStore &account;
        CloudSync &sync;
        UpdateChecker &updates;
        SubtitlePanelController &subtitles;
        ModelContext &modelContext;
        core::Settings &settings;
        platform::Desktop &desktop;
        core::Clock &clock;
        std::shared_ptr<platform::translation::Service> translation;
        // What the diagnostic report reads besides the stores.
        Diagnostics::Sources diagnostics;
    };

    explicit AppEnvironment(Parts parts, QObject *parent = nullptr);

    MeetingSession *session() const { return &m_parts.session; }
    Readiness *readiness() const { return &m_parts.readiness; }
    AccountStore *account() const { return &m_parts.account; }
    CloudSync *sync() const { return &m_parts.sync; }
    UpdateChecker *updates() const { return &m_parts.updates; }
    SubtitlePanelController *subtitles() const { return &m_parts.subtitles; }
    ModelContext *modelContext() const { return &m_parts.modelContext; }
    core::Settings &settings() const { return m_parts.settings; }
    platform::Desktop &desktop() const { return m_parts.desktop; }
    core::Clock &clock() const { return m_parts.clock; }
    const std::shared_ptr<platform::translation::Service> &translation() const { return m_parts.translation; }
    const Diagnostics::Sources &diagnosticSources() const { return m_parts.diagnostics; }

    // The diagnostic report, as the Help menu and the diagnostics buttons give it: the environment lines, then the
    // log, and its upload.
    DiagnosticReports *reports() const { return m_reports.get(); }

    // The history sheet's model for one opening of the sheet, owned by `owner` (the sheet's content).
    Q_INVOKABLE HistoryModel *makeHistory(QObject *owner) const;
    // The translate screen's model on the application's stores, already on screen, owned by `owner` (the screen).
    Q_INVOKABLE TranslateViewModel *makeTranslateScreen(QObject *owner) const;

private:
    Parts m_parts;
    std::unique_ptr<StoreDiagnosticReports> m_reports;
};
