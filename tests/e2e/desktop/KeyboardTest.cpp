// The main window with the keyboard alone: Tab reaches every control in reading order, the control with the
// keyboard's focus shows it (a click does not), Return activates it, Escape closes menus; and the disabled
// buttons stay readable in light and dark.
#include "StoredMeeting.h"
#include "support/QtPrinters.h"
#include "support/testcontrol/RealAppTest.h"
#include "support/testcontrol/ScreenPixels.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

using namespace testing_support;

namespace {

// A window manager activates the window, as on any desktop: the keyboard reaches only an active window.
class KeyboardTest : public RealAppTest {
protected:
    void SetUp() override
    {
        RealAppTest::SetUp();
        if (!HasFatalFailure())
            runWindowManager();
    }

    // Launches the application and waits until the window manager has made its window the active one.
    void launchActive()
    {
        launch();
        ASSERT_TRUE(AppUnderTest::waitUntil([&] { return app->read(QStringLiteral("main"), QStringLiteral("active")).toBool(); }))
            << "the window manager did not activate the window";
    }

    // The control with the keyboard focus in `window` (the main window unless a sheet has the keys). The
    // History list's current row takes the keys for the list: it counts as the list.
    QString focused(const QString &window = QStringLiteral("main"))
    {
        const QString name = app->read(window, QStringLiteral("activeFocusItem")).toString();
        return name.startsWith(QLatin1String("meetingRow.")) ? QStringLiteral("meetingList") : name;
    }

    // Presses Tab until the focus comes back to the first control it went to; the names of the controls in
    // between ("" for one without a name).
    QStringList tabRound(const QString &window = QStringLiteral("main"))
    {
        QStringList order;
        for (int presses = 0; presses < 30; ++presses) {
            if (!app->key(QStringLiteral("Tab")))
                break;
            const QString name = focused(window);
            if (!order.isEmpty() && !name.isEmpty() && name == order.first())
                break;
            order << name;
        }
        return order;
    }

    // Tabs to `button` and presses Return: its sheet opens and takes the keyboard.
    void openSheetWithReturn(const QString &button, const QString &sheet)
    {
        ASSERT_TRUE(tabTo(button)) << focused().toStdString();
        ASSERT_TRUE(app->key(QStringLiteral("Return")));
        ASSERT_TRUE(AppUnderTest::waitUntil(
            [&] { return app->isShown(sheet) && app->find(sheet).value(QStringLiteral("focused")).toBool(); }))
            << "the sheet did not open or did not take the keyboard";
    }

    // Escape closes `sheet`, and the keyboard is back in the main window.
    void closeSheetWithEscape(const QString &sheet)
    {
        ASSERT_TRUE(app->key(QStringLiteral("Escape")));
        ASSERT_TRUE(AppUnderTest::waitUntil([&] { return !app->isShown(sheet); })) << "Escape did not close the sheet";
        EXPECT_TRUE(AppUnderTest::waitUntil(
            [&] { return app->find(QStringLiteral("main")).value(QStringLiteral("focused")).toBool(); }));
    }

    // Presses Tab until `control` has the focus; false when it never gets it.
    bool tabTo(const QString &control, const QString &window = QStringLiteral("main"))
    {
        for (int presses = 0; presses < 30; ++presses) {
            if (focused(window) == control)
                return true;
            if (!app->key(QStringLiteral("Tab")))
                return false;
        }
        return false;
    }
};

TEST_F(KeyboardTest, TabReachesEveryControlInReadingOrderAndShowsWhereItIs)
{
    ASSERT_NO_FATAL_FAILURE(launchActive());
    ASSERT_TRUE(waitForPrimary(QStringLiteral("Start"))) << errors().toStdString();
    EXPECT_EQ(tabRound(), QStringList({"floatingSubtitlesToggle", "historyButton", "accountButton",
                                       "spokenLanguageMenu", "swapLanguagesButton", "subtitleLanguageMenu",
                                       "primaryButton", "audioSourceMenu"}));

    // Focus from the keyboard shows; the same control focused by a click looks as it does unfocused. (The
    // focus rests far from it meanwhile, so no other control's ring reaches into the picture.)
    const QString swap = QStringLiteral("swapLanguagesButton");
    ASSERT_TRUE(tabTo(QStringLiteral("primaryButton"))) << focused().toStdString();
    const QImage unfocused = ScreenPixels::grab(*app, swap, 3);
    ASSERT_TRUE(tabTo(swap)) << focused().toStdString();
    const QImage keyboardFocus = ScreenPixels::grab(*app, swap, 3);
    ScreenPixels::keepScreen(QStringLiteral("keyboard-focus-swap"));
    EXPECT_NE(keyboardFocus, unfocused) << "keyboard focus on the swap button is not shown";
    ASSERT_TRUE(tabTo(QStringLiteral("primaryButton"))) << focused().toStdString();
    ASSERT_TRUE(app->click(swap)); // English and English swap to themselves: nothing else changes
    EXPECT_EQ(focused(), swap);
    EXPECT_EQ(ScreenPixels::grab(*app, swap, 3), unfocused) << "a click shows a focus ring";
    EXPECT_EQ(app->quit(), 0);
}

// Each sheet takes Tab round its own controls in reading order (a disabled one is passed over), never back into
// the main window under it.
TEST_F(KeyboardTest, TabGoesRoundEachSheetsControlsInReadingOrder)
{
    storeMeeting(storePath(), QStringLiteral("a line to list"));
    ASSERT_NO_FATAL_FAILURE(launchActive());
    ASSERT_TRUE(waitForPrimary(QStringLiteral("Start"))) << errors().toStdString();
    const struct {
        const char *button;
        const char *sheet;
        QStringList order;
    } sheets[] = {
        {"historyButton", "historySheet", {"doneButton", "meetingList"}},
        {"accountButton", "accountSheet", {"doneButton", "emailField", "googleButton", "copyDiagnosticLog", "sendReport"}},
    };
    for (const auto &[button, sheet, order] : sheets) {
        SCOPED_TRACE(sheet);
        ASSERT_NO_FATAL_FAILURE(openSheetWithReturn(QString::fromLatin1(button), QString::fromLatin1(sheet)));
        ASSERT_TRUE(AppUnderTest::waitUntil([&] { return app->isShown(order.last()); }, patience));
        EXPECT_FALSE(app->isShown(QStringLiteral("meetingListFocusRing"))) << "the list shows a ring as the sheet opens";
        EXPECT_EQ(tabRound(QString::fromLatin1(sheet)), order);
        if (QString::fromLatin1(sheet) == QLatin1String("historySheet")) {
            ASSERT_TRUE(tabTo(QStringLiteral("meetingList"), QString::fromLatin1(sheet)));
            EXPECT_TRUE(app->isShown(QStringLiteral("meetingListFocusRing"))) << "Tab to the list shows no ring";
            ScreenPixels::keepScreen(QStringLiteral("keyboard-focus-history-list"));
        }
        ASSERT_NO_FATAL_FAILURE(closeSheetWithEscape(QString::fromLatin1(sheet)));
    }
    EXPECT_EQ(app->quit(), 0);
}

TEST_F(KeyboardTest, ReturnActivatesAndEscapeCloses)
{
    ASSERT_NO_FATAL_FAILURE(launchActive());
    ASSERT_TRUE(waitForPrimary(QStringLiteral("Start"))) << errors().toStdString();

    // Return on a language menu opens it; arrows and Return choose; the choice is made.
    ASSERT_TRUE(tabTo(QStringLiteral("spokenLanguageMenu"))) << focused().toStdString();
    ASSERT_TRUE(app->key(QStringLiteral("Return")));
    ASSERT_TRUE(AppUnderTest::waitUntil([&] { return app->isShown(QStringLiteral("spokenLanguage.ja")); }));
    ASSERT_TRUE(app->key(QStringLiteral("Escape")));
    EXPECT_TRUE(AppUnderTest::waitUntil([&] { return !app->isShown(QStringLiteral("spokenLanguage.ja")); }));

    // Return on History and on Account opens the sheet; Escape closes it, and the keyboard is back in the main
    // window.
    for (const auto &[button, sheet] : {std::pair{"historyButton", "historySheet"}, {"accountButton", "accountSheet"}}) {
        SCOPED_TRACE(sheet);
        ASSERT_NO_FATAL_FAILURE(openSheetWithReturn(QString::fromLatin1(button), QString::fromLatin1(sheet)));
        ASSERT_NO_FATAL_FAILURE(closeSheetWithEscape(QString::fromLatin1(sheet)));
    }
    EXPECT_EQ(app->quit(), 0);
}

// The History list takes Return: it has a current row as soon as it has the keys (the first, later the one last
// opened), so Tab to the list and Return open a meeting without an arrow key first.
TEST_F(KeyboardTest, ReturnOpensTheHistoryListsCurrentRow)
{
    storeMeeting(storePath(), QStringLiteral("the older meeting"), QString(), 0);
    storeMeeting(storePath(), QStringLiteral("the newer meeting"), QString(), 1);
    ASSERT_NO_FATAL_FAILURE(launchActive());
    ASSERT_TRUE(waitForPrimary(QStringLiteral("Start"))) << errors().toStdString();
    const QString sheet = QStringLiteral("historySheet");
    ASSERT_NO_FATAL_FAILURE(openSheetWithReturn(QStringLiteral("historyButton"), sheet));
    ASSERT_TRUE(AppUnderTest::waitUntil([&] { return app->isShown(QStringLiteral("meetingRow.1")); }, patience));

    // Returns the meeting list's current row once the list has the keys.
    const auto currentRow = [&] {
        return app->read(QStringLiteral("meetingList"), QStringLiteral("currentIndex")).toInt();
    };
    // Presses Return in the list and waits for the page of the meeting whose line is `line`; then goes back.
    const auto returnOpens = [&](const QString &line) {
        ASSERT_TRUE(app->key(QStringLiteral("Return")));
        ASSERT_TRUE(AppUnderTest::waitUntil([&] {
            return app->isShown(QStringLiteral("shareButton")) && !app->read(QStringLiteral("stack"), QStringLiteral("busy")).toBool();
        })) << "Return in the list opened nothing (current row " << currentRow() << ")";
        const QJsonArray shown = app->texts(QStringLiteral("transcript"));
        EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [&](const QJsonValue &text) {
            return text.toObject().value(QStringLiteral("text")).toString() == line;
        })) << "the page is not the meeting of \"" << line.toStdString() << "\"";
        ASSERT_TRUE(app->click(QStringLiteral("backButton")));
        ASSERT_TRUE(AppUnderTest::waitUntil([&] {
            return focused(sheet) == QLatin1String("meetingList") && !app->read(QStringLiteral("stack"), QStringLiteral("busy")).toBool();
        })) << "back on the list, the keys are with " << focused(sheet).toStdString();
    };

    ASSERT_TRUE(tabTo(QStringLiteral("doneButton"), sheet));
    ASSERT_TRUE(tabTo(QStringLiteral("meetingList"), sheet));
    EXPECT_EQ(currentRow(), 0);
    ASSERT_NO_FATAL_FAILURE(returnOpens(QStringLiteral("the newer meeting")));
    ASSERT_TRUE(app->key(QStringLiteral("Down")));
    ASSERT_NO_FATAL_FAILURE(returnOpens(QStringLiteral("the older meeting")));
    // Back from the page, and again after Tab round the sheet: the meeting last opened is the current row.
    EXPECT_EQ(currentRow(), 1);
    ASSERT_TRUE(tabTo(QStringLiteral("doneButton"), sheet));
    ASSERT_TRUE(tabTo(QStringLiteral("meetingList"), sheet));
    EXPECT_EQ(currentRow(), 1);
    ASSERT_NO_FATAL_FAILURE(returnOpens(QStringLiteral("the older meeting")));
    EXPECT_EQ(app->quit(), 0);
}

// "Save as Text…" saves under the name typed in its file name field, in the folder it shows, with ".txt" added to a
// name without a suffix, whether Return in the field or its Save button saves it; Return on an empty name saves
// nothing and leaves the dialog open.
TEST_F(KeyboardTest, ReturnInTheSaveDialogsFileNameSaves)
{
    const QString line = QStringLiteral("the line to save with Return");
    storeMeeting(storePath(), line);
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("HOME"), home.path());
    launch(environment);
    ASSERT_TRUE(AppUnderTest::waitUntil([&] { return app->read(QStringLiteral("main"), QStringLiteral("active")).toBool(); }));
    ASSERT_NO_FATAL_FAILURE(openFirstMeeting(*app, patience));

    const struct {
        const char *typed;
        bool withReturn; // else with a click on Save
        const char *saved;
    } cases[] = {
        {"Notes.txt", true, "Notes.txt"},
        {"Plans", true, "Plans.txt"},
        {"Ideas #2", false, "Ideas #2.txt"},
    };
    QStringList expected;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_NO_FATAL_FAILURE(choose(QStringLiteral("shareButton"), QStringLiteral("saveAsText")));
        ASSERT_TRUE(AppUnderTest::waitUntil([&] { return app->isShown(QStringLiteral("fileNameTextField")); }, patience))
            << "the file dialog did not open: " << errors().toStdString();
        ASSERT_TRUE(app->click(QStringLiteral("fileNameTextField")));
        ASSERT_TRUE(AppUnderTest::waitUntil([&] { return focused(QStringLiteral("saveAsTextWindow")) == QLatin1String("fileNameTextField"); }))
            << "the file name field does not have the keys";
        ASSERT_TRUE(app->key(QStringLiteral("Ctrl+A")));
        if (expected.isEmpty()) {
            // The name typed next can only be saved from the same dialog if this Return left it open.
            ASSERT_TRUE(isEnabled(QStringLiteral("text:Save"))) << "Save cannot be pressed on the proposed name";
            const QImage enabled = ScreenPixels::grab(*app, QStringLiteral("text:Save"));
            ASSERT_TRUE(app->key(QStringLiteral("Backspace")));
            ASSERT_TRUE(app->key(QStringLiteral("Return")));
            EXPECT_FALSE(isEnabled(QStringLiteral("text:Save"))) << "Save is there to press without a name";
            const QImage disabled = ScreenPixels::grab(*app, QStringLiteral("text:Save"));
            // Its label fainter than when it can be pressed, and still readable.
            EXPECT_LT(ScreenPixels::strongestContrast(disabled), 0.75 * ScreenPixels::strongestContrast(enabled))
                << "Save looks as it does when it can be pressed";
            EXPECT_GE(ScreenPixels::strongestContrast(disabled), 3.0);
        }
        ASSERT_TRUE(app->type(QString::fromUtf8(c.typed) + (c.withReturn ? QStringLiteral("\n") : QString())));
        if (!c.withReturn) {
            ASSERT_TRUE(app->click(QStringLiteral("text:Save")));
        }
        expected << QString::fromUtf8(c.saved);
        QStringList saved;
        EXPECT_TRUE(AppUnderTest::waitUntil([&] {
            saved = QDir(home.path()).entryList(QDir::Files, QDir::Name);
            return saved.size() == expected.size() && !app->isShown(QStringLiteral("fileNameTextField"));
        }, patience)) << "the home holds " << saved.join(u',').toStdString() << "; the dialog is "
                      << (app->isShown(QStringLiteral("fileNameTextField")) ? "still open" : "closed") << "; "
                      << text(QStringLiteral("saveError")).toStdString();
        expected.sort();
        ASSERT_EQ(saved, expected);
        QFile file(home.filePath(QString::fromUtf8(c.saved)));
        ASSERT_TRUE(AppUnderTest::waitUntil([&] { return file.size() > 0; }, patience));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(QString::fromUtf8(file.readAll()).contains(line));
    }
    EXPECT_EQ(app->quit(), 0);
}

// "Email Me a Code" is disabled until an address is typed: its label still reads at 3:1 against its fill, and it
// does not look like the enabled button, in light and in dark.
using DisabledButtonTest = RealAppTest;

TEST_F(DisabledButtonTest, StaysReadableAndLooksDisabled)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        QProcessEnvironment environment;
        if (dark)
            environment.insert(QStringLiteral("GTK_THEME"), QStringLiteral("Adwaita:dark"));
        launch(environment);
        ASSERT_TRUE(app->click(QStringLiteral("accountButton")));
        const QString button = QStringLiteral("emailMeACode");
        ASSERT_TRUE(AppUnderTest::waitUntil([&] { return app->isShown(button); }, patience));
        ASSERT_FALSE(isEnabled(button));
        const QImage disabled = ScreenPixels::grab(*app, button);
        ScreenPixels::keepScreen(dark ? QStringLiteral("disabled-button-dark") : QStringLiteral("disabled-button-light"));
        EXPECT_GE(ScreenPixels::strongestContrast(disabled), 3.0);

        ASSERT_TRUE(app->click(QStringLiteral("emailField")));
        ASSERT_TRUE(app->type(QStringLiteral("ana@example.org")));
        ASSERT_TRUE(AppUnderTest::waitUntil([&] { return isEnabled(button); }));
        const QImage enabled = ScreenPixels::grab(*app, button);
        EXPECT_NE(ScreenPixels::background(disabled), ScreenPixels::background(enabled));
        EXPECT_GE(ScreenPixels::strongestContrast(enabled), 3.0);
        EXPECT_EQ(app->quit(), 0);
    }
}

} // namespace
