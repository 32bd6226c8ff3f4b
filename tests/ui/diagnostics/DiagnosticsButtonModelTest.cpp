// The copy button: the report on the clipboard, "Copied" for two seconds counted from the copy, two presses.
#include "ui/diagnostics/DiagnosticsButtonModel.h"
#include "ui/style/Icons.h"

#include "ReportButtonTest.h"
#include "support/QtPrinters.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;
using testing_support::drainEvents;

namespace {

class DiagnosticsButtonModelTest : public ReportButtonTest<DiagnosticsButtonModel> {
protected:
    // Takes the button as an argument because some tests press one of their own. Draining the
    // events carries the copy as far as it can go: to the clipboard, or to a closed gate.
    void press(DiagnosticsButtonModel &button)
    {
        button.copyLog();
        drainEvents();
    }
};

TEST_F(DiagnosticsButtonModelTest, CopiesTheReportAndReadsCopiedForTwoSeconds)
{
    EXPECT_EQ(model.title(), "Copy Diagnostic Log");
    EXPECT_EQ(model.symbol(), "doc.on.doc");

    press(model);
    EXPECT_EQ(desktop.copied, QStringList{"report 1"});
    EXPECT_TRUE(model.copied());
    EXPECT_EQ(model.title(), "Copied");
    EXPECT_EQ(model.symbol(), "checkmark");

    // 1999 ms and then 1 ms more pin the end of the label to exactly two seconds.
    clock.advance(1999ms);
    EXPECT_TRUE(model.copied());
    clock.advance(1ms);
    EXPECT_FALSE(model.copied());
    EXPECT_EQ(model.title(), "Copy Diagnostic Log");
    EXPECT_EQ(model.symbol(), "doc.on.doc");
}

TEST_F(DiagnosticsButtonModelTest, SecondPressCopiesAFreshReportAndTheFirstTimerTurnsTheLabelBack)
{
    QSignalSpy changes(&model, &DiagnosticsButtonModel::copiedChanged);
    press(model);
    clock.advance(1500ms);
    press(model);
    EXPECT_EQ(desktop.copied, (QStringList{"report 1", "report 2"}));
    EXPECT_TRUE(model.copied());

    // Now 2000 ms after the first copy but only 500 ms after the second, so a timer restarted by
    // the second press would still show "Copied".
    clock.advance(500ms);
    EXPECT_FALSE(model.copied()) << "two seconds after the first copy";
    // Passes 3500 ms, where a timer of the second copy would have ended, so a late extra change
    // would be counted below.
    clock.advance(2s);
    EXPECT_FALSE(model.copied());
    EXPECT_EQ(changes.count(), 2) << "on, then off once";
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST_F(DiagnosticsButtonModelTest, TheTwoSecondsCountFromTheCopyNotFromThePress)
{
    // The closed gate holds make() after it has taken its number, so the press is under way with
    // nothing to copy yet.
    reports.makeGate.emplace();
    press(model);
    clock.advance(5s);
    EXPECT_TRUE(desktop.copied.isEmpty()) << "the report is still being gathered";
    EXPECT_FALSE(model.copied());

    reports.makeGate->send();
    drainEvents();
    EXPECT_EQ(desktop.copied, QStringList{"report 1"});
    EXPECT_TRUE(model.copied());
    // Counted from the opened gate: 1900 + 100 ms end the label, although the press was seven
    // seconds ago.
    clock.advance(1900ms);
    EXPECT_TRUE(model.copied());
    clock.advance(100ms);
    EXPECT_FALSE(model.copied());
}

TEST_F(DiagnosticsButtonModelTest, EachButtonKeepsItsOwnState)
{
    // Shares the fixture's reports with its model, so only the label state can differ between the
    // two.
    DiagnosticsButtonModel banner;
    banner.setReports(&reports);
    press(banner);
    EXPECT_TRUE(banner.copied());
    EXPECT_FALSE(model.copied());
}

TEST_F(DiagnosticsButtonModelTest, ACopyStartedBeforeTheButtonWentStillReachesTheClipboard)
{
    auto gone = std::make_unique<DiagnosticsButtonModel>();
    gone->setReports(&reports);
    reports.makeGate.emplace();
    press(*gone);
    // The button goes while its copy waits at the gate; what runs after the gate opens has to
    // manage without it.
    gone.reset();
    reports.makeGate->send();
    drainEvents();
    EXPECT_EQ(desktop.copied, QStringList{"report 1"});
    EXPECT_EQ(clock.pendingTimers(), 0u);

    // Gone while it reads "Copied": its timer goes with it.
    gone = std::make_unique<DiagnosticsButtonModel>();
    gone->setReports(&reports);
    // Without a gate make() runs straight through, so this press reaches "Copied" and leaves one
    // timer pending.
    reports.makeGate.reset();
    press(*gone);
    EXPECT_EQ(clock.pendingTimers(), 1u);
    gone.reset();
    // The label's wait is ended from the event loop, so the timer count is read only after
    // draining.
    drainEvents();
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST_F(DiagnosticsButtonModelTest, WithoutReportsAPressDoesNothing)
{
    // SetUp wires only the fixture's model; this one never gets setReports.
    DiagnosticsButtonModel unwired;
    press(unwired);
    EXPECT_FALSE(unwired.copied());
    EXPECT_TRUE(desktop.copied.isEmpty());
}

TEST_F(DiagnosticsButtonModelTest, SymbolsAreInTheIconTable)
{
    // Looked up before and after a press, which covers both symbols the button shows.
    EXPECT_FALSE(ui::Icons::ligature(model.symbol()).isEmpty());
    press(model);
    EXPECT_FALSE(ui::Icons::ligature(model.symbol()).isEmpty());
}

} // namespace
