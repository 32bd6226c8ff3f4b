/*
 * Runs the two-step e-mail sign-in: an address leads to a code request, and a complete code leads
 * to its verification by the account store. The presence of the address last sent to decides which
 * step is shown. Both requests set one working flag, which blocks further requests until the
 * coroutine clears it. A sent code also starts a countdown that ticks on the injected clock and
 * holds back the resend button.
 */
#include "ui/account/EmailSignInModel.h"

#include "services/account/AccountStore.h"
#include "ui/i18n/Translations.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>

EmailSignInModel::EmailSignInModel(QObject *parent) : QObject(parent), m_clock(&core::Clock::system()) {}

EmailSignInModel::~EmailSignInModel()
{
    // The scheduled tick captures this object, so it must not outlive it.
    if (m_tickTimer)
        m_clock->cancel(*m_tickTimer);
}

void EmailSignInModel::setAccount(AccountStore *account)
{
    if (m_account == account)
        return;
    m_account = account;
    emit accountChanged();
}

void EmailSignInModel::setEmail(const QString &email)
{
    assign(m_email, email);
}

void EmailSignInModel::setCodeFocused(bool focused)
{
    assign(m_codeFocused, focused);
}

QString EmailSignInModel::normalizedEmail(const QString &email)
{
    return email.trimmed().toLower();
}

bool EmailSignInModel::isValidAddress(const QString &email)
{
    // At least one full stop after the "@", with something on both sides of it; the part after the "@" may
    // hold more full stops.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral(R"([^@\s]+@[^@\s]+\.[^@\s]+)")),
        QRegularExpression::UseUnicodePropertiesOption);
    return pattern.match(normalizedEmail(email)).hasMatch();
}

QString EmailSignInModel::filterCode(const QString &text)
{
    QList<char32_t> kept;
    // Goes by code points, so that a digit outside the basic plane, two UTF-16 units long, counts
    // once. "12 34-567" gives "123456".
    for (const uint c : text.toUcs4()) {
        if (kept.size() == codeLength)
            break;
        if (QChar::isNumber(char32_t(c)))
            kept.append(char32_t(c));
    }
    return QString::fromUcs4(kept.constData(), kept.size());
}

int EmailSignInModel::codeCharacters() const
{
    return int(m_code.toUcs4().size());
}

QString EmailSignInModel::resendTitle() const
{
    if (m_resendSecondsLeft < 1)
        return QCoreApplication::translate(ui::textContext, "Resend Code");
    return QCoreApplication::translate(ui::textContext, "Resend in %1s").arg(m_resendSecondsLeft);
}

void EmailSignInModel::sendCode()
{
    if (!isValidEmail() || m_isWorking)
        return;
    startCodeRequest(normalizedEmail(m_email));
}

void EmailSignInModel::codeChanged(const QString &text)
{
    assign(m_code, filterCode(text));
    if (codeCharacters() == codeLength)
        verify();
}

void EmailSignInModel::verify()
{
    if (!m_codeSentTo || codeCharacters() != codeLength || m_isWorking)
        return;
    // Set before the task starts: the coroutine runs at once up to its first suspension, and
    // without an account it clears the flag before returning.
    assign(m_isWorking, true);
    verifyTask(this, m_account, *m_codeSentTo);
}

void EmailSignInModel::useDifferentEmail()
{
    // Leaving the code step also ends the countdown, since a tick schedules no successor without
    // this address.
    assign(m_codeSentTo, std::optional<QString>());
    assign(m_code, QString());
}

void EmailSignInModel::resend()
{
    if (!m_codeSentTo || !canResend())
        return;
    // Goes to the address of the last code, not to the e-mail field, which may have been edited
    // since.
    startCodeRequest(*m_codeSentTo);
}

void EmailSignInModel::startCodeRequest(const QString &address)
{
    assign(m_isWorking, true);
    requestCodeTask(this, m_account, address);
}

void EmailSignInModel::codeSent(const QString &address, qint64 waitSeconds)
{
    // Any number the service sends stays within the clock's range.
    waitSeconds = std::clamp<qint64>(waitSeconds, -1'000'000'000, 1'000'000'000);
    m_resendAt = m_clock->monotonic() + std::chrono::seconds(waitSeconds);
    // Must come before the countdown restarts, because the first tick schedules the next one only
    // in the code step.
    assign(m_codeSentTo, std::optional<QString>(address));
    restartCountdown();
    setCodeFocused(true);
}

void EmailSignInModel::restartCountdown()
{
    if (m_tickTimer)
        m_clock->cancel(*m_tickTimer);
    m_tickTimer.reset();
    tick(m_clock->monotonic());
}

// The resend button as of `at`; while seconds are left, the next tick follows one second later.
void EmailSignInModel::tick(core::Duration at)
{
    // Rounded up, so that the button never opens early: with 0.4 s left it still shows 1. A
    // negative wait gives 0 and opens it at once.
    const qint64 left = m_resendAt ? std::chrono::ceil<std::chrono::seconds>(*m_resendAt - at).count() : 0;
    assign(m_resendSecondsLeft, int(std::clamp<qint64>(left, 0, 1'000'000'000)));
    if (m_resendSecondsLeft > 0 && m_codeSentTo) {
        // Counted from the planned time, not from the moment the callback ran, so that late
        // callbacks do not add up.
        const core::Duration next = at + std::chrono::seconds(1);
        m_tickTimer = m_clock->schedule(next, [this, next] {
            // This timer has fired, so its id is forgotten before the tick may store a new one.
            m_tickTimer.reset();
            tick(next);
        });
    }
}

QCoro::Task<void> EmailSignInModel::requestCodeTask(QPointer<EmailSignInModel> self, QPointer<AccountStore> account,
                                                    QString address)
{
    std::optional<qint64> waitSeconds;
    if (account)
        waitSeconds = co_await account->requestEmailCode(address);
    // The form may have been destroyed while the request was awaited.
    if (!self)
        co_return;
    if (waitSeconds)
        self->codeSent(address, *waitSeconds);
    self->assign(self->m_isWorking, false);
}

// The address is a copy, since the form may drop its own while the request is in flight.
QCoro::Task<void> EmailSignInModel::verifyTask(QPointer<EmailSignInModel> self, QPointer<AccountStore> account,
                                               QString address)
{
    if (account)
        co_await account->verifyEmailCode(address, self->m_code);
    if (self)
        self->assign(self->m_isWorking, false);
}
