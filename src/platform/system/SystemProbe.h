#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace platform::system {

// The user's answer to a permission the application needs.
enum class Authorization { notDetermined, restricted, denied, authorized };

// The permissions behind capture and recognition, as the system reports them without asking anything.
struct Permissions {
    Authorization microphone = Authorization::notDetermined;
    Authorization speechRecognition = Authorization::notDetermined;
    bool systemAudio = false; // recording the computer's own sound is allowed
};

// How hot the machine runs, from cool to throttling hard; `unknown` when the system cannot tell.
enum class ThermalState { nominal, fair, serious, critical, unknown };

// A snapshot of the machine.
struct MachineFacts {
    std::uint64_t physicalMemory = 0; // bytes
    int activeProcessorCount = 0;
    ThermalState thermalState = ThermalState::unknown;
    bool lowPower = false;       // the system runs in its power-saving mode
    double uptimeSeconds = 0;    // since boot
    std::optional<std::uint64_t> freeDiskBytes; // free space for the user on the home folder's file system
};

// The network set-up as far as it matters to reaching the service.
struct NetworkFacts {
    bool httpProxy = false;      // web requests go through an HTTP(S) proxy
    bool socksProxy = false;     // ... or through a SOCKS proxy
    bool autoProxy = false;      // the proxy comes from an auto-configuration script
    QStringList interfaceNames;  // the network interfaces that are up (VPN tunnels among them)
};

// Reads the state of the running system: permissions, machine facts, network set-up and region. Main-thread
// calls; `machineFacts` does its slow reads elsewhere and may take a moment.
class SystemProbe {
public:
    virtual ~SystemProbe() = default;

    virtual Permissions permissions() = 0;
    virtual QCoro::Task<MachineFacts> machineFacts() = 0;
    // None when the system's proxy settings cannot be read.
    virtual std::optional<NetworkFacts> network() = 0;
    // The region of the user's locale ("JP"), or none when the locale names none.
    virtual std::optional<QString> region() = 0;

    // The probe of this system.
    static SystemProbe &standard();
};

} // namespace platform::system
