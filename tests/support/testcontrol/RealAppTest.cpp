/*
 * Gives each test a program of its own on a real display, with helpers that read its state by
 * object name through the control channel. SetUp() stops the test early without a sound server or
 * a display. A test then calls runWindowManager() if it needs keyboard focus, and launch() before
 * any helper that goes through app. TearDown() ends things in reverse: the program, the window
 * manager, then the hold on the display.
 */
#include "support/testcontrol/RealAppTest.h"

#include <QFile>

#include <csignal>

namespace testing_support {

void RealAppTest::SetUp()
{
    ASSERT_TRUE(pulse.isReachable()) << "no PulseAudio server: run the tests through scripts/test";
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "no X server: run the tests through scripts/test";
}

void RealAppTest::TearDown()
{
    // The pointer is null in a test that never launched, and after kill() the process has already
    // ended.
    if (app && app->process().state() != QProcess::NotRunning)
        app->quit();
    if (windowManager.state() != QProcess::NotRunning) {
        windowManager.terminate();
        windowManager.waitForFinished(10000);
    }
    display.release();
}

void RealAppTest::runWindowManager()
{
    // Held until the test ends: the server must not start over while openbox connects and sets itself up.
    ASSERT_TRUE(display.hold()) << "the X server takes no client";
    // A window manager that ran before leaves its mark on the root window.
    QProcess::execute(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("-remove"),
                                                QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
    windowManager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable"), QStringLiteral("--replace")});
    ASSERT_TRUE(windowManager.waitForStarted()) << "openbox does not start";
    // Running once the root window names its check window.
    const auto managing = [] {
        QProcess xprop;
        xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
        // Without the property xprop prints that it is not found; with it the line contains
        // "window id". The removal above keeps an old value from matching.
        return xprop.waitForFinished(10000) && xprop.readAllStandardOutput().contains("window id");
    };
    ASSERT_TRUE(AppUnderTest::waitUntil(managing)) << "openbox does not manage the display";
}

void RealAppTest::launch(const QProcessEnvironment &extra)
{
    auto environment = AppUnderTest::environmentIn(home.path());
    // Inserted last, so a variable in extra replaces the one of the same name from
    // environmentIn().
    environment.insert(extra);
    // ORVINTA_APP_UNDER_TEST runs another build of the program (an older one, to see what a change changed).
    const QString program = qEnvironmentVariable("ORVINTA_APP_UNDER_TEST", QStringLiteral(ORVINTA_TEST_APP));
    // On a relaunch the assignment destroys the former AppUnderTest, whose destructor quits a
    // program still running, before start() brings up the new one.
    app = std::make_unique<AppUnderTest>(program, environment);
    ASSERT_TRUE(app->start()) << app->errorOutput().toStdString();
    ASSERT_TRUE(AppUnderTest::waitUntil([&] { return app->isShown(QStringLiteral("primaryButton")); }))
        << app->errorOutput().toStdString();
}

void RealAppTest::kill()
{
    ::kill(pid_t(app->process().processId()), SIGKILL);
    // Waiting lets QProcess notice the end, so TearDown() sees NotRunning and does not call
    // quit().
    app->process().waitForFinished(10000);
}

QString RealAppTest::text(const QString &object)
{
    return app->read(object, QStringLiteral("text")).toString();
}

bool RealAppTest::isEnabled(const QString &object)
{
    return app->find(object).value(QStringLiteral("enabled")).toBool();
}

int RealAppTest::transcriptLines()
{
    return app->read(QStringLiteral("transcriptView"), QStringLiteral("count")).toInt();
}

QStringList RealAppTest::finalLines()
{
    QStringList texts;
    // The count is taken once, so lines added during the loop are left out. With three rows of
    // which the second is not final, the result holds the first and the third.
    const int count = transcriptLines();
    for (int row = 0; row < count; ++row) {
        const QString name = QStringLiteral("transcriptRow.%1").arg(row);
        if (app->read(name, QStringLiteral("isFinal")).toBool())
            texts << app->read(name, QStringLiteral("original")).toString();
    }
    return texts;
}

void RealAppTest::choose(const QString &menu, const QString &entry)
{
    ASSERT_TRUE(app->choose(menu, entry)) << menu.toStdString() << " → " << entry.toStdString();
}

bool RealAppTest::waitForPrimary(const QString &title)
{
    return AppUnderTest::waitUntil(
        [&] { return text(QStringLiteral("primaryButton")) == title && isEnabled(QStringLiteral("primaryButton")); },
        patience);
}

QString RealAppTest::clipboard()
{
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
    // waitForFinished() also fails when xclip cannot start, so that too gives an empty text.
    if (!xclip.waitForFinished(10000) || xclip.exitStatus() != QProcess::NormalExit || xclip.exitCode() != 0)
        return {};
    return QString::fromUtf8(xclip.readAllStandardOutput());
}

QStringList RealAppTest::logLines() const
{
    QFile file(logPath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // The newline that ends the last line adds no empty entry: "a\nb\n" gives two lines.
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

QString RealAppTest::dataPath(const QString &relative) const
{
    return home.filePath(QStringLiteral("data/") + relative);
}

} // namespace testing_support
