#pragma once

#include "services/account/AccountStore.h"
#include "services/sync/CloudSync.h"

#include <QObject>
#include <QPointer>
#include <qqmlintegration.h>

#include <QCoro/QCoroTask>

// The account sheet's rules: which page it shows (signed out, or the form of the signed-in user), the Google
// button's waiting state and its Cancel, the backup status row and "Sync Now", the sign-out, the sync that a
// sign-in finished while the sheet is shown starts, and the Google sign-in that closing the sheet cancels. It
// keeps no state of its own beyond whether a user was present when it last looked: everything is read from the
// account and the backup stores.
class AccountViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AccountStore *account READ account WRITE setAccount NOTIFY storesChanged)
    Q_PROPERTY(CloudSync *sync READ sync WRITE setSync NOTIFY storesChanged)

    Q_PROPERTY(bool signedIn READ isSignedIn NOTIFY accountStateChanged)
    Q_PROPERTY(QString userEmail READ userEmail NOTIFY accountStateChanged)
    Q_PROPERTY(QString userDisplayName READ userDisplayName NOTIFY accountStateChanged)
    Q_PROPERTY(bool isSigningIn READ isSigningIn NOTIFY accountStateChanged)
    Q_PROPERTY(QString googleButtonTitle READ googleButtonTitle NOTIFY accountStateChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY accountStateChanged)
    Q_PROPERTY(QString sessionNotice READ sessionNotice NOTIFY accountStateChanged)

    Q_PROPERTY(BackupState backupState READ backupState NOTIFY backupChanged)
    Q_PROPERTY(QString backupText READ backupText NOTIFY backupChanged)
    Q_PROPERTY(bool backupSyncing READ isBackupSyncing NOTIFY backupChanged)
    Q_PROPERTY(bool backupFailed READ hasBackupFailed NOTIFY backupChanged)
    Q_PROPERTY(bool canSyncNow READ canSyncNow NOTIFY backupChanged)

public:
    // What the "Cloud Backup" row shows at its end.
    enum class BackupState {
        syncing,  // a small progress indicator
        failed,   // the failure's text, in red
        on,       // "On"
        upToDate, // "Up to date · " and the time of the last sync
    };
    Q_ENUM(BackupState)

    struct BackupStatus {
        BackupState state;
        QString text;
        friend bool operator==(const BackupStatus &, const BackupStatus &) = default;
    };

    explicit AccountViewModel(QObject *parent = nullptr);

    AccountStore *account() const { return m_account; }
    void setAccount(AccountStore *account);
    CloudSync *sync() const { return m_sync; }
    void setSync(CloudSync *sync);

    bool isSignedIn() const { return m_account && m_account->user(); }
    QString userEmail() const;
    // Empty when the user has none: the user row then shows the address alone.
    QString userDisplayName() const;
    bool isSigningIn() const { return m_account && m_account->isSigningIn(); }
    QString googleButtonTitle() const;
    // The failed sign-in step's text, shown as it is; empty when there is none.
    QString errorMessage() const;
    // Under the signed-in user: that the session could not be saved and ends when the application quits; empty
    // while it is saved.
    QString sessionNotice() const;

    // The status row for a backup status and the time of the last successful sync.
    static BackupStatus backupStatus(const CloudSync::Status &status, const std::optional<QDateTime> &lastSyncedAt);
    BackupState backupState() const { return currentBackup().state; }
    QString backupText() const { return currentBackup().text; }
    bool isBackupSyncing() const { return backupState() == BackupState::syncing; }
    bool hasBackupFailed() const { return backupState() == BackupState::failed; }
    bool canSyncNow() const { return m_sync && m_sync->status().kind() != CloudSync::Status::Kind::syncing; }

    // The sheet came on screen / went away (closed with "Done" or by the window manager).
    Q_INVOKABLE void appear();
    Q_INVOKABLE void disappear();

    // The actions of the sheet.
    Q_INVOKABLE void startGoogleSignIn();
    Q_INVOKABLE void cancelSignIn();
    Q_INVOKABLE void syncNow();
    Q_INVOKABLE void signOut();

signals:
    void storesChanged();
    void accountStateChanged();
    void backupChanged();

private:
    BackupStatus currentBackup() const;
    void userMayHaveChanged();
    // Starts a sync that nobody keeps or waits for.
    void launchSync();
    static QCoro::Task<void> runSync(QPointer<CloudSync> sync);

    QPointer<AccountStore> m_account;
    QPointer<CloudSync> m_sync;
    bool m_shown = false;
    bool m_hadUser = false;
};
