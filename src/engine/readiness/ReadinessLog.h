#pragma once

#include <QString>

// The log category of every readiness line, and how its lines write a flag.
namespace readiness_log {

inline const QString category = QStringLiteral("readiness");

inline QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace readiness_log
