// The machine and network lines of the diagnostic report.
#include "platform/system/SystemProbe.h"
#include "services/diagnostics/DiagnosticsLines.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using platform::system::ThermalState;

namespace Diagnostics::detail {

namespace {

// 2^30 bytes. Divisions by it drop the remainder: 17179869184 bytes give 16, and anything below
// one gigabyte shows as 0.
constexpr std::uint64_t gigabyte = 1ull << 30;

// Interface names that tunnels and VPN clients use ("wg" for WireGuard).
const QStringList vpnPrefixes{u"utun"_s, u"ipsec"_s, u"ppp"_s, u"tun"_s, u"tap"_s, u"wg"_s};

QString thermalWord(ThermalState state)
{
    switch (state) {
    case ThermalState::nominal:
        return u"nominal"_s;
    case ThermalState::fair:
        return u"fair"_s;
    case ThermalState::serious:
        return u"serious"_s;
    case ThermalState::critical:
        return u"critical"_s;
    case ThermalState::unknown:
        break;
    }
    return u"unknown"_s;
}

// Uptime is written in whole hours, rounded down: 5400 seconds are 1.5 hours and give "1h". A
// negative uptime is raised to 0 first.
QString machineLine(const platform::system::MachineFacts &facts)
{
    QStringList parts{u"memory=%1GB"_s.arg(facts.physicalMemory / gigabyte),
                      u"cores=%1"_s.arg(facts.activeProcessorCount),
                      u"thermal="_s + thermalWord(facts.thermalState),
                      u"lowPower="_s + boolText(facts.lowPower),
                      u"uptime=%1h"_s.arg(qint64(std::floor(std::max(0.0, facts.uptimeSeconds) / 3600)))};
    // When the free space is not known the part is left out, so that it cannot be mistaken for a
    // full disk.
    if (facts.freeDiskBytes)
        parts.append(u"freeDisk=%1GB"_s.arg(*facts.freeDiskBytes / gigabyte));
    return u"Machine: "_s + parts.join(u' ');
}

QString networkLine(const platform::system::NetworkFacts &network, const std::optional<QString> &region)
{
    // The test goes by the start of the name, case included: "utun3" matches "utun". True
    // therefore means that such an interface is listed, not that traffic passes through it.
    const bool vpn = std::any_of(network.interfaceNames.begin(), network.interfaceNames.end(), [](const QString &name) {
        return std::any_of(vpnPrefixes.begin(), vpnPrefixes.end(),
                           [&](const QString &prefix) { return name.startsWith(prefix); });
    });
    return u"Network: httpProxy="_s + boolText(network.httpProxy) + u" socksProxy="_s + boolText(network.socksProxy) +
           u" autoProxy="_s + boolText(network.autoProxy) + u" vpnInterface="_s + boolText(vpn) + u" region="_s +
           region.value_or(u"?"_s);
}

} // namespace

QCoro::Task<QStringList> machineLines(Sources sources)
{
    const platform::system::MachineFacts facts = co_await sources.system->machineFacts();
    QStringList lines{machineLine(facts)};
    // Without network facts there is no network line, and the region is not asked for either. With
    // them, an unknown region shows as "?".
    if (const auto network = sources.system->network())
        lines.append(networkLine(*network, sources.system->region()));
    co_return lines;
}

} // namespace Diagnostics::detail
