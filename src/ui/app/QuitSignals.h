#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP (what a desktop's logout, a terminal's Ctrl+C and a closed terminal send) into a
// call on the main thread: by default a normal quit of the Qt application (so the quit hook runs), or the handler
// given, which is told the signal's name.
class QuitSignals : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(QObject *parent = nullptr);

    void setHandler(std::function<void(const QString &signalName)> handler);

private:
    QSocketNotifier *m_notifier = nullptr;
    std::function<void(const QString &)> m_handler;
};
