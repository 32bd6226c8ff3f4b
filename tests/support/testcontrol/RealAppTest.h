#pragma once

#include "support/audio/PulseAudioControl.h"
#include "support/display/DisplayHold.h"
#include "support/testcontrol/AppUnderTest.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace testing_support {

// A test of the real application (its test build) on the X server, the sound server, the keyring and the speech
// engine of scripts/services, with settings and data folders of its own that outlive a relaunch. It drives the
// program as a user would, by clicks, keys and menus on what it shows, through the test-only control channel.
class RealAppTest : public ::testing::Test {
protected:
    // How long the real parts may take to answer (recognition, a drain, the sound server).
    static constexpr std::chrono::seconds patience{60};

    void SetUp() override;
    void TearDown() override;

    // Starts the application in English with this test's folders (and `extra` added to its environment), and
    // waits for the translate screen's primary button.
    void launch(const QProcessEnvironment &extra = {});
    // Runs the openbox window manager on the X server until the test ends, as a desktop would: windows are
    // activated, so the keyboard reaches them. Call before launch().
    void runWindowManager();
    // Ends the application as a crash would (SIGKILL) and waits for its end.
    void kill();

    QString text(const QString &object);
    bool isEnabled(const QString &object);
    // The number of lines in the translate screen's transcript.
    int transcriptLines();
    // The texts of the transcript's final lines, in order.
    QStringList finalLines();
    // Opens a menu and chooses one of its entries.
    void choose(const QString &menu, const QString &entry);
    // Waits until the primary button reads `title` and is enabled.
    bool waitForPrimary(const QString &title);
    // The X clipboard's text (read with xclip), empty when it holds none.
    static QString clipboard();
    QString errors() { return app ? app->errorOutput() : QString(); }

    // The application's own files.
    QString dataPath(const QString &relative) const;
    QString logPath() const { return dataPath(QStringLiteral("Orvinta/Logs/orvinta.log")); }
    QString storePath() const { return dataPath(QStringLiteral("Orvinta/meetings.sqlite")); }
    // The log's lines as the file holds them now (none when there is no file yet).
    QStringList logLines() const;

    QTemporaryDir home;
    QProcess windowManager;
    DisplayHold display;
    PulseAudioControl pulse;
    std::unique_ptr<AppUnderTest> app;
};

} // namespace testing_support
