/*
 * Turns the state of an account store and a backup store into the texts and flags of the account
 * sheet, and passes the sheet's actions on to them. The stores' signals are re-emitted as this
 * object's own, so that bindings read the stores again. A change of user also arrives through the
 * event loop, where it is compared with the presence noted earlier to decide whether a sync
 * starts. Either store may be null, and the getters then fall back to empty or idle values.
 */
#include "ui/account/AccountViewModel.h"

#include "core/SafeText.h"
#include "ui/i18n/Translations.h"

#include <QCoreApplication>
#include <QLocale>

AccountViewModel::AccountViewModel(QObject *parent) : QObject(parent) {}

void AccountViewModel::setAccount(AccountStore *account)
{
    if (m_account == account)
        return;
    if (m_account)
        disconnect(m_account, nullptr, this, nullptr);
    m_account = account;
    // Taken from the new store at once, so that a user who is signed in already does not count as
    // a fresh sign-in.
    m_hadUser = isSignedIn();
    if (account) {
        // From the event loop: the store announces the user before it has set the new session's tokens, and the
        // sync that a sign-in starts needs them.
        connect(account, &AccountStore::userChanged, this, &AccountViewModel::userMayHaveChanged,
                Qt::QueuedConnection);
        connect(account, &AccountStore::userChanged, this, &AccountViewModel::accountStateChanged);
        connect(account, &AccountStore::isSigningInChanged, this, &AccountViewModel::accountStateChanged);
        connect(account, &AccountStore::errorMessageChanged, this, &AccountViewModel::accountStateChanged);
        connect(account, &AccountStore::sessionSaveFailedChanged, this, &AccountViewModel::accountStateChanged);
    }
    emit storesChanged();
    emit accountStateChanged();
}

void AccountViewModel::setSync(CloudSync *sync)
{
    if (m_sync == sync)
        return;
    if (m_sync)
        disconnect(m_sync, nullptr, this, nullptr);
    m_sync = sync;
    if (sync) {
        connect(sync, &CloudSync::statusChanged, this, &AccountViewModel::backupChanged);
        connect(sync, &CloudSync::lastSyncedAtChanged, this, &AccountViewModel::backupChanged);
    }
    emit storesChanged();
    emit backupChanged();
}

// The user's address and name come from the service: shown on one line, cut to a label's length.
QString AccountViewModel::userEmail() const
{
    // The signed-in test also proves that the store and its user exist before they are
    // dereferenced.
    return isSignedIn() ? core::SafeText::forDisplay(m_account->user()->email) : QString();
}

QString AccountViewModel::userDisplayName() const
{
    return isSignedIn() ? core::SafeText::forDisplay(m_account->user()->displayName.value_or(QString())) : QString();
}

QString AccountViewModel::googleButtonTitle() const
{
    return isSigningIn() ? QCoreApplication::translate(ui::textContext, "Waiting for Google…")
                         : QCoreApplication::translate(ui::textContext, "Continue with Google");
}

QString AccountViewModel::errorMessage() const
{
    return m_account ? m_account->errorMessageText() : QString();
}

QString AccountViewModel::sessionNotice() const
{
    if (!isSignedIn() || !m_account->sessionSaveFailed())
        return {};
    return QCoreApplication::translate(ui::textContext,
                                       "Your sign-in could not be saved in the keyring, so it will not be remembered "
                                       "after you quit Orvinta. Check that a Secret Service keyring is running and "
                                       "unlocked, then sign in again.");
}

// A running or failed sync wins over the last success; the time counts only when the status is
// idle. Idle without a time gives "On"; idle with 14:05 local time gives "Up to date · 14:05" in a
// locale whose short format has 24 hours.
AccountViewModel::BackupStatus AccountViewModel::backupStatus(const CloudSync::Status &status,
                                                            const std::optional<QDateTime> &lastSyncedAt)
{
    switch (status.kind()) {
    case CloudSync::Status::Kind::syncing:
        return {BackupState::syncing, {}};
    case CloudSync::Status::Kind::failed:
        return {BackupState::failed, status.message()};
    case CloudSync::Status::Kind::idle:
        break;
    }
    if (!lastSyncedAt)
        return {BackupState::on, QCoreApplication::translate(ui::textContext, "On")};
    // The time of day only, never the date, in the user's short time style.
    const QString time = QLocale().toString(lastSyncedAt->toLocalTime().time(), QLocale::ShortFormat);
    return {BackupState::upToDate, QCoreApplication::translate(ui::textContext, "Up to date · %1").arg(time)};
}

AccountViewModel::BackupStatus AccountViewModel::currentBackup() const
{
    // Without a store the row reads as idle and never synced, which gives "On".
    return m_sync ? backupStatus(m_sync->status(), m_sync->lastSyncedAt())
                  : backupStatus(CloudSync::Status::idle(), std::nullopt);
}

void AccountViewModel::appear()
{
    m_shown = true;
    // With a user present on opening this is true, so a later userChanged that still finds a user
    // starts no sync.
    m_hadUser = isSignedIn();
}

void AccountViewModel::disappear()
{
    // Cleared before the cancel, so that a sign-in which still completes after closing starts no
    // sync from here.
    m_shown = false;
    cancelSignIn();
}

void AccountViewModel::userMayHaveChanged()
{
    const bool hasUser = isSignedIn();
    // Only a sign-in that finishes while the sheet is shown starts a sync from here.
    if (m_shown && hasUser && !m_hadUser)
        launchSync();
    // Updated whether the sheet is shown or not, so that signing out and in again counts as a new
    // sign-in.
    m_hadUser = hasUser;
}

void AccountViewModel::startGoogleSignIn()
{
    if (m_account)
        m_account->signInWithGoogle();
}

void AccountViewModel::cancelSignIn()
{
    if (m_account && m_account->signInTask())
        m_account->signInTask()->cancel();
}

void AccountViewModel::syncNow()
{
    if (canSyncNow())
        launchSync();
}

void AccountViewModel::signOut()
{
    if (m_account) {
        [[maybe_unused]] auto unkept = m_account->signOut();
    }
}

void AccountViewModel::launchSync()
{
    // The returned task is dropped: a QCoro coroutine starts at once and runs on without it.
    runSync(m_sync);
}

// Static, with the store in a QPointer of the coroutine's own frame, so that it never touches the
// view model, which may be gone before the sync ends.
QCoro::Task<void> AccountViewModel::runSync(QPointer<CloudSync> sync)
{
    if (sync)
        co_await sync->sync();
}
