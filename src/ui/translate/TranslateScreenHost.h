#pragma once

#include <QCoro/QCoroTask>
#include <QObject>

#include <memory>

// What the application does for the translate screen besides running the meeting and getting the models: backing
// the store of meetings up after a meeting, showing the floating subtitle panel, and lending translation sessions.
// Main thread only.
class TranslateScreenHost {
public:
    virtual ~TranslateScreenHost() = default;

    // A backup of the store of meetings for the signed-in user (returns at once when nobody is signed in).
    virtual QCoro::Task<void> sync() = 0;
    // Shows or hides the floating subtitle panel.
    virtual void setPanelVisible(bool visible) = 0;
    // Starts lending translation sessions: to the meeting's translator and to the readiness's translation
    // downloads. Lending ends when the returned object is destroyed.
    virtual std::unique_ptr<QObject> hostTranslation() = 0;
};
