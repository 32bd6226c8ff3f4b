/*
 * Asks the power profile daemon over D-Bus for its active profile, trying each known name in turn.
 * The first name that answers decides, whatever profile it reports; a failed call only moves on to
 * the next, so an unresponsive bus can block for twice the timeout.
 */
#include "platform/system/PowerProfiles.h"

#include <QDBusMessage>
#include <QDBusVariant>

namespace platform::system {

namespace {

struct DaemonName {
    const char *service;
    const char *path;
};

// The daemon moved from its own name to the UPower one (version 0.20); older systems still use the first.
constexpr DaemonName daemonNames[] = {
    {"org.freedesktop.UPower.PowerProfiles", "/org/freedesktop/UPower/PowerProfiles"},
    {"net.hadess.PowerProfiles", "/net/hadess/PowerProfiles"},
};

} // namespace

bool powerSaverActive(const QDBusConnection &bus, int timeoutMs)
{
    if (!bus.isConnected())
        return false;
    for (const auto &name : daemonNames) {
        const QString service = QString::fromLatin1(name.service);
        QDBusMessage get = QDBusMessage::createMethodCall(service, QString::fromLatin1(name.path),
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        // The daemon's interface has the same name as its service, so one string serves as both.
        get << service << QStringLiteral("ActiveProfile");
        const QDBusMessage reply = bus.call(get, QDBus::Block, timeoutMs);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            continue;
        // Properties.Get wraps the value in a D-Bus variant, which must be unwrapped before the
        // text can be compared.
        return qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant().toString()
            == QLatin1String("power-saver");
    }
    return false;
}

} // namespace platform::system
