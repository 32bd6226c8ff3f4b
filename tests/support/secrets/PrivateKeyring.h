#pragma once

#include "support/display/DisplayHold.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

namespace testing_support {

// A Secret Service of the test's own: a session bus and gnome-keyring on it, whose login keyring is made with a
// known password, in folders of its own. Its prompts (the keyring's unlock dialog) appear on the X server of
// DISPLAY through the system prompter that the bus starts. While it exists DBUS_SESSION_BUS_ADDRESS names its bus,
// for the code under test and for programs the test starts; the variable is restored when it goes away. Make it
// before anything in the process opens the session bus: GLib keeps the bus it first opened for the whole process.
class PrivateKeyring {
public:
    static constexpr const char *password = "orvinta-test";

    PrivateKeyring();
    ~PrivateKeyring();
    PrivateKeyring(const PrivateKeyring &) = delete;
    PrivateKeyring &operator=(const PrivateKeyring &) = delete;

    // Starts the bus and the keyring, unlocked, and waits until the keyring has its name on the bus. False when
    // either does not come up; `log()` then says why.
    bool start();
    bool isRunning() const { return m_keyring.state() != QProcess::NotRunning; }
    QString log() const;

    // Stores an item in the login keyring (which must be unlocked) with secret-tool: `attributes` are pairs of
    // names and values.
    bool store(const QStringList &attributes, const QByteArray &secret);
    // The secret of the item of `attributes` in the login keyring, which must be unlocked (a locked one prompts).
    std::optional<QByteArray> lookup(const QStringList &attributes);
    // Locks the login keyring, as a session that logged in without a password finds it.
    bool lock();
    bool isLocked();

    // An unlock prompt is on the screen.
    static bool isPromptShown();
    // Types the password into the prompt and confirms, as the user does.
    static bool answerPrompt();
    // Closes the prompt without an answer (Escape), as the user does.
    static bool dismissPrompt();

private:
    // Waits until the answered prompt has left the screen.
    static bool promptHasGone();
    QString call(const QStringList &arguments, bool *ok = nullptr);

    QTemporaryDir m_dir;
    QProcess m_bus;
    QProcess m_keyring;
    // Kept for as long as the keyring runs, so that a prompter it starts finds the display.
    DisplayHold m_display;
    QByteArray m_savedAddress;
    bool m_hadAddress = false;
};

} // namespace testing_support
