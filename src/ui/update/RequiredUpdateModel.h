#pragma once

#include "ui/update/UpdatePromptModel.h"

#include <QCoro/QCoroTask>
#include <QPointer>

class UpdateChecker;

// The screen that replaces the main screen while this version may no longer be used: the download, and "Check
// Again", which asks the update checker once more and stays disabled until that check has returned. The outcome
// reaches the screen only through the checker's state (the root view takes the screen away when it is lifted).
class RequiredUpdateModel : public UpdatePromptModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the root view")
    Q_PROPERTY(bool isChecking READ isChecking NOTIFY isCheckingChanged)
public:
    RequiredUpdateModel(QString latestVersion, QUrl downloadURL, platform::Desktop &desktop, UpdateChecker &updates,
                        QObject *parent = nullptr);

    bool isChecking() const { return m_isChecking; }

    // Starts a check unless one started here is still running.
    Q_INVOKABLE void checkAgain();

signals:
    void isCheckingChanged();

private:
    void setChecking(bool checking);
    static QCoro::Task<void> runCheck(QPointer<UpdateChecker> updates, QPointer<RequiredUpdateModel> screen);

    UpdateChecker &m_updates;
    bool m_isChecking = false;
};
