/*
 * Gathers facts about the running machine for the rest of the application. The slow reads go as
 * one job to the worker queue, whose result returns through a one-shot to the awaiting coroutine,
 * while permissions, network and region are answered directly on the calling thread. The
 * constructor fills in the home folder and bus when they are left empty, so the readers can use
 * both unchecked.
 */
#include "platform/system/LinuxSystemProbe.h"

#include "core/OneShot.h"
#include "platform/system/PowerProfiles.h"
#include "platform/system/ProxyEnvironment.h"
#include "platform/system/SystemInfo.h"
#include "platform/system/ThermalZones.h"

#include <QDir>
#include <QFile>
#include <QNetworkInterface>
#include <QStorageInfo>

#include <time.h>
#include <unistd.h>

namespace platform::system {

namespace {

double uptimeSeconds(const QString &uptimeFile)
{
    QFile file(uptimeFile);
    if (file.open(QIODevice::ReadOnly)) {
        if (const auto seconds = LinuxSystemProbe::parseUptime(file.read(128)))
            return *seconds;
    }
    // Without /proc (a restricted sandbox) the kernel still tells the time since boot.
    timespec boot{};
    // CLOCK_BOOTTIME also counts time spent suspended, as /proc/uptime does; CLOCK_MONOTONIC would
    // not. The result is 0 if this fails too.
    return clock_gettime(CLOCK_BOOTTIME, &boot) == 0 ? double(boot.tv_sec) + double(boot.tv_nsec) / 1e9 : 0;
}

std::optional<std::uint64_t> freeDiskBytes(const QString &folder)
{
    const QStorageInfo storage(folder);
    // A negative count has to be caught before the cast below, which would turn -1 into an
    // enormous amount of free space.
    if (!storage.isValid() || !storage.isReady() || storage.bytesAvailable() < 0)
        return std::nullopt;
    return std::uint64_t(storage.bytesAvailable());
}

} // namespace

SystemProbe &SystemProbe::standard()
{
    // Built on the first call and shared by all later ones.
    static LinuxSystemProbe probe;
    return probe;
}

LinuxSystemProbe::LinuxSystemProbe() : LinuxSystemProbe(Sources{}) {}

LinuxSystemProbe::LinuxSystemProbe(Sources sources)
    : m_sources(std::move(sources)), m_worker(QStringLiteral("orvinta.system-probe"))
{
    if (m_sources.homeFolder.isEmpty())
        m_sources.homeFolder = QDir::homePath();
    // Only the way to get the bus is stored here; the connection is requested on the worker for
    // each snapshot.
    if (!m_sources.powerBus)
        m_sources.powerBus = [] { return QDBusConnection::systemBus(); };
}

Permissions LinuxSystemProbe::permissions()
{
    return {Authorization::authorized, Authorization::authorized, true};
}

QCoro::Task<MachineFacts> LinuxSystemProbe::machineFacts()
{
    core::OneShot<MachineFacts> facts;
    // The job gets its own copy of the sources and calls a static function, so it touches no
    // member of the probe while it runs.
    m_worker.post([sources = m_sources, facts] { facts.send(readMachineFacts(sources)); });
    co_return co_await facts.wait();
}

MachineFacts LinuxSystemProbe::readMachineFacts(const Sources &sources)
{
    MachineFacts facts;
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    // sysconf returns -1 for a value it cannot tell, which gives 0 here. Both factors are widened
    // before multiplying, so a 32-bit long cannot overflow: 4194304 pages of 4096 bytes give
    // 17179869184.
    facts.physicalMemory = pages > 0 && pageSize > 0 ? std::uint64_t(pages) * std::uint64_t(pageSize) : 0;
    facts.activeProcessorCount = int(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
    facts.thermalState = thermalStateFromZones(sources.thermalRoot);
    facts.lowPower = powerSaverActive(sources.powerBus());
    facts.uptimeSeconds = uptimeSeconds(sources.uptimeFile);
    facts.freeDiskBytes = freeDiskBytes(sources.homeFolder);
    return facts;
}

std::optional<NetworkFacts> LinuxSystemProbe::network()
{
    const auto proxies =
        ProxyEnvironment::from(m_sources.environment.value_or(QProcessEnvironment::systemEnvironment()));
    NetworkFacts facts;
    facts.httpProxy = proxies.http;
    facts.socksProxy = proxies.socks;
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        // Being up is the only condition, so the loopback interface is listed too.
        if (interface.flags().testFlag(QNetworkInterface::IsUp))
            facts.interfaceNames.append(interface.name());
    }
    return facts;
}

std::optional<QString> LinuxSystemProbe::region()
{
    return SystemInfo::regionCode(m_sources.locale.value_or(QLocale::system()));
}

std::optional<double> LinuxSystemProbe::parseUptime(const QByteArray &text)
{
    // split returns at least one field even for empty text, so constFirst has something to read;
    // an empty field then fails the conversion and gives none.
    const QList<QByteArray> fields = text.simplified().split(' ');
    bool ok = false;
    const double seconds = fields.constFirst().toDouble(&ok);
    return ok && seconds >= 0 ? std::optional(seconds) : std::nullopt;
}

} // namespace platform::system
