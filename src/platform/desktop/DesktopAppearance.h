#pragma once

#include "platform/desktop/AppearanceHints.h"

#include <QDBusVariant>
#include <QObject>
#include <QString>

namespace platform {

// Follows what the desktop says about a light or a dark appearance: GTK_THEME and GTK's settings.ini are read when
// made; the freedesktop portal's settings (the color-scheme preference, and GNOME's color-scheme and GTK theme)
// arrive when the portal answers, and again whenever they change. Without a portal the first two stand.
// Main thread.
class DesktopAppearance : public QObject {
    Q_OBJECT
public:
    static constexpr auto portalService = "org.freedesktop.portal.Desktop";
    static constexpr auto portalPath = "/org/freedesktop/portal/desktop";
    static constexpr auto settingsInterface = "org.freedesktop.portal.Settings";

    // `gtkThemeVariable`: the value of GTK_THEME; `gtkSettingsFile`: the path of GTK's settings.ini; `portal`: the
    // bus name of the portal on the session bus.
    DesktopAppearance(const QString &gtkThemeVariable, const QString &gtkSettingsFile, QObject *parent = nullptr,
                      const QString &portal = QString::fromLatin1(portalService));
    // GTK_THEME and the settings.ini of this user's configuration folder.
    static DesktopAppearance *forThisUser(QObject *parent);

    const AppearanceHints &hints() const { return m_hints; }

signals:
    // The hints changed.
    void changed();

private slots:
    void settingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    void askPortal(const QString &group, const QString &key);
    void apply(const QString &group, const QString &key, const QVariant &value);

    QString m_portal;
    AppearanceHints m_hints;
    QString m_gtkThemeVariable;
    QString m_gtkSettingsTheme;
};

} // namespace platform
