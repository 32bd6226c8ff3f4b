#include "ui/update/RequiredUpdateModel.h"

#include "services/update/UpdateChecker.h"

#include <QCoro/QCoroTask>
#include <QPointer>

RequiredUpdateModel::RequiredUpdateModel(QString latestVersion, QUrl downloadURL, platform::Desktop &desktop,
                                         UpdateChecker &updates, QObject *parent)
    : UpdatePromptModel(std::move(latestVersion), std::move(downloadURL), desktop, parent), m_updates(updates)
{
}

void RequiredUpdateModel::checkAgain()
{
    if (m_isChecking)
        return;
    setChecking(true);
    runCheck(&m_updates, this);
}

// Not kept: the screen may go away while the check runs; the check itself still ends normally.
QCoro::Task<void> RequiredUpdateModel::runCheck(QPointer<UpdateChecker> updates, QPointer<RequiredUpdateModel> screen)
{
    try {
        if (updates)
            co_await updates->check();
    } catch (...) {
        // A check reports its outcome through the checker's state; the button comes back whatever happened.
    }
    if (screen)
        screen->setChecking(false);
}

void RequiredUpdateModel::setChecking(bool checking)
{
    if (m_isChecking == checking)
        return;
    m_isChecking = checking;
    emit isCheckingChanged();
}
