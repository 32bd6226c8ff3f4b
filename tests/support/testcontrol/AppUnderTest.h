#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocalSocket>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <functional>

namespace testing_support {

// The application's test build (the program with the test-only control channel), started as a process of its
// own and driven through that channel: objects are found by their objectName, read, clicked, keys pressed and
// text typed. Requests wait for their answer; nothing here sleeps: `waitUntil` runs the event loop while it polls.
class AppUnderTest {
public:
    // `program`: the path of the test build; `environment`: the process's environment (the channel's socket path
    // is added).
    AppUnderTest(QString program, QProcessEnvironment environment = QProcessEnvironment::systemEnvironment());
    ~AppUnderTest();

    // Starts the program and connects to its channel; false when either fails within `limit`.
    bool start(std::chrono::milliseconds limit = std::chrono::seconds(20));
    // Asks the program to quit (SIGTERM) and waits for its end; returns its exit code (-1 when it crashed or hung).
    int quit();
    QProcess &process() { return m_process; }
    // What the program wrote to its standard error so far.
    QString errorOutput();

    // One request and its answer ({"ok": false, "error": ...} when the channel failed).
    QJsonObject request(const QJsonObject &request);
    QJsonObject find(const QString &object);
    QJsonValue read(const QString &object, const QString &property);
    bool click(const QString &object);
    bool key(const QString &sequence);
    // Types `text` into the item that has the keyboard focus in the active window, key by key.
    bool type(const QString &text);
    // The texts shown inside an item, each with its text and its place on the screen ("text", "x", "y",
    // "width", "height"); empty when the item is not found.
    QJsonArray texts(const QString &object);
    // Whether the object exists and is shown.
    bool isShown(const QString &object);
    // Opens a menu, clicks one of its entries and waits until the menu has closed; false when a step failed.
    bool choose(const QString &menu, const QString &entry);

    // The environment of a launch in English on the X server with settings, data and cache folders under `home`.
    static QProcessEnvironment environmentIn(const QString &home);

    // Looks at `condition` again and again, running the event loop in between, until it holds or `limit` of
    // real time has passed (the program under test runs on its own time). Returns whether it held.
    static bool waitUntil(const std::function<bool()> &condition,
                          std::chrono::milliseconds limit = std::chrono::seconds(20));

private:
    QString m_program;
    QProcessEnvironment m_environment;
    QTemporaryDir m_socketFolder;
    QProcess m_process;
    QLocalSocket m_socket;
    QByteArray m_stderr;
};

} // namespace testing_support
