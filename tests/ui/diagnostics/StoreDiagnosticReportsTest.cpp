// The application's report behind the buttons: the environment lines of its stores, then the log; copied to the
// clipboard and uploaded to the service, whose refusal the send button shows.
#include "ui/diagnostics/StoreDiagnosticReports.h"

#include "engine/log/AppLog.h"
#include "engine/model/ModelContext.h"
#include "engine/readiness/Readiness.h"
#include "services/api/CloudError.h"
#include "ui/diagnostics/DiagnosticsButtonModel.h"
#include "ui/diagnostics/SendReportButtonModel.h"

#include "support/EventLoop.h"
#include "support/QtPrinters.h"
#include "support/account/AccountTest.h"
#include "support/diagnostics/FakeDiagnosticSources.h"

#include <gtest/gtest.h>

#include <optional>

using testing_support::FakeService;
using testing_support::runUntil;

namespace {

const QString reportsPath = QStringLiteral("/v1/reports");

// The bases are built before the members below, which take their settings, sources and bench from
// them.
class StoreDiagnosticReportsTest : public testing_support::AccountTest, protected testing_support::FakeDiagnosticSources {
protected:
    // The reports are made in the body, when readiness and sync already exist, and as the last
    // member they are destroyed before both.
    StoreDiagnosticReportsTest()
    {
        reports.emplace(StoreDiagnosticReports::Parts{
            readiness, store(), sync,
            sources(),
            bench.desktop, bench.clock});
    }

    Readiness readiness{translation, SpeechEnvironment{&classic, &analyzer, &bench.clock, capabilities}, settings};
    std::unique_ptr<ModelContext> context = ModelContext::inMemory();
    // Takes the context by reference, so it has to stay declared after it.
    CloudSync sync{*context, bench.makeStore(), settings, bench.clock};
    std::optional<StoreDiagnosticReports> reports;
};

TEST_F(StoreDiagnosticReportsTest, TheReportIsTheEnvironmentLinesThenTheLog)
{
    // Written first so that the log has a known line to look for in the report.
    logInfo(QStringLiteral("test"), QStringLiteral("written before the report"));
    const QString report = testing_support::await(reports->make());
    const auto account = report.indexOf("Account: signedIn=false sync=idle");
    const auto logLine = report.indexOf("written before the report");
    // indexOf gives -1 for a missing text. Stopping here matters, since any log line found would
    // count as later than -1.
    ASSERT_GE(account, 0) << report.toStdString();
    EXPECT_GT(logLine, account);
    EXPECT_TRUE(report.contains("Previous run: ended normally"));
}

TEST_F(StoreDiagnosticReportsTest, TheButtonsCopyAndSendIt)
{
    DiagnosticsButtonModel copy;
    copy.setReports(&*reports);
    copy.copyLog();
    // The copy ends in the event loop, so the test waits for the label instead of reading the
    // clipboard at once.
    ASSERT_TRUE(runUntil([&] { return copy.copied(); }));
    ASSERT_EQ(bench.desktop.copied.size(), 1);
    EXPECT_TRUE(bench.desktop.copied[0].contains("Account: signedIn=false sync=idle"));

    SendReportButtonModel send;
    send.setReports(&*reports);
    send.send();
    ASSERT_TRUE(runUntil([&] { return send.phase() == SendReportButtonModel::Phase::sent; }));
    const auto uploads = bench.service.requests("POST", reportsPath);
    ASSERT_EQ(uploads.size(), 1);
    // The upload is a JSON object that carries the whole report, environment lines included, under
    // "log".
    EXPECT_TRUE(uploads[0].json().toObject().value("log").toString().contains("Account: signedIn=false"));

    // Runs out the three seconds of "Sent"; until then the button is disabled and the second send
    // would do nothing.
    bench.clock.advance(std::chrono::seconds(3));
    bench.service.script("POST", reportsPath, FakeService::Scripted::error(503, "unavailable"));
    send.send();
    // A refused upload returns the button to idle without passing through "Sent", so idle is the
    // phase to wait for.
    ASSERT_TRUE(runUntil([&] { return send.phase() == SendReportButtonModel::Phase::idle; }));
    // Built from the scripted code and status, so the test follows the error's wording instead of
    // repeating it.
    EXPECT_EQ(send.failure(), CloudError("unavailable", 503).localizedDescription());
}

} // namespace
