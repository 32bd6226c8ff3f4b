#pragma once

#include <QPoint>
#include <QProcess>
#include <QSize>
#include <QString>
#include <QStringList>

namespace testing_support {

// An X server of the test's own (Xvfb) with one screen of a chosen size and, when asked, the openbox window manager
// on it: for tests of what a window manager does with the application's windows (where it puts them, how it
// stacks them, which clicks reach them) on the screens users have. Both are ended, by their process, when the
// display goes away. The pointer and the keyboard of this display are the test's alone.
class PrivateDisplay {
public:
    PrivateDisplay(QSize size, bool windowManager);
    ~PrivateDisplay();

    PrivateDisplay(const PrivateDisplay &) = delete;
    PrivateDisplay &operator=(const PrivateDisplay &) = delete;

    // Whether the server (and the window manager, when asked for) came up; `problem` says why not.
    bool isReady() const { return m_ready; }
    QString problem() const { return m_problem; }
    // The display's name for DISPLAY (":N").
    QString name() const { return m_name; }

    // Runs an X client (xdotool, xprop) on this display and returns what it printed; empty when it failed.
    QString run(const QString &program, const QStringList &arguments) const;
    // A click of the first pointer button at a point of the screen, as a user makes it.
    void click(const QPoint &point) const;
    // The 32-bit values of a window's property (the root window's with `window` "-root"), in order; empty when
    // the property is not set.
    QList<quint32> property(const QString &window, const QString &name) const;

private:
    bool startServer(QSize size);
    bool startWindowManager();

    QProcess m_server;
    QProcess m_windowManager;
    QString m_name;
    QString m_problem;
    bool m_ready = false;
};

} // namespace testing_support
