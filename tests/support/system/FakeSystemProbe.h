/*
 * Answers probe queries straight from public fields, read at the moment of each call, so a test
 * can change a fact between two calls.
 */
#pragma once

#include "platform/system/SystemProbe.h"

namespace testing_support {

// A system whose every fact the test sets.
class FakeSystemProbe final : public platform::system::SystemProbe {
public:
    platform::system::Permissions permissionsAnswer;
    platform::system::MachineFacts facts;
    // Set to std::nullopt, it makes network() answer with no facts.
    std::optional<platform::system::NetworkFacts> networkAnswer = platform::system::NetworkFacts{};
    std::optional<QString> regionAnswer = QStringLiteral("US");

    platform::system::Permissions permissions() override { return permissionsAnswer; }
    QCoro::Task<platform::system::MachineFacts> machineFacts() override
    {
        // Nothing is awaited, so the task completes without suspending.
        co_return facts;
    }
    std::optional<platform::system::NetworkFacts> network() override { return networkAnswer; }
    std::optional<QString> region() override { return regionAnswer; }
};

} // namespace testing_support
