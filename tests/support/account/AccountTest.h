#pragma once

#include "support/account/AccountTestBench.h"

#include <gtest/gtest.h>

namespace testing_support {

// The fixture of the account tests: a bench, and at the end a check that nothing broke the wire rules.
class AccountTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        EXPECT_TRUE(bench.service.violations().isEmpty()) << bench.service.violations().join('\n').toStdString();
    }

    AccountStore &store() { return bench.store(); }

    AccountTestBench bench;
};

} // namespace testing_support
