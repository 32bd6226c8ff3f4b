/*
 * Checks how system facts are derived from files, environment variables, locales and D-Bus. Most
 * tests hand the code made-up inputs: temporary folders laid out like the kernel's thermal zones,
 * a built QProcessEnvironment, or fake power profile objects on the session bus. LinuxSystemProbe
 * takes its inputs through a Sources value, so a test replaces just the fields it cares about
 * before building the probe. Some values, such as memory and network interfaces, still come from
 * the running machine and are therefore checked only loosely.
 */
#include "platform/system/LinuxSystemProbe.h"
#include "platform/system/ProxyEnvironment.h"
#include "platform/system/SystemInfo.h"
#include "platform/system/ThermalZones.h"

#include "support/EventLoop.h"

#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform::system;

namespace {

void writeFile(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A failed ASSERT returns from this helper only; the calling test is marked as failed but goes
    // on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// One trip point: a threshold in millidegrees and the kernel's word for what happens there.
struct Trip {
    qint64 temperature;
    const char *type;
};

// A thermal zone as the kernel shows it: millidegrees Celsius, trip points numbered from 0.
void writeZone(const QString &root, int number, std::optional<qint64> temperature, std::vector<Trip> trips)
{
    const QString zone = root + QStringLiteral("/thermal_zone%1/").arg(number);
    QDir().mkpath(zone);
    // Without a temperature the zone still gets its folder and trip points, just no temp file.
    if (temperature)
        writeFile(zone + "temp", QByteArray::number(*temperature) + '\n');
    for (std::size_t i = 0; i < trips.size(); ++i) {
        writeFile(zone + QStringLiteral("trip_point_%1_temp").arg(i), QByteArray::number(trips[i].temperature) + '\n');
        writeFile(zone + QStringLiteral("trip_point_%1_type").arg(i), QByteArray(trips[i].type) + '\n');
    }
}

// Thresholds of 55, 85, 98 and 105 °C. In the cases below, reaching the active one gives fair,
// passive gives serious and hot gives critical.
const std::vector<Trip> laptopTrips{{55000, "active"}, {85000, "passive"}, {98000, "hot"}, {105000, "critical"}};

} // namespace

TEST(ThermalZones, JudgesTheHottestZoneByTheTripPointsItReached)
{
    struct Case {
        const char *name;
        std::vector<std::pair<std::optional<qint64>, std::vector<Trip>>> zones;
        ThermalState expected;
    };
    // Reaching a threshold exactly is enough, as 55000 against the active trip shows. With several
    // zones the hottest decides: 86000 is past 85000 but below 98000, so the state is serious.
    // Trip points at or below zero are ignored; if none remain the state is unknown, but with
    // 95000 left a zone at 70000 is nominal.
    const std::vector<Case> cases{
        {"no zones", {}, ThermalState::unknown},
        {"cool", {{40000, laptopTrips}}, ThermalState::nominal},
        {"fans", {{55000, laptopTrips}}, ThermalState::fair},
        {"throttled", {{90000, laptopTrips}}, ThermalState::serious},
        {"hot", {{99000, laptopTrips}}, ThermalState::critical},
        {"hottest zone wins", {{40000, laptopTrips}, {86000, laptopTrips}, {60000, laptopTrips}}, ThermalState::serious},
        {"no temperature", {{std::nullopt, laptopTrips}}, ThermalState::unknown},
        {"no trip points", {{70000, {}}}, ThermalState::unknown},
        {"unused trip points", {{70000, {{0, "passive"}, {-273200, "critical"}}}}, ThermalState::unknown},
        {"unused and used", {{70000, {{0, "critical"}, {95000, "passive"}}}}, ThermalState::nominal},
    };
    for (const Case &c : cases) {
        // A new folder for each case, so zones written for an earlier case cannot be read again.
        QTemporaryDir root;
        for (std::size_t i = 0; i < c.zones.size(); ++i)
            writeZone(root.path(), int(i), c.zones[i].first, c.zones[i].second);
        EXPECT_EQ(thermalStateFromZones(root.path()), c.expected) << c.name;
    }
}

TEST(ProxyEnvironment, CountsEachProxyByItsScheme)
{
    struct Case {
        std::vector<std::pair<const char *, const char *>> variables;
        bool http;
        bool socks;
    };
    // The scheme in the value decides, not the variable's name: https_proxy holding a socks4
    // address counts as SOCKS. Names work in lower and upper case, the scheme's case does not
    // matter, and an address without a scheme counts as HTTP. A blank value and no_proxy count as
    // nothing.
    const std::vector<Case> cases{
        {{}, false, false},
        {{{"no_proxy", "localhost"}, {"http_proxy", "  "}}, false, false},
        {{{"http_proxy", "http://proxy:3128"}}, true, false},
        {{{"HTTPS_PROXY", "proxy.example:8080"}}, true, false},
        {{{"ALL_PROXY", "SOCKS5h://127.0.0.1:1080"}}, false, true},
        {{{"https_proxy", "socks4://gw:1080"}, {"HTTP_PROXY", "https://proxy"}}, true, true},
    };
    for (const Case &c : cases) {
        QProcessEnvironment environment;
        for (const auto &[name, value] : c.variables)
            environment.insert(QString::fromLatin1(name), QString::fromLatin1(value));
        const auto proxies = ProxyEnvironment::from(environment);
        EXPECT_EQ(proxies.http, c.http) << environment.toStringList().join(' ').toStdString();
        EXPECT_EQ(proxies.socks, c.socks) << environment.toStringList().join(' ').toStdString();
    }
}

TEST(LinuxSystemProbe, ReadsUptimeAndRegion)
{
    // Only the first number is the uptime; the second is ignored.
    EXPECT_EQ(LinuxSystemProbe::parseUptime("3540.27 12000.50\n"), 3540.27);
    EXPECT_EQ(LinuxSystemProbe::parseUptime(""), std::nullopt);
    EXPECT_EQ(LinuxSystemProbe::parseUptime("soon"), std::nullopt);
    // A negative uptime is refused like text that is not a number.
    EXPECT_EQ(LinuxSystemProbe::parseUptime("-5 1"), std::nullopt);

    EXPECT_EQ(platform::SystemInfo::regionCode(QLocale(QStringLiteral("ja_JP"))), QStringLiteral("JP"));
    EXPECT_EQ(platform::SystemInfo::regionCode(QLocale(QStringLiteral("zh_CN"))), QStringLiteral("CN"));
    // The C locale belongs to no region, so there is no code to give.
    EXPECT_EQ(platform::SystemInfo::regionCode(QLocale::c()), std::nullopt);
}

TEST(LinuxSystemProbe, GrantsEveryPermissionAndReadsProxiesAndInterfaces)
{
    LinuxSystemProbe::Sources sources;
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("https_proxy"), QStringLiteral("http://proxy:3128"));
    // Only the environment and the locale are replaced here; the other sources keep their
    // defaults.
    sources.environment = environment;
    sources.locale = QLocale(QStringLiteral("de_CH"));
    LinuxSystemProbe probe(sources);

    const Permissions permissions = probe.permissions();
    EXPECT_EQ(permissions.microphone, Authorization::authorized);
    EXPECT_EQ(permissions.speechRecognition, Authorization::authorized);
    EXPECT_TRUE(permissions.systemAudio);

    const auto network = probe.network();
    ASSERT_TRUE(network);
    EXPECT_TRUE(network->httpProxy);
    EXPECT_FALSE(network->socksProxy);
    EXPECT_FALSE(network->autoProxy);
    // The interfaces are those of the running machine, and the loopback interface is the one name
    // a Linux system can be expected to have.
    EXPECT_TRUE(network->interfaceNames.contains(QStringLiteral("lo"))) << network->interfaceNames.join(',').toStdString();
    EXPECT_EQ(probe.region(), QStringLiteral("CH"));
}

TEST(LinuxSystemProbe, ReadsMachineFactsFromItsSources)
{
    QTemporaryDir folder;
    writeFile(folder.filePath("uptime"), "3599.99 100.00\n");
    writeZone(folder.filePath("thermal"), 0, 90000, laptopTrips);
    LinuxSystemProbe::Sources sources;
    sources.uptimeFile = folder.filePath("uptime");
    sources.thermalRoot = folder.filePath("thermal");
    sources.homeFolder = folder.path();
    // No connection was opened under this name, so Qt returns a disconnected one and lowPower
    // comes out false without a bus.
    sources.powerBus = [] { return QDBusConnection(QStringLiteral("no bus")); };
    LinuxSystemProbe probe(sources);

    const MachineFacts facts = testing_support::await(probe.machineFacts());
    EXPECT_GT(facts.physicalMemory, 0u);
    EXPECT_GE(facts.activeProcessorCount, 1);
    // 90000 lies between the passive trip at 85000 and the hot one at 98000.
    EXPECT_EQ(facts.thermalState, ThermalState::serious);
    EXPECT_FALSE(facts.lowPower);
    EXPECT_DOUBLE_EQ(facts.uptimeSeconds, 3599.99);
    ASSERT_TRUE(facts.freeDiskBytes);
    EXPECT_GT(*facts.freeDiskBytes, 0u);

    // Without /proc/uptime the kernel's boot clock stands in; a folder that does not exist has no free space.
    sources.uptimeFile = folder.filePath("missing");
    sources.homeFolder = folder.filePath("missing");
    LinuxSystemProbe bare(sources);
    const MachineFacts fallback = testing_support::await(bare.machineFacts());
    // The real clock is read here, so only its sign can be checked.
    EXPECT_GT(fallback.uptimeSeconds, 0);
    EXPECT_EQ(fallback.freeDiskBytes, std::nullopt);
}

namespace {

// power-profiles-daemon as it answers on the bus, under its older name and under its newer one.
class ActiveProfile : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString ActiveProfile READ activeProfile)
public:
    // Set directly by the test and read through the property when a request arrives. No change
    // signal is sent, so a new value is seen only by asking again.
    QString profile;
    QString activeProfile() const { return profile; }
};
// The class info sets the interface name that Qt exports the property under; otherwise Qt would
// make one up from the class name.
class FakePowerProfiles : public ActiveProfile {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "net.hadess.PowerProfiles")
    Q_PROPERTY(QString ActiveProfile READ activeProfile)
};
class FakeUPowerProfiles : public ActiveProfile {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.UPower.PowerProfiles")
    Q_PROPERTY(QString ActiveProfile READ activeProfile)
};

} // namespace

TEST(LinuxSystemProbe, LowPowerFollowsThePowerSaverProfile)
{
    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "needs a D-Bus session bus (scripts/services provides one)";
    // The daemon gets a connection of its own, so the probe's calls really cross the bus.
    QDBusConnection daemonBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("power daemon"));
    ASSERT_TRUE(daemonBus.isConnected());
    LinuxSystemProbe::Sources sources;
    sources.powerBus = [] { return QDBusConnection::sessionBus(); };
    LinuxSystemProbe probe(sources);
    // Asks for the machine facts afresh at each call, so a profile changed in between shows up.
    // The fake objects live in this thread, so the wait has to process events for them to answer.
    auto lowPower = [&] { return testing_support::await(probe.machineFacts()).lowPower; };

    // Nothing is registered yet; a missing daemon must read as normal power, not as an error.
    EXPECT_FALSE(lowPower()) << "no daemon";

    FakePowerProfiles older;
    FakeUPowerProfiles newer;
    struct Daemon {
        // The shared base class lets one loop drive both fakes.
        ActiveProfile *object;
        QString service;
        QString path;
    };
    for (const Daemon &daemon : {Daemon{&older, "net.hadess.PowerProfiles", "/net/hadess/PowerProfiles"},
                                 Daemon{&newer, "org.freedesktop.UPower.PowerProfiles",
                                        "/org/freedesktop/UPower/PowerProfiles"}}) {
        // The object goes up before the service name, so whoever finds the name also finds the
        // object behind it.
        ASSERT_TRUE(daemonBus.registerObject(daemon.path, daemon.object, QDBusConnection::ExportAllProperties));
        ASSERT_TRUE(daemonBus.registerService(daemon.service));
        daemon.object->profile = QStringLiteral("power-saver");
        EXPECT_TRUE(lowPower()) << daemon.service.toStdString();
        daemon.object->profile = QStringLiteral("balanced");
        EXPECT_FALSE(lowPower()) << daemon.service.toStdString();
        // Takes the older daemon away before the newer one is tried, so that each is found on its
        // own.
        daemonBus.unregisterService(daemon.service);
        daemonBus.unregisterObject(daemon.path);
    }
    // Qt keeps a named connection until it is dropped by name; the end of the local variable would
    // not close it.
    QDBusConnection::disconnectFromBus(QStringLiteral("power daemon"));
}

#include "LinuxSystemProbeTest.moc"
