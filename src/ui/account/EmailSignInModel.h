#pragma once

#include "core/Clock.h"
#include "services/account/AccountStore.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <qqmlintegration.h>

#include <QCoro/QCoroTask>

#include <optional>

// The e-mail code form of the account sheet, in two steps: the address and "Email Me a Code"; then the 6-digit
// code (verified as soon as its sixth digit arrives), "Sign In", "Use a different email" and the resend button
// with its countdown. A successful verification signs the user in, and the sheet replaces the form, so the form
// has no success state. At most one request of the form is in flight (`isWorking`); failure texts are the
// store's errorMessage, which the sheet shows. Every property notifies through formChanged.
class EmailSignInModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AccountStore *account READ account WRITE setAccount NOTIFY accountChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY formChanged)
    Q_PROPERTY(QString code READ code NOTIFY formChanged)
    Q_PROPERTY(bool inCodeStep READ inCodeStep NOTIFY formChanged)
    Q_PROPERTY(bool isWorking READ isWorking NOTIFY formChanged)
    Q_PROPERTY(bool codeFocused READ codeFocused WRITE setCodeFocused NOTIFY formChanged)
    Q_PROPERTY(bool canSendCode READ canSendCode NOTIFY formChanged)
    Q_PROPERTY(bool canVerify READ canVerify NOTIFY formChanged)
    Q_PROPERTY(QString resendTitle READ resendTitle NOTIFY formChanged)
    Q_PROPERTY(bool canResend READ canResend NOTIFY formChanged)

public:
    static constexpr int codeLength = 6;

    explicit EmailSignInModel(QObject *parent = nullptr);
    ~EmailSignInModel() override;

    AccountStore *account() const { return m_account; }
    void setAccount(AccountStore *account);
    // The clock of the resend countdown (the system's unless set); set it before the form is used.
    void setClock(core::Clock &clock) { m_clock = &clock; }

    const QString &email() const { return m_email; }
    void setEmail(const QString &email);
    const QString &code() const { return m_code; }
    // The normalized address the last code went to; present in the code step.
    const std::optional<QString> &codeSentTo() const { return m_codeSentTo; }
    bool inCodeStep() const { return m_codeSentTo.has_value(); }
    bool isWorking() const { return m_isWorking; }
    bool codeFocused() const { return m_codeFocused; }
    void setCodeFocused(bool focused);

    // The address as sent: trimmed of whitespace at both ends and lower-cased.
    static QString normalizedEmail(const QString &email);
    // Whether the whole normalized address is something@something.something, without blanks or a second "@".
    static bool isValidAddress(const QString &email);
    bool isValidEmail() const { return isValidAddress(m_email); }
    // The numeric characters of `text` (of any script), in order, at most six.
    static QString filterCode(const QString &text);

    // "Email Me a Code" enabled.
    bool canSendCode() const { return isValidEmail() && !m_isWorking; }
    // "Sign In" enabled.
    bool canVerify() const { return codeCharacters() == codeLength && !m_isWorking; }
    // The resend button, as of the last tick of its once-a-second countdown.
    QString resendTitle() const;
    bool canResend() const { return m_resendSecondsLeft <= 0 && !m_isWorking; }

    // The actions of the form.
    Q_INVOKABLE void sendCode();
    // The code field's change handler: keeps the filtered code, and verifies once it is complete.
    Q_INVOKABLE void codeChanged(const QString &text);
    Q_INVOKABLE void verify();
    Q_INVOKABLE void useDifferentEmail();
    Q_INVOKABLE void resend();

signals:
    void accountChanged();
    void formChanged();

private:
    template<typename T>
    void assign(T &field, const T &value)
    {
        if (field == value)
            return;
        field = value;
        emit formChanged();
    }
    int codeCharacters() const;
    void startCodeRequest(const QString &address);
    void codeSent(const QString &address, qint64 waitSeconds);
    void restartCountdown();
    void tick(core::Duration at);

    static QCoro::Task<void> requestCodeTask(QPointer<EmailSignInModel> self, QPointer<AccountStore> account,
                                             QString address);
    static QCoro::Task<void> verifyTask(QPointer<EmailSignInModel> self, QPointer<AccountStore> account,
                                        QString address);

    QPointer<AccountStore> m_account;
    core::Clock *m_clock;
    QString m_email;
    QString m_code;
    std::optional<QString> m_codeSentTo;
    bool m_isWorking = false;
    // On the clock's monotonic time; none is the distant past.
    std::optional<core::Duration> m_resendAt;
    bool m_codeFocused = false;
    int m_resendSecondsLeft = 0;
    std::optional<core::Clock::TimerId> m_tickTimer;
};
