/*
 * Works out what the main window shows from the update checker, the meeting session and the
 * account. A signal from one of them runs `update`, which settles the screen, then the banner,
 * then the symbol, and signals only what differs from the held value. The start-up work needs both
 * the view on screen and the main screen chosen, so `appear` and `updateScreen` each start it when
 * they complete the pair. A model taken off the screen is first detached, then announced as gone,
 * then deleted from the event loop.
 */
#include "ui/root/RootViewModel.h"

#include "core/Settings.h"
#include "engine/model/ModelContext.h"
#include "services/account/AccountStore.h"
#include "services/sync/CloudSync.h"
#include "ui/update/RequiredUpdateModel.h"
#include "ui/update/UpdateBannerModel.h"

namespace {

// The update the state carries when it is of `kind`.
const UpdateChecker::Update *updateOf(const UpdateChecker::State &state, UpdateChecker::State::Kind kind)
{
    // Null also for a state of the right kind that carries no update, so a non-null answer lets
    // callers dereference `state.update()`.
    return state.kind() == kind && state.update() ? &*state.update() : nullptr;
}

// QML may still read an object while the signal that takes it away is delivered: delete it from the event loop.
template<typename T>
void release(QPointer<T> &object)
{
    if (object)
        object->deleteLater();
    object = nullptr;
}

} // namespace

RootViewModel::RootViewModel(Stores stores, QObject *parent)
    : QObject(parent), m_stores(stores), m_accountSymbol(accountSymbolFor(stores.account.isSignedIn()))
{
    connect(&m_stores.updates, &UpdateChecker::stateChanged, this, &RootViewModel::update);
    connect(&m_stores.session, &MeetingSession::phaseChanged, this, &RootViewModel::update);
    connect(&m_stores.account, &AccountStore::userChanged, this, &RootViewModel::update);
    // Takes in the state that stood before the connections were made. `m_onScreen` is still false,
    // so no start-up work begins here.
    update();
}

RootViewModel::~RootViewModel()
{
    // The coroutine is static and holds no pointer to this object, so it may wind down after the
    // object is gone.
    cancelStartup();
}

RootViewModel::Screen RootViewModel::screenFor(const UpdateChecker::State &state, MeetingSession::Phase phase)
{
    const bool required = updateOf(state, UpdateChecker::State::Kind::required) != nullptr;
    // A required update found during a meeting waits: the phase change back to idle runs `update`
    // again, and the screen changes then.
    return required && phase == MeetingSession::Phase::idle ? Screen::requiredUpdate : Screen::main;
}

bool RootViewModel::showsBannerFor(const UpdateChecker::State &state, const QString &dismissedVersion,
                                   MeetingSession::Phase phase)
{
    const auto *update = updateOf(state, UpdateChecker::State::Kind::available);
    // With "2.1" dismissed, an available 2.1 stays hidden and 2.2 shows.
    return update && update->latestVersion != dismissedVersion && phase == MeetingSession::Phase::idle;
}

QString RootViewModel::accountSymbolFor(bool signedIn)
{
    return signedIn ? QStringLiteral("person.crop.circle.badge.checkmark") : QStringLiteral("person.crop.circle");
}

void RootViewModel::setShowsHistory(bool shows)
{
    if (m_showsHistory == shows)
        return;
    m_showsHistory = shows;
    emit showsHistoryChanged();
}

void RootViewModel::setShowsAccount(bool shows)
{
    if (m_showsAccount == shows)
        return;
    m_showsAccount = shows;
    emit showsAccountChanged();
}

void RootViewModel::update()
{
    updateScreen();
    updateBanner();
    const QString symbol = accountSymbolFor(m_stores.account.isSignedIn());
    if (symbol != m_accountSymbol) {
        m_accountSymbol = symbol;
        emit accountSymbolChanged();
    }
}

void RootViewModel::updateScreen()
{
    const auto &state = m_stores.updates.state();
    const Screen screen = screenFor(state, m_stores.session.phase());
    // The model is filled before `screenChanged`, so whoever reads `requiredUpdate` on that signal
    // finds it ready.
    if (screen == Screen::requiredUpdate) {
        const auto &update = *state.update();
        if (m_requiredUpdate)
            m_requiredUpdate->setUpdate(update.latestVersion, update.downloadURL);
        else // a new screen, not checking
            m_requiredUpdate = new RequiredUpdateModel(update.latestVersion, update.downloadURL, m_stores.desktop,
                                                       m_stores.updates, this);
    }
    // A newer required version on a standing screen ends here, its model already updated in place.
    if (screen == m_screen)
        return;
    m_screen = screen;
    // Swapped out before the signal, so the property reads null while the old object is still
    // alive for bindings that hold it. It stays null on the way to the required-update screen,
    // which `release` accepts.
    QPointer<RequiredUpdateModel> leaving;
    if (screen == Screen::main)
        std::swap(leaving, m_requiredUpdate);
    emit screenChanged();
    release(leaving);
    // With the view away nothing starts; `appear` does it later from `m_screen`.
    if (!m_onScreen)
        return;
    if (screen == Screen::main)
        startStartup();
    else
        cancelStartup();
}

void RootViewModel::updateBanner()
{
    const auto &state = m_stores.updates.state();
    const QString dismissed = m_stores.settings.stringValue(dismissedUpdateVersionKey).value_or(QString());
    if (!showsBannerFor(state, dismissed, m_stores.session.phase())) {
        if (!m_banner)
            return;
        QPointer<UpdateBannerModel> leaving;
        std::swap(leaving, m_banner);
        emit bannerChanged();
        release(leaving);
        return;
    }
    const auto &update = *state.update();
    // The same object stays, so only its contents change and `bannerChanged` is not emitted.
    if (m_banner) {
        m_banner->setUpdate(update.latestVersion, update.downloadURL);
        return;
    }
    // The callback leads to the release of the banner that holds it; the deferred deletion lets
    // the call return first.
    m_banner = new UpdateBannerModel(update.latestVersion, update.downloadURL, m_stores.desktop,
                                     [this] { dismissBanner(); }, this);
    emit bannerChanged();
}

void RootViewModel::dismissBanner()
{
    if (!m_banner)
        return;
    // Remembered across launches: the banner stays away for this version only.
    m_stores.settings.setString(dismissedUpdateVersionKey, m_banner->latestVersion());
    // The stored version now equals the offered one, so this pass takes the banner down.
    updateBanner();
}

void RootViewModel::appear()
{
    // A repeated call must not restart work that is already running.
    if (m_onScreen)
        return;
    m_onScreen = true;
    if (m_screen == Screen::main)
        startStartup();
}

void RootViewModel::disappear()
{
    m_onScreen = false;
    cancelStartup();
}

void RootViewModel::startStartup()
{
    // The earlier run is cancelled before its handle is overwritten, so two runs are not left
    // going side by side unasked.
    cancelStartup();
    ++m_startupRuns;
    // The lambda is no coroutine itself: `runStartup` takes its arguments by value into its own
    // frame, so it does not depend on the captures staying alive.
    m_startup = core::spawn([context = QPointer<ModelContext>(&m_stores.context),
                             account = QPointer<AccountStore>(&m_stores.account),
                             sync = QPointer<CloudSync>(&m_stores.sync)](core::CancelToken cancel) {
        return runStartup(context, account, sync, std::move(cancel));
    });
}

void RootViewModel::cancelStartup()
{
    // The handle is kept after cancelling, so `startup` still gives the last run.
    if (m_startup)
        m_startup->cancel();
}

QCoro::Task<void> RootViewModel::runStartup(QPointer<ModelContext> context, QPointer<AccountStore> account,
                                            QPointer<CloudSync> sync, core::CancelToken cancel)
{
    if (!context || !account || !sync)
        co_return;
    MeetingSession::closeUnfinishedMeetings(*context);
    // The saved session comes back from the keyring asynchronously: back up for the restored user, not for
    // nobody (a sync without a user does nothing).
    co_await account->waitUntilRestored(cancel);
    // The stores may have been destroyed while the coroutine was suspended, so the earlier check
    // no longer counts.
    if (!context || !account || !sync)
        co_return;
    co_await sync->sync();
}
