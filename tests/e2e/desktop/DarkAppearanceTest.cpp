// The application in a light and in a dark desktop, set each way a Linux desktop sets it: a Qt platform theme's
// colour scheme (qt6ct), the GTK theme (GTK_THEME, or GTK's settings.ini). Every menu, the menu bar and the
// History sheet must follow, and every entry's text must stand out from its background.
#include "StoredMeeting.h"

#include "support/testcontrol/RealAppTest.h"
#include "support/testcontrol/ScreenPixels.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>

using namespace testing_support;

namespace {

// A way the desktop says light or dark: files written into the home's configuration folder and variables set
// for the application.
struct DesktopWay {
    const char *name;
    bool dark;
    QList<std::pair<QString, QByteArray>> files; // relative to the configuration folder
    QList<std::pair<QString, QString>> variables;
};

void PrintTo(const DesktopWay &way, std::ostream *out)
{
    *out << way.name;
}

class DarkAppearanceTest : public RealAppTest, public ::testing::WithParamInterface<DesktopWay> {
protected:

    void launchIn(const DesktopWay &way)
    {
        for (const auto &[path, contents] : way.files) {
            const QString full = home.filePath(QStringLiteral("config/") + path);
            ASSERT_TRUE(QDir().mkpath(QFileInfo(full).path()));
            QFile file(full);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(contents);
        }
        QProcessEnvironment environment;
        for (const auto &[name, value] : way.variables)
            environment.insert(name, value);
        launch(environment);
    }

    // The object's background is dark or light as the desktop asks, and what is drawn on it reads at 4.5:1.
    void expectReadable(const QString &object)
    {
        const QImage image = ScreenPixels::grab(*app, object);
        ASSERT_FALSE(image.isNull()) << object.toStdString() << " is not shown";
        const QColor background = ScreenPixels::background(image);
        EXPECT_EQ(background.lightnessF() < 0.5, GetParam().dark)
            << object.toStdString() << " has the background " << background.name().toStdString();
        EXPECT_GE(ScreenPixels::strongestContrast(image), 4.5)
            << object.toStdString() << ": its text does not stand out from " << background.name().toStdString();
    }

    // Every text of the window that shows `object` reads against what is behind it: 4.5:1, and 3:1 for a symbol
    // or a disabled control. Waits a while for a surface still sliding or fading in; then names each text that
    // falls short.
    void expectEveryTextReadable(const QString &object, const QString &surface)
    {
        SCOPED_TRACE(surface.toStdString());
        QJsonObject measured;
        const bool readable = AppUnderTest::waitUntil([&] {
            measured = app->request({{QStringLiteral("command"), QStringLiteral("contrast")},
                                     {QStringLiteral("object"), object}});
            return measured.value(QStringLiteral("ok")).toBool()
                && measured.value(QStringLiteral("shortfalls")).toArray().isEmpty();
        }, std::chrono::seconds(5));
        ScreenPixels::keepScreen(QStringLiteral("%1-contrast-%2").arg(QString::fromLatin1(GetParam().name), surface));
        ASSERT_TRUE(measured.value(QStringLiteral("ok")).toBool()) << measured.value(QStringLiteral("error")).toString().toStdString();
        EXPECT_GT(measured.value(QStringLiteral("measured")).toInt(), 0);
        QStringList shortfalls;
        for (const QJsonValue &shortfall : measured.value(QStringLiteral("shortfalls")).toArray())
            shortfalls << shortfall.toString();
        EXPECT_TRUE(readable) << "too little contrast:\n  " << shortfalls.join(QStringLiteral("\n  ")).toStdString();
    }

    // Opens a menu by its button, checks each entry, and closes it with Escape.
    void expectReadableMenu(const QString &button, const QStringList &entries)
    {
        SCOPED_TRACE(button.toStdString());
        ASSERT_TRUE(app->click(button));
        ASSERT_TRUE(AppUnderTest::waitUntil([&] { return app->isShown(entries.first()); }))
            << "the menu did not open";
        ScreenPixels::keepScreen(QStringLiteral("%1-%2").arg(QString::fromLatin1(GetParam().name), button));
        for (const QString &entry : entries)
            expectReadable(entry);
        ASSERT_TRUE(app->key(QStringLiteral("Escape")));
        EXPECT_TRUE(AppUnderTest::waitUntil([&] { return !app->isShown(entries.first()); }))
            << "Escape did not close the menu";
    }
};

TEST_P(DarkAppearanceTest, MenusTheMenuBarAndTheHistoryFollowTheDesktop)
{
    storeMeeting(storePath(), QStringLiteral("a line to share"));
    ASSERT_NO_FATAL_FAILURE(launchIn(GetParam()));

    expectReadable(QStringLiteral("helpMenuTitle"));
    expectReadableMenu(QStringLiteral("spokenLanguageMenu"),
                       {QStringLiteral("spokenLanguage.ja"), QStringLiteral("spokenLanguage.en"),
                        QStringLiteral("spokenLanguage.zh")});
    expectReadableMenu(QStringLiteral("subtitleLanguageMenu"),
                       {QStringLiteral("subtitleLanguage.ja"), QStringLiteral("subtitleLanguage.en"),
                        QStringLiteral("subtitleLanguage.zh")});
    expectReadableMenu(QStringLiteral("audioSourceMenu"),
                       {QStringLiteral("audioSource.system"), QStringLiteral("audioSource.microphone"),
                        QStringLiteral("audioSource.both")});
    expectReadableMenu(QStringLiteral("helpMenuTitle"),
                       {QStringLiteral("copyDiagnosticLogCommand"), QStringLiteral("showLogFileCommand")});

    // The History sheet, and its meeting's Share menu.
    ASSERT_NO_FATAL_FAILURE(openFirstMeeting(*app, patience, [&] { expectReadable(QStringLiteral("meetingRow.0")); }));
    expectReadableMenu(QStringLiteral("shareButton"), {QStringLiteral("copyTranscript"), QStringLiteral("saveAsText")});
    EXPECT_EQ(app->quit(), 0);
}

// Every surface a user meets in a first session, each text measured against what is drawn behind it: the ready
// screen and its menu, the setup card with a language this device cannot recognise, a running meeting (Stop, the
// audio source that cannot change meanwhile), the History list, a meeting's page and its Share menu, and the
// Account sheet with its empty e-mail field.
TEST_P(DarkAppearanceTest, EveryTextStandsOutOnEverySurface)
{
    storeMeeting(storePath(), QStringLiteral("a line in English"), QStringLiteral("a line in English"));
    ASSERT_NO_FATAL_FAILURE(launchIn(GetParam()));
    ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("spokenLanguageMenu"), QStringLiteral("spokenLanguage.en")));
    ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("subtitleLanguageMenu"), QStringLiteral("subtitleLanguage.en")));
    ASSERT_TRUE(waitForPrimary(QStringLiteral("Start"))) << errors().toStdString();
    expectEveryTextReadable(QStringLiteral("primaryButton"), QStringLiteral("ready"));
    ASSERT_TRUE(app->click(QStringLiteral("subtitleLanguageMenu")));
    ASSERT_TRUE(AppUnderTest::waitUntil([&] { return app->isShown(QStringLiteral("subtitleLanguage.en")); }));
    expectEveryTextReadable(QStringLiteral("subtitleLanguage.en"), QStringLiteral("language-menu"));
    ASSERT_TRUE(app->key(QStringLiteral("Escape")));
    ASSERT_TRUE(AppUnderTest::waitUntil([&] { return !app->isShown(QStringLiteral("subtitleLanguage.en")); }));

    // Japanese speech: this device has no recognizer for it.
    ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("spokenLanguageMenu"), QStringLiteral("spokenLanguage.ja")));
    ASSERT_TRUE(AppUnderTest::waitUntil([&] {
        return text(QStringLiteral("readinessDetail.0")) == QLatin1String("Not available on this device");
    }, patience)) << text(QStringLiteral("readinessDetail.0")).toStdString();
    expectEveryTextReadable(QStringLiteral("readinessDetail.0"), QStringLiteral("setup-card"));
    ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("spokenLanguageMenu"), QStringLiteral("spokenLanguage.en")));
    ASSERT_TRUE(waitForPrimary(QStringLiteral("Start"))) << errors().toStdString();

    ASSERT_TRUE(app->click(QStringLiteral("primaryButton")));
    ASSERT_TRUE(waitForPrimary(QStringLiteral("Stop"))) << errors().toStdString();
    ASSERT_FALSE(isEnabled(QStringLiteral("audioSourceMenu")));
    expectEveryTextReadable(QStringLiteral("primaryButton"), QStringLiteral("running"));
    ASSERT_TRUE(app->click(QStringLiteral("primaryButton")));
    ASSERT_TRUE(waitForPrimary(QStringLiteral("Start"))) << errors().toStdString();

    ASSERT_NO_FATAL_FAILURE(openFirstMeeting(*app, patience, [&] {
        expectEveryTextReadable(QStringLiteral("meetingRow.0"), QStringLiteral("history"));
    }));
    expectEveryTextReadable(QStringLiteral("shareButton"), QStringLiteral("meeting-page"));
    ASSERT_TRUE(app->click(QStringLiteral("shareButton")));
    ASSERT_TRUE(AppUnderTest::waitUntil([&] { return app->isShown(QStringLiteral("saveAsText")); }));
    expectEveryTextReadable(QStringLiteral("saveAsText"), QStringLiteral("share-menu"));
    ASSERT_TRUE(app->key(QStringLiteral("Escape")));
    ASSERT_TRUE(AppUnderTest::waitUntil([&] { return !app->isShown(QStringLiteral("saveAsText")); }));
    ASSERT_TRUE(app->click(QStringLiteral("backButton")));
    // The sheet takes clicks again once the list has slid back in.
    ASSERT_TRUE(AppUnderTest::waitUntil([&] {
        return app->isShown(QStringLiteral("doneButton")) && !app->read(QStringLiteral("stack"), QStringLiteral("busy")).toBool();
    }));
    ASSERT_TRUE(app->click(QStringLiteral("doneButton")));
    ASSERT_TRUE(AppUnderTest::waitUntil([&] { return !app->isShown(QStringLiteral("historySheet")); }));

    ASSERT_TRUE(app->click(QStringLiteral("accountButton")));
    ASSERT_TRUE(AppUnderTest::waitUntil([&] { return app->isShown(QStringLiteral("emailField")); }, patience));
    expectEveryTextReadable(QStringLiteral("emailField"), QStringLiteral("account"));
    EXPECT_EQ(app->quit(), 0);
}

// The dialogs: "Log File" (no file manager can show the log: nothing on PATH opens a folder), which Escape
// closes, and Qt's own "Save as Text…" dialog, whose window closes with it.
TEST_P(DarkAppearanceTest, TheDialogsFollowTheDesktop)
{
    storeMeeting(storePath(), QStringLiteral("a line to save"));
    // The save dialog opens on the home, which holds one file to list.
    QFile listed(home.filePath(QStringLiteral("Shopping list.txt")));
    ASSERT_TRUE(listed.open(QIODevice::WriteOnly));
    listed.close();
    QTemporaryDir emptyPath;
    DesktopWay way = GetParam();
    way.variables.append({QStringLiteral("PATH"), emptyPath.path()});
    way.variables.append({QStringLiteral("HOME"), home.path()});
    ASSERT_NO_FATAL_FAILURE(launchIn(way));

    ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("helpMenuTitle"), QStringLiteral("showLogFileCommand")));
    ASSERT_TRUE(AppUnderTest::waitUntil([&] { return app->isShown(QStringLiteral("logFileMessage")); }, patience))
        << errors().toStdString();
    ScreenPixels::keepScreen(QStringLiteral("%1-logFileDialog").arg(QString::fromLatin1(way.name)));
    expectReadable(QStringLiteral("logFileMessage"));
    ASSERT_TRUE(app->key(QStringLiteral("Escape")));
    EXPECT_TRUE(AppUnderTest::waitUntil([&] { return !app->isShown(QStringLiteral("logFileMessage")); }))
        << "Escape did not close the log file's message";

    ASSERT_NO_FATAL_FAILURE(openFirstMeeting(*app, patience));
    ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("shareButton"), QStringLiteral("saveAsText")));
    ASSERT_TRUE(AppUnderTest::waitUntil([&] { return app->isShown(QStringLiteral("fileDialogDelegate0")); }, patience))
        << errors().toStdString();
    ScreenPixels::keepScreen(QStringLiteral("%1-saveAsTextDialog").arg(QString::fromLatin1(way.name)));
    expectReadable(QStringLiteral("fileDialogDelegate0"));
    expectReadable(QStringLiteral("fileNameTextField"));
    // The folder bar at its top: the home's name on it.
    expectReadable(QStringLiteral("text:") + QDir(home.path()).dirName());
    ASSERT_TRUE(app->click(QStringLiteral("text:Cancel")));
    EXPECT_TRUE(AppUnderTest::waitUntil([&] { return !app->isShown(QStringLiteral("saveAsTextWindow")); }))
        << "Cancel did not close the save dialog and its window";
    EXPECT_EQ(app->quit(), 0);
}

const QByteArray qt6ctDarker = "[Appearance]\ncolor_scheme_path=/usr/share/qt6ct/colors/darker.conf\n"
                               "custom_palette=true\n";

INSTANTIATE_TEST_SUITE_P(
    Desktops, DarkAppearanceTest,
    ::testing::Values(
        DesktopWay{"Light", false, {}, {}},
        DesktopWay{"Qt6ctDarkerScheme", true, {{QStringLiteral("qt6ct/qt6ct.conf"), qt6ctDarker}},
                   {{QStringLiteral("QT_QPA_PLATFORMTHEME"), QStringLiteral("qt6ct")}}},
        DesktopWay{"GtkThemeVariable", true, {}, {{QStringLiteral("GTK_THEME"), QStringLiteral("Adwaita:dark")}}},
        DesktopWay{"GtkSettingsPreferDark", true,
                   {{QStringLiteral("gtk-3.0/settings.ini"), "[Settings]\ngtk-application-prefer-dark-theme=1\n"}},
                   {}}),
    [](const ::testing::TestParamInfo<DesktopWay> &info) { return std::string(info.param.name); });

} // namespace
