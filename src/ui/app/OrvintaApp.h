#pragma once

#include <QObject>

namespace core {
class Settings;
}

// The application: its start-up lines, the clean-quit hook, and (as the screens arrive) the stores and the window.
class OrvintaApp : public QObject {
    Q_OBJECT
public:
    // Writes the launch line and, when the previous run did not quit cleanly, the warning; hooks the clean quit.
    explicit OrvintaApp(QObject *parent = nullptr);

    // The handler of the application's quit: writes "quit" and records the clean end.
    void appWillTerminate();

    static QString launchMessage();
};
