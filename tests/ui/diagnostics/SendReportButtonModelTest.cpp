// The send button: its phases with their labels and enabled state, "Sent" for three seconds, the failure text
// and its removal by the next press, one upload at a time.
#include "ui/diagnostics/SendReportButtonModel.h"
#include "services/api/CloudError.h"
#include "ui/style/Icons.h"

#include "ReportButtonTest.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;
using testing_support::drainEvents;
using Phase = SendReportButtonModel::Phase;

namespace {

class SendReportButtonModelTest : public ReportButtonTest<SendReportButtonModel> {
protected:
    // Returns once the send has gone as far as it can: held at a gate, failed, or reading "Sent"
    // with its timer pending.
    void press()
    {
        model.send();
        drainEvents();
    }

    // The label, symbol and enabled state the button shows.
    void expectShows(Phase phase, const char *title, const char *symbol, bool enabled)
    {
        EXPECT_EQ(model.phase(), phase);
        EXPECT_EQ(model.title(), title);
        EXPECT_EQ(model.symbol(), symbol);
        // Checked in each state the tests show, so a symbol without an entry in the icon table
        // fails here.
        EXPECT_FALSE(ui::Icons::ligature(model.symbol()).isEmpty());
        EXPECT_EQ(model.isEnabled(), enabled);
    }
};

TEST_F(SendReportButtonModelTest, SendsTheReportThenReadsSentForThreeSeconds)
{
    expectShows(Phase::idle, "Send Log to Developers", "paperplane", true);

    // Holds the upload so that the sending phase can be seen. The fake records the text before it
    // waits, which is why the report is already listed while the button reads "Sending…".
    reports.sendGate.emplace();
    press();
    expectShows(Phase::sending, "Sending…", "paperplane", false);
    EXPECT_EQ(reports.sent, QStringList{"report 1"});

    reports.sendGate->send();
    drainEvents();
    expectShows(Phase::sent, "Sent", "checkmark", false);
    EXPECT_FALSE(model.hasFailure());

    // 2999 ms and then 1 ms more pin the end of "Sent" to exactly three seconds.
    clock.advance(2999ms);
    EXPECT_EQ(model.phase(), Phase::sent);
    clock.advance(1ms);
    expectShows(Phase::idle, "Send Log to Developers", "paperplane", true);
}

TEST_F(SendReportButtonModelTest, AFailureShowsItsTextAndFreesTheButtonAtOnce)
{
    // With no gate set, the fake throws within the same press, so the button is back to idle when
    // press() returns.
    reports.failure = std::make_exception_ptr(CloudError::networkError());
    press();
    expectShows(Phase::idle, "Send Log to Developers", "paperplane", true);
    ASSERT_TRUE(model.hasFailure());
    EXPECT_EQ(model.failure(), "Could not reach the server. Check the network connection.");
    EXPECT_EQ(clock.pendingTimers(), 0u) << "no wait after a failure";

    // The next press removes the text before the new attempt.
    reports.failure = nullptr;
    // Stops the second attempt midway, which shows that the old text goes when the press starts
    // and not when the upload succeeds.
    reports.sendGate.emplace();
    press();
    EXPECT_EQ(model.phase(), Phase::sending);
    EXPECT_FALSE(model.hasFailure());
    EXPECT_EQ(model.failureText(), "");
    reports.sendGate->send();
    drainEvents();
    EXPECT_EQ(model.phase(), Phase::sent);
    EXPECT_EQ(reports.sent, (QStringList{"report 1", "report 2"})) << "nothing retried by itself";
}

TEST_F(SendReportButtonModelTest, OneUploadAtATime)
{
    // This gate holds the making, not the sending. madeCount rises as soon as make() is called, so
    // a count of 1 proves the second press never got that far.
    reports.makeGate.emplace();
    press();
    press();
    EXPECT_EQ(reports.madeCount, 1);
    reports.makeGate->send();
    drainEvents();
    // Pressed at 0 s and again at 1 s of the three seconds of "Sent"; neither press may add a
    // report.
    press();
    clock.advance(1s);
    press();
    EXPECT_EQ(reports.sent, QStringList{"report 1"}) << "disabled while sending and while it reads Sent";
}

TEST_F(SendReportButtonModelTest, AnUploadOutlivesItsButton)
{
    auto gone = std::make_unique<SendReportButtonModel>();
    gone->setReports(&reports);
    reports.sendGate.emplace();
    gone->send();
    drainEvents();
    // The button goes while its upload is held at the gate. Opening the gate then lets the upload
    // finish with no label left to time, hence no pending timer.
    gone.reset();
    reports.sendGate->send();
    drainEvents();
    EXPECT_EQ(reports.sent, QStringList{"report 1"});
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

} // namespace
