/*
 * Pins down how translation answers on a system without an engine. Status queries report each pair
 * of different languages as unsupported, while sessions can still be created and fail when they
 * are prepared or asked to translate. Cancellation is kept apart from that failure.
 */
#include "platform/translation/LinuxService.h"

#include "core/AppError.h"
#include "support/EventLoop.h"

#include <gtest/gtest.h>

using platform::translation::Availability;
using platform::translation::LinuxService;
using testing_support::await;

namespace {
const QStringList languages{"ja", "en", "zh-Hans"};
}

TEST(LinuxTranslationService, EveryPairOfTwoLanguagesIsUnsupported)
{
    LinuxService service;
    for (const auto &source : languages) {
        for (const auto &target : languages) {
            // A language is not paired with itself, so the three entries give six ordered pairs.
            if (source != target) {
                EXPECT_EQ(await(service.status(source, target)), Availability::unsupported)
                    << source.toStdString() << " to " << target.toStdString();
            }
        }
    }
}

TEST(LinuxTranslationService, SessionsFailToPrepareWithAnErrorThatSaysWhy)
{
    LinuxService service;
    const std::vector<std::shared_ptr<platform::translation::Session>> sessions{
        service.installedSession("ja", "en"), service.hostedSession({"zh-Hans", "ja", 3})};
    for (const auto &session : sessions) {
        try {
            await(session->prepare({}));
            ADD_FAILURE() << "prepared";
        } catch (const core::PlatformError &error) {
            EXPECT_EQ(error.domain(), LinuxService::errorDomain);
            EXPECT_EQ(error.code(), LinuxService::noEngineCode);
            EXPECT_TRUE(error.localizedDescription().startsWith("No translation engine on this system"));
        }
        // The failed preparation above does not change this: translate also fails with the
        // platform error type.
        EXPECT_THROW(await(session->translate("text")), core::PlatformError);
    }
    EXPECT_TRUE(sessions[1]->prepare({}).isReady()); // fails at once, without waiting for anything
}

TEST(LinuxTranslationService, ACancelledPreparationEndsAsACancellation)
{
    LinuxService service;
    core::CancelToken token;
    token.cancel();
    // The token is cancelled before prepare starts, so the cancellation has to win over the
    // missing-engine error.
    EXPECT_THROW(await(service.installedSession("en", "ja")->prepare(token)), core::CancelledError);
}
