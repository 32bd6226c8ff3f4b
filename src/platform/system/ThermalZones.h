#pragma once

#include "platform/system/SystemProbe.h"

#include <QString>

namespace platform::system {

// How hot the machine runs, judged from the kernel's thermal zones under `root` (normally /sys/class/thermal):
// for each zone whose temperature and trip points can be read, the highest kind of trip point the temperature has
// reached ("active": fans run harder, fair; "passive": the processor is throttled, serious; "hot" or "critical":
// critical); nominal when no trip point is reached; unknown when no zone can be judged.
ThermalState thermalStateFromZones(const QString &root);

} // namespace platform::system
