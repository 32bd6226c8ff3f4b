/*
 * Gathers the appearance hints from GTK's settings at construction and from the desktop portal
 * over the session bus later. Replies to the first questions and later change signals both end in
 * apply, which updates one hint and emits changed only when something differs. The constructor
 * does not wait for the portal, so hints() first shows the GTK values alone.
 */
#include "platform/desktop/DesktopAppearance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace platform {

namespace {

const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString gnomeGroup = QStringLiteral("org.gnome.desktop.interface");
const QString colorSchemeKey = QStringLiteral("color-scheme");
const QString gtkThemeKey = QStringLiteral("gtk-theme");

// The portal's Read wraps the value in one variant more than its interface says (older portals) or not.
QVariant unwrapped(QVariant value)
{
    // Peels off variant after variant until a plain value is left, so a 1 wrapped twice and a 1
    // wrapped once both come out as 1.
    while (value.canConvert<QDBusVariant>() && value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

DesktopAppearance::DesktopAppearance(const QString &gtkThemeVariable, const QString &gtkSettingsFile,
                                     QObject *parent, const QString &portal)
    : QObject(parent), m_portal(portal), m_gtkThemeVariable(gtkThemeVariable)
{
    QFile settings(gtkSettingsFile);
    // At most 64 KiB are read. A file that cannot be opened leaves the default hints.
    if (settings.open(QIODevice::ReadOnly))
        AppearanceHints::readGtkSettings(settings.read(64 * 1024), m_hints);
    // The file's theme is remembered before GTK_THEME can replace it, since apply falls back to it
    // when the desktop reports an empty theme name.
    m_gtkSettingsTheme = m_hints.gtkTheme;
    if (!m_gtkThemeVariable.isEmpty())
        m_hints.gtkTheme = m_gtkThemeVariable;

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Subscribing comes before asking, so a change made while the questions are under way is still
    // heard. The slot is named by its signature as text and must be kept in step with
    // settingChanged.
    bus.connect(m_portal, QString::fromLatin1(portalPath),
                QString::fromLatin1(settingsInterface), QStringLiteral("SettingChanged"), this,
                SLOT(settingChanged(QString, QString, QDBusVariant)));
    askPortal(appearanceGroup, colorSchemeKey);
    askPortal(gnomeGroup, colorSchemeKey);
    askPortal(gnomeGroup, gtkThemeKey);
}

DesktopAppearance *DesktopAppearance::forThisUser(QObject *parent)
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return new DesktopAppearance(qEnvironmentVariable("GTK_THEME"),
                                 QDir(config).filePath(QStringLiteral("gtk-3.0/settings.ini")), parent);
}

void DesktopAppearance::askPortal(const QString &group, const QString &key)
{
    QDBusMessage call = QDBusMessage::createMethodCall(m_portal, QString::fromLatin1(portalPath),
                                                       QString::fromLatin1(settingsInterface), QStringLiteral("Read"));
    call << group << key;
    // Without a portal the call fails at once; a portal that hangs is given the bus's own time limit.
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    // The watcher is a child of this object, so no reply is handled after destruction. An error or
    // an empty reply leaves the hints as they are.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, group, key] {
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            apply(group, key, unwrapped(reply.arguments().constFirst()));
    });
}

void DesktopAppearance::settingChanged(const QString &group, const QString &key, const QDBusVariant &value)
{
    apply(group, key, unwrapped(value.variant()));
}

void DesktopAppearance::apply(const QString &group, const QString &key, const QVariant &value)
{
    // Works on a copy so that the old and new hints can be compared at the end.
    AppearanceHints hints = m_hints;
    if (group == appearanceGroup && key == colorSchemeKey) {
        // Values outside 0 to 2 count as no preference, and so does a value that is not a number,
        // because toUInt then gives 0.
        const uint scheme = value.toUInt();
        hints.colorScheme = scheme <= 2 ? AppearanceHints::ColorScheme(scheme)
                                        : AppearanceHints::ColorScheme::noPreference;
    } else if (group == gnomeGroup && key == colorSchemeKey) {
        hints.gnomeColorScheme = value.toString();
    } else if (group == gnomeGroup && key == gtkThemeKey) {
        // GTK_THEME overrides the desktop's theme, which overrides settings.ini.
        if (m_gtkThemeVariable.isEmpty())
            hints.gtkTheme = value.toString().isEmpty() ? m_gtkSettingsTheme : value.toString();
    } else {
        // The signal reports every portal setting, so unrelated groups and keys end here.
        return;
    }
    if (hints == m_hints)
        return;
    // Stored before the signal, so that receivers calling hints() see the new values.
    m_hints = hints;
    emit changed();
}

} // namespace platform
