/*
 * Reduces the kernel's thermal zones to one state. Each zone's temperature is compared with its
 * trip points to give a level, the highest level of all zones wins, and that is mapped to the
 * public state at the end. Files that are missing or unreadable leave a zone or trip point
 * unjudged instead of failing the whole reading.
 */
#include "platform/system/ThermalZones.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <optional>

namespace platform::system {

namespace {

std::optional<qint64> readNumber(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool ok = false;
    // The conversion also fails on empty text, so an empty file gives none and not zero.
    const qint64 value = file.read(64).trimmed().toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

QByteArray readWord(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(64).trimmed() : QByteArray();
}

// Ordered from cool to hot, so that the hottest zone wins with std::max.
enum class Level { unjudged, nominal, fair, serious, critical };

Level levelOfTrip(const QByteArray &type)
{
    if (type == "active")
        return Level::fair;
    if (type == "passive")
        return Level::serious;
    if (type == "hot" || type == "critical")
        return Level::critical;
    // An unknown type, or the empty word from an unreadable type file, lands here and is skipped
    // by the caller.
    return Level::unjudged;
}

Level levelOfZone(const QDir &zone)
{
    const auto temperature = readNumber(zone.filePath(QStringLiteral("temp")));
    if (!temperature)
        return Level::unjudged;
    Level level = Level::unjudged;
    // Trip points are numbered from 0 without a known count, so the first one whose temperature
    // cannot be read ends the loop.
    for (int i = 0;; ++i) {
        const QString prefix = QStringLiteral("trip_point_%1_").arg(i);
        const auto tripTemperature = readNumber(zone.filePath(prefix + QStringLiteral("temp")));
        if (!tripTemperature)
            break;
        const Level tripLevel = levelOfTrip(readWord(zone.filePath(prefix + QStringLiteral("type"))));
        // Drivers mark unused trip points with a zero or negative temperature.
        if (*tripTemperature <= 0 || tripLevel == Level::unjudged)
            continue;
        // One usable trip point lifts the zone to at least nominal. At 72000 with a passive point
        // at 70000 and a critical one at 100000, the first gives serious, the second only nominal,
        // and the zone stays serious.
        level = std::max({level, Level::nominal, *temperature >= *tripTemperature ? tripLevel : Level::nominal});
    }
    return level;
}

} // namespace

ThermalState thermalStateFromZones(const QString &root)
{
    const QDir folder(root);
    Level level = Level::unjudged;
    // The zones in sysfs are symbolic links to directories, which QDir::Dirs includes. With no
    // zones the level stays unjudged and the result is unknown.
    for (const QString &name : folder.entryList({QStringLiteral("thermal_zone*")}, QDir::Dirs | QDir::NoDotAndDotDot))
        level = std::max(level, levelOfZone(QDir(folder.filePath(name))));
    switch (level) {
    case Level::nominal:
        return ThermalState::nominal;
    case Level::fair:
        return ThermalState::fair;
    case Level::serious:
        return ThermalState::serious;
    case Level::critical:
        return ThermalState::critical;
    case Level::unjudged:
        break;
    }
    return ThermalState::unknown;
}

} // namespace platform::system
