#pragma once

#include "support/EventLoop.h"
#include "support/ManualClock.h"
#include "support/desktop/FakeDesktop.h"
#include "ui/diagnostics/FakeDiagnosticReports.h"

#include <gtest/gtest.h>

// A report button (`Model`: copy or send) on fake reports, the fake desktop and the manual clock.
template<typename Model>
class ReportButtonTest : public ::testing::Test {
protected:
    void SetUp() override { model.setReports(&reports); }

    testing_support::ManualClock clock;
    testing_support::FakeDesktop desktop;
    testing_support::FakeDiagnosticReports reports{desktop, clock};
    // A button that goes ends its label's wait from the event loop: this runs it, after the buttons and before
    // the clock go.
    struct DrainOnDestruction {
        ~DrainOnDestruction() { testing_support::drainEvents(); }
    } drain;
    Model model;
};
