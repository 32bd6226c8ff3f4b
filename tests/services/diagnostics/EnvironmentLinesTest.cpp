/*
 * Checks the wording of the diagnostic environment lines against fixed expected text. The fixture
 * fills fake speech, translation, system and settings sources with known answers; a test changes
 * some of them and then has Diagnostics::environmentLines build the whole list. Answers are read
 * again at each request, so a change made between two calls shows in the second. The last test
 * leaves the fixture aside and asks the Linux services of the machine it runs on, where the
 * machine and network lines can only be matched by pattern because their values vary.
 */
#include "services/diagnostics/Diagnostics.h"

#include "core/Settings.h"
#include "engine/log/AppLog.h"
#include "engine/model/ModelContext.h"
#include "engine/readiness/Readiness.h"
#include "platform/system/SystemProbe.h"
#include "platform/translation/LinuxService.h"
#include "services/account/AccountStore.h"

#include "support/EventLoop.h"
#include "support/QtPrinters.h"
#include "support/account/AccountTestBench.h"
#include "support/diagnostics/FakeDiagnosticSources.h"
#include "support/speech/SystemSpeech.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <iostream>

using testing_support::await;
using platform::system::Authorization;
using platform::system::ThermalState;
using Availability = platform::translation::Availability;

namespace {

// Binary gigabytes, the unit in which the machine line counts memory and disk. The 64-bit type
// matters: 512 * GB would overflow a 32-bit integer.
constexpr std::uint64_t GB = 1ull << 30;

// The fake sources are a base class, not a member, so they are built before the members below that
// keep pointers to them, and destroyed after those.
class EnvironmentLinesTest : public ::testing::Test, protected testing_support::FakeDiagnosticSources {
protected:
    EnvironmentLinesTest()
    {
        bench.makeStore();
        // The flag pairs cover the three words for a recognizer that exists: {true, false} is
        // reported as "server", {true, true} as "on-device" and {false, false} as "unreachable". A
        // recognizer that does not exist gives a fourth word, "unsupported".
        classic.setRecognizer("ja-JP", {true, false});
        classic.setRecognizer("en-US", {true, true});
        classic.setRecognizer("zh-CN", {false, false});
        // The last argument decides between asset=installed and asset=supported. Japanese is left
        // out on purpose of the sample data: its line then reads locale=unsupported and has no
        // asset field.
        analyzer.setSupported("en-US", "en-US", true);
        analyzer.setSupported("zh-CN", "zh-CN", false);
        // The report lists these two as en-US,zh-CN, so its order does not follow the order
        // written here.
        analyzer.reserved = {"zh-CN", "en-US"};
        analyzer.maximumReserved = 2;
        // Every pair starts as unsupported, and the two calls after the loop then replace one pair
        // each. The three words of the translation line thus all occur, and a swapped source and
        // target would show: ja->en is installed while en->ja is not.
        for (const char *source : {"ja", "en", "zh-Hans"}) {
            for (const char *target : {"ja", "en", "zh-Hans"})
                translation->setAvailability(source, target, Availability::unsupported);
        }
        translation->setAvailability("ja", "en", Availability::installed);
        translation->setAvailability("en", "zh-Hans", Availability::supported);
        system.permissionsAnswer = {Authorization::denied, Authorization::notDetermined, false};
        // Values just off a whole unit, to show that the line rounds down: one byte short of 17 GB
        // must read 16GB, 59 minutes must read 0h, and 512 GB and 7 bytes must read 512GB.
        system.facts = {16 * GB + GB - 1, 8, ThermalState::fair, true, 59 * 60, 512 * GB + 7};
        // Only the first of the three proxy flags is set, so flags written in the wrong order
        // would show. Of the interfaces, wg0 alone makes vpnInterface true.
        system.networkAnswer = platform::system::NetworkFacts{true, false, false, {"lo", "eth0", "wg0"}};
        system.regionAnswer = "JP";
    }

    // Builds the complete list on each call. Without a sync object the account line has no sync
    // field.
    QStringList lines(const CloudSync *sync = nullptr) { return await(Diagnostics::environmentLines(readiness, account(), sync, sources())); }
    // The first line that begins with `prefix`; empty when there is none.
    QString line(const QString &prefix, const CloudSync *sync = nullptr)
    {
        // The list is copied into a local because the iterator returned by the search must not
        // outlive it.
        const QStringList all = lines(sync);
        const auto it = std::find_if(all.begin(), all.end(), [&](const QString &l) { return l.startsWith(prefix); });
        return it == all.end() ? QString() : *it;
    }
    AccountStore &account() { return bench.store(); }

    testing_support::AccountTestBench bench;
    // Has to stay below bench, whose clock it takes the address of: members are initialised in the
    // order they are declared. It is also built before the constructor body gives the fakes their
    // answers.
    Readiness readiness{translation, SpeechEnvironment{&classic, &analyzer, &bench.clock, capabilities}, settings};
};

} // namespace

TEST_F(EnvironmentLinesTest, WritesEveryLineInOrder)
{
    // The requirement lines come from the readiness object's own state, so it is refreshed first
    // and its lines are kept for the comparison, where they must lead the list.
    await(readiness.refresh(AppLanguage::japanese, AppLanguage::english, AudioSource::microphone));
    readiness.setClassicSpeech({AppLanguage::japanese});
    const QStringList requirements = readiness.requirementLines();
    // Without this check an empty list would let the comparison pass while proving nothing about
    // where the requirement lines go.
    ASSERT_FALSE(requirements.isEmpty());
    settings.setString("sourceLanguage", "ja");
    settings.setString("targetLanguage", "en");
    settings.setString("audioSource", "microphone");
    settings.setBool("showsFloatingSubtitles", false);
    bench.signIn();
    lastRunClean = false;
    // A failed installation query must cost no line: en and zh carry the error's description in
    // place of the request's state, and the rest of each line stays. Japanese has no supported
    // locale, so its line shows no error.
    analyzer.installationQueryError = std::make_exception_ptr(
        core::PlatformError("orvinta.speech", 7, "inventory offline"));
    const auto context = ModelContext::inMemory();
    CloudSync sync(*context, account(), settings, bench.clock);

    const QStringList expected = requirements + QStringList{
        "Settings: source=ja target=en audio=microphone floating=false",
        "Account: signedIn=true sync=idle",
        "Previous run: ended unexpectedly (crash or force quit)",
        "Permissions: microphone=denied speechRecognition=not asked systemAudio=not granted",
        "Speech ja: locale=unsupported classic=server usingClassic=true",
        "Speech en: locale=en-US asset=installed installRequestError=" +
            core::PlatformError("orvinta.speech", 7, "inventory offline").description() + " classic=on-device",
        "Speech zh: locale=zh-CN asset=supported installRequestError=" +
            core::PlatformError("orvinta.speech", 7, "inventory offline").description() + " classic=unreachable",
        "Speech models installed=[en-US] reserved=[en-US,zh-CN] maxReserved=2",
        "Translation: ja->en=installed ja->zh=unsupported en->ja=unsupported en->zh=not downloaded "
        "zh->ja=unsupported zh->en=unsupported",
        "Machine: memory=16GB cores=8 thermal=fair lowPower=true uptime=0h freeDisk=512GB",
        "Network: httpProxy=true socksProxy=false autoProxy=false vpnInterface=true region=JP",
    };
    // Comparing whole lists makes a missing, extra or misplaced line fail, which the contains()
    // checks of the other tests would not notice.
    EXPECT_EQ(lines(&sync), expected);
}

TEST_F(EnvironmentLinesTest, InstallRequestsShowWhetherAModelIsDue)
{
    // With the recognizer gone, the word for Japanese changes from "server" to "unsupported",
    // which is distinct from the "unreachable" of a recognizer that exists.
    classic.removeRecognizer("ja-JP");
    const QStringList all = lines();
    EXPECT_TRUE(all.contains("Speech ja: locale=unsupported classic=unsupported"));
    EXPECT_TRUE(all.contains("Speech en: locale=en-US asset=installed installRequest=none (installed) classic=on-device"));
    EXPECT_TRUE(all.contains("Speech zh: locale=zh-CN asset=supported installRequest=pending classic=unreachable"));
    // The one request belongs to zh-CN, whose model is supported but not installed; en-US is
    // installed and yields none. Asking for the request is how the line learns that a model is
    // due, and it must not set off a download.
    ASSERT_EQ(analyzer.installationRequests.size(), 1u);
    EXPECT_EQ(analyzer.installationRequests[0]->downloadCalls(), 0) << "the request is never started";
}

TEST_F(EnvironmentLinesTest, WithoutTheAnalyzerOnlyTheClassicRecognizerIsReported)
{
    // Without the analyzer the speech lines lose their locale, asset and request fields, and a
    // fixed sentence replaces the list of installed and reserved models.
    capabilities.speechAnalyzer = false;
    readiness.setClassicSpeech({AppLanguage::english});
    const QStringList all = lines();
    EXPECT_TRUE(all.contains("Speech ja: classic=server"));
    EXPECT_TRUE(all.contains("Speech en: classic=on-device usingClassic=true"));
    EXPECT_TRUE(all.contains("Speech zh: classic=unreachable"));
    EXPECT_TRUE(all.contains("Speech models: on-device model needs macOS 26 / iOS 26; using the classic recognizer"));
}

TEST_F(EnvironmentLinesTest, SettingsShowDefaultsForWhatIsMissingOrOfAnotherType)
{
    EXPECT_EQ(line("Settings:"), "Settings: source=default target=default audio=default floating=true");
    // A number under a text key counts as missing and shows "default", while an empty string is a
    // stored value and shows as nothing after "audio=". The text "false" is no boolean, so
    // floating keeps its default, true.
    settings.setValue("sourceLanguage", 3);
    settings.setString("targetLanguage", "xx");     // shown as stored, not checked
    settings.setString("audioSource", "");
    settings.setString("showsFloatingSubtitles", "false");
    EXPECT_EQ(line("Settings:"), "Settings: source=default target=xx audio= floating=true");
    settings.setBool("showsFloatingSubtitles", false);
    EXPECT_EQ(line("Settings:").section(' ', -1), "floating=false");
}

TEST_F(EnvironmentLinesTest, AccountAndPreviousRunLines)
{
    const auto context = ModelContext::inMemory();
    CloudSync sync(*context, account(), settings, bench.clock);
    EXPECT_EQ(line("Account:"), "Account: signedIn=false");
    EXPECT_EQ(line("Account:", &sync), "Account: signedIn=false sync=idle");
    EXPECT_EQ(line("Previous run:"), "Previous run: ended normally");

    // The message is quoted and escaped so that it stays on one line. In the fourth case the
    // backslash before "now" is doubled, while the real line break before "then" becomes a
    // backslash and an n, so the two remain distinguishable.
    const struct {
        CloudSync::Status status;
        QString text;
    } cases[] = {
        {CloudSync::Status::idle(), "idle"},
        {CloudSync::Status::syncing(), "syncing"},
        {CloudSync::Status::failed("Offline"), R"(failed("Offline"))"},
        {CloudSync::Status::failed("say \"hi\"\\now\nthen\r"), R"(failed("say \"hi\"\\now\nthen\r"))"},
        {CloudSync::Status::failed(""), R"(failed(""))"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Diagnostics::syncStatusText(c.status), c.text);
}

TEST_F(EnvironmentLinesTest, PermissionWords)
{
    // The value 42 matches no enumerator and stands for a state the code does not know: it must
    // give "unknown", not an empty word.
    const struct {
        Authorization authorization;
        const char *word;
    } words[] = {{Authorization::notDetermined, "not asked"}, {Authorization::restricted, "restricted"},
                 {Authorization::denied, "denied"}, {Authorization::authorized, "granted"},
                 {Authorization(42), "unknown"}};
    for (const auto &w : words) {
        system.permissionsAnswer = {w.authorization, w.authorization, true};
        // A single arg() fills both fields, since it replaces each occurrence of %1.
        EXPECT_EQ(line("Permissions:"), QStringLiteral("Permissions: microphone=%1 speechRecognition=%1 systemAudio=granted")
                                            .arg(w.word));
    }
}

TEST_F(EnvironmentLinesTest, MachineLineTruncatesAndLeavesOutAnUnreadableDisk)
{
    // Whole hours and gigabytes are cut, not rounded: 3599.9 seconds is 0h and 3600 is 1h. A free
    // disk of 0 is a real reading and prints 0GB, whereas an absent one drops the field
    // altogether.
    const struct {
        platform::system::MachineFacts facts;
        QString line;
    } cases[] = {
        {{8 * GB, 4, ThermalState::nominal, false, 3600, 0}, "Machine: memory=8GB cores=4 thermal=nominal lowPower=false uptime=1h freeDisk=0GB"},
        {{GB - 1, 1, ThermalState::critical, false, 3599.9, std::nullopt}, "Machine: memory=0GB cores=1 thermal=critical lowPower=false uptime=0h"},
        {{64 * GB, 16, ThermalState::serious, true, 100 * 3600 + 5, GB}, "Machine: memory=64GB cores=16 thermal=serious lowPower=true uptime=100h freeDisk=1GB"},
        {{2 * GB, 2, ThermalState::unknown, false, 0, std::nullopt}, "Machine: memory=2GB cores=2 thermal=unknown lowPower=false uptime=0h"},
    };
    for (const auto &c : cases) {
        system.facts = c.facts;
        EXPECT_EQ(line("Machine:"), c.line);
    }
}

TEST_F(EnvironmentLinesTest, NetworkLineFindsVpnInterfacesByName)
{
    // Names beginning with utun, wg, ipsec, ppp, tun or tap count as VPN interfaces; "my-tun" does
    // not, because it only ends that way.
    const struct {
        QStringList interfaces;
        bool vpn;
    } cases[] = {
        {{}, false},
        {{"lo", "eth0", "wlan0", "docker0", "virbr0"}, false},
        {{"utun3"}, true},
        {{"eth0", "wg0"}, true},
        {{"ipsec0"}, true},
        {{"ppp0"}, true},
        {{"tun0"}, true},
        {{"tap1"}, true},
        {{"Tun0", "WG0", "my-tun"}, false}, // a plain, case-sensitive prefix test
    };
    for (const auto &c : cases) {
        system.networkAnswer = platform::system::NetworkFacts{false, true, false, c.interfaces};
        EXPECT_EQ(line("Network:"), QStringLiteral("Network: httpProxy=false socksProxy=true autoProxy=false "
                                                   "vpnInterface=%1 region=JP")
                                        .arg(c.vpn ? "true" : "false"))
            << c.interfaces.join(',').toStdString();
    }

    // A missing region leaves a question mark in the line, but missing network facts remove the
    // line, so the machine line becomes the last.
    system.regionAnswer = std::nullopt;
    EXPECT_TRUE(line("Network:").endsWith(" region=?"));
    system.networkAnswer = std::nullopt;
    const QStringList all = lines();
    EXPECT_TRUE(all.last().startsWith("Machine: ")) << "no network line when the proxy settings cannot be read";
}

TEST(EnvironmentLinesOnThisMachine, ReportsTheLinuxServicesAndProbes)
{
    testing_support::AccountTestBench bench;
    bench.makeStore();
    testing_support::SystemSpeech speech;
    const auto translation = std::make_shared<platform::translation::LinuxService>();
    Readiness readiness(translation, speech.environment(), core::Settings::standard());
    // The lambda in the sources holds this by reference, so it must live until the lines have been
    // awaited.
    LastRunFlag lastRun(core::Settings::standard());
    const Diagnostics::Sources sources{&speech.speech, &speech.speech, platform::Capabilities::current(), translation,
                                       &platform::system::SystemProbe::standard(), &core::Settings::standard(),
                                       [&] { return lastRun.read(); }};
    const QStringList all = await(Diagnostics::environmentLines(readiness, bench.store(), nullptr, sources));
    // Printed because the values differ from machine to machine: the output shows what was
    // actually reported.
    for (const QString &l : all)
        std::cout << l.toStdString() << '\n';

    EXPECT_TRUE(all.contains("Account: signedIn=false"));
    EXPECT_TRUE(all.contains("Permissions: microphone=granted speechRecognition=granted systemAudio=granted"));
    // Debian ships an English model only, and no engine that translates between these languages.
    EXPECT_TRUE(all.contains("Speech ja: locale=unsupported classic=unsupported"));
    EXPECT_TRUE(all.contains("Speech zh: locale=unsupported classic=unsupported"));
    EXPECT_TRUE(all.contains("Speech en: locale=en-US asset=installed installRequest=none (installed) classic=on-device"));
    EXPECT_TRUE(all.contains("Translation: ja->en=unsupported ja->zh=unsupported en->ja=unsupported en->zh=unsupported "
                             "zh->ja=unsupported zh->en=unsupported"));
    // Needs at least one core and a readable disk: cores=0 or an absent freeDisk field would not
    // match.
    const QRegularExpression machine(
        R"(^Machine: memory=\d+GB cores=[1-9]\d* thermal=(nominal|fair|serious|critical|unknown) lowPower=(true|false) uptime=\d+h freeDisk=\d+GB$)");
    EXPECT_EQ(all.filter(machine).size(), 1) << all.join('\n').toStdString();
    const QRegularExpression network(
        R"(^Network: httpProxy=(true|false) socksProxy=(true|false) autoProxy=false vpnInterface=(true|false) region=(\w\w|\?)$)");
    EXPECT_EQ(all.filter(network).size(), 1);
    EXPECT_EQ(all.last().section(' ', 0, 0), "Network:");
}
