// The translator over this build's own engine, which has no language pairs.
#include "TranslatorFixture.h"

#include "platform/translation/LinuxService.h"

// The clock never advances here, so hosted mode too must refuse the pair at once: it asks for
// availability before it takes a slot or starts to wait for a host.
TEST_F(TranslatorFixture, OnLinuxEveryPairIsNotInstalledInBothModesAndNoSlotIsTaken)
{
    const auto service = std::make_shared<platform::translation::LinuxService>();
    for (const bool installedTranslation : {true, false}) {
        platform::Capabilities capabilities;
        capabilities.installedTranslation = installedTranslation;
        Translator translator(service, clock, &settings, capabilities);
        for (const auto &[from, to] : {std::pair{ja, en}, std::pair{zh, ja}, std::pair{en, zh}}) {
            EXPECT_EQ(outcome(startTranslation(translator, "text", from, to)), "error:notInstalled");
            EXPECT_EQ(outcome(startPreparation(translator, from, to)), "error:notInstalled");
        }
        // The same-language shortcut comes before the engine is asked, so it works even with an
        // engine that has no pairs.
        EXPECT_EQ(testing_support::await(translator.translate(" 同じ ", ja, ja)), "同じ");
        EXPECT_EQ(translator.hostedConfigurations(), Translator::HostedConfigurations{});
    }
}
