#pragma once

#include "core/SerialQueue.h"
#include "platform/system/SystemProbe.h"

#include <QDBusConnection>
#include <QLocale>
#include <QProcessEnvironment>

#include <functional>

namespace platform::system {

// The probe of a Linux desktop. Linux has no permission model for the microphone, speech recognition or the
// computer's sound, so all three are granted. Machine facts come from sysconf, /proc/uptime, the kernel's thermal
// zones, the home folder's file system and power-profiles-daemon; they are read on a worker thread. Proxies come
// from the standard proxy variables, which can always be read; nothing configures an auto-proxy script there.
class LinuxSystemProbe final : public SystemProbe {
public:
    // Where the facts are read; the defaults are the real system's.
    struct Sources {
        QString uptimeFile = QStringLiteral("/proc/uptime");
        QString thermalRoot = QStringLiteral("/sys/class/thermal");
        QString homeFolder;                            // empty: the user's home folder
        std::function<QDBusConnection()> powerBus;     // empty: the system bus
        std::optional<QProcessEnvironment> environment; // none: this process's environment
        std::optional<QLocale> locale;                 // none: the system locale at each call
    };

    LinuxSystemProbe();
    explicit LinuxSystemProbe(Sources sources);

    Permissions permissions() override;
    QCoro::Task<MachineFacts> machineFacts() override;
    std::optional<NetworkFacts> network() override;
    std::optional<QString> region() override;

    // The seconds since boot from the text of /proc/uptime ("12345.67 54321.00"); none when it has no number.
    static std::optional<double> parseUptime(const QByteArray &text);

private:
    static MachineFacts readMachineFacts(const Sources &sources);

    Sources m_sources;
    core::SerialQueue m_worker;
};

} // namespace platform::system
