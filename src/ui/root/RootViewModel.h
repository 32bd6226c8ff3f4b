#pragma once

#include "core/TaskHandle.h"
#include "engine/session/MeetingSession.h"
#include "services/update/UpdateChecker.h"
#include "ui/update/RequiredUpdateModel.h"
#include "ui/update/UpdateBannerModel.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <qqmlintegration.h>

#include <optional>

class AccountStore;
class CloudSync;
class ModelContext;

namespace core {
class Settings;
}
namespace platform {
class Desktop;
}

// The content of the main window: it chooses between the required-update screen and the main screen, decides
// whether the optional-update banner shows, picks the Account symbol, holds which sheet is presented, and runs
// the start-up work (close the meetings an earlier run left unfinished, then back up) each time the main screen
// comes on screen while the view is there.
class RootViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application")
    Q_PROPERTY(Screen screen READ screen NOTIFY screenChanged)
    // Present exactly while the screen is the required-update screen.
    Q_PROPERTY(RequiredUpdateModel *requiredUpdate READ requiredUpdate NOTIFY screenChanged)
    // Present exactly while the banner is shown.
    Q_PROPERTY(UpdateBannerModel *banner READ banner NOTIFY bannerChanged)
    Q_PROPERTY(QString accountSymbol READ accountSymbol NOTIFY accountSymbolChanged)
    Q_PROPERTY(bool showsHistory READ showsHistory WRITE setShowsHistory NOTIFY showsHistoryChanged)
    Q_PROPERTY(bool showsAccount READ showsAccount WRITE setShowsAccount NOTIFY showsAccountChanged)
public:
    enum class Screen { main, requiredUpdate };
    Q_ENUM(Screen)

    static inline const QString dismissedUpdateVersionKey = QStringLiteral("dismissedUpdateVersion");

    // What the root view reads and calls; all of it outlives the view.
    struct Stores {
        UpdateChecker &updates;
        MeetingSession &session;
        AccountStore &account;
        CloudSync &sync;
        ModelContext &context;
        core::Settings &settings;
        platform::Desktop &desktop;
    };

    explicit RootViewModel(Stores stores, QObject *parent = nullptr);
    ~RootViewModel() override;

    // The required-update screen stands while an update is required and no meeting is in progress.
    static Screen screenFor(const UpdateChecker::State &state, MeetingSession::Phase phase);
    // The banner shows an available update that was not dismissed, while no meeting is in progress.
    static bool showsBannerFor(const UpdateChecker::State &state, const QString &dismissedVersion,
                               MeetingSession::Phase phase);
    static QString accountSymbolFor(bool signedIn);

    Screen screen() const { return m_screen; }
    RequiredUpdateModel *requiredUpdate() const { return m_requiredUpdate; }
    UpdateBannerModel *banner() const { return m_banner; }
    QString accountSymbol() const { return m_accountSymbol; }
    bool showsHistory() const { return m_showsHistory; }
    void setShowsHistory(bool shows);
    bool showsAccount() const { return m_showsAccount; }
    void setShowsAccount(bool shows);

    // The view came on screen or went away. The start-up work runs whenever the main screen comes on screen while
    // the view is there (at launch, and again when the required-update screen gives way), and is cancelled when
    // the main screen goes.
    Q_INVOKABLE void appear();
    Q_INVOKABLE void disappear();
    // The running or last start-up work (tests wait for it).
    const std::optional<core::TaskHandle<void>> &startup() const { return m_startup; }
    int startupRuns() const { return m_startupRuns; }

signals:
    void screenChanged();
    void bannerChanged();
    void accountSymbolChanged();
    void showsHistoryChanged();
    void showsAccountChanged();

private:
    void update();
    void updateScreen();
    void updateBanner();
    void dismissBanner();
    void startStartup();
    void cancelStartup();
    static QCoro::Task<void> runStartup(QPointer<ModelContext> context, QPointer<AccountStore> account,
                                        QPointer<CloudSync> sync, core::CancelToken cancel);

    Stores m_stores;
    Screen m_screen = Screen::main;
    QPointer<RequiredUpdateModel> m_requiredUpdate;
    QPointer<UpdateBannerModel> m_banner;
    QString m_accountSymbol;
    bool m_showsHistory = false;
    bool m_showsAccount = false;
    bool m_onScreen = false;
    std::optional<core::TaskHandle<void>> m_startup;
    int m_startupRuns = 0;
};
