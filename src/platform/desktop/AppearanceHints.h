#pragma once

#include <QString>

namespace platform {

// What the desktop says about a light or a dark appearance, in the ways Linux desktops say it besides a Qt
// platform theme's palette.
struct AppearanceHints {
    // The freedesktop portal's org.freedesktop.appearance color-scheme.
    enum class ColorScheme { noPreference = 0, dark = 1, light = 2 };

    ColorScheme colorScheme = ColorScheme::noPreference;
    // GNOME's org.gnome.desktop.interface color-scheme ("default", "prefer-dark", "prefer-light").
    QString gnomeColorScheme;
    // The GTK theme: GTK_THEME ("Adwaita:dark"), else GTK's settings.ini, else GNOME's gtk-theme setting.
    QString gtkTheme;
    // gtk-application-prefer-dark-theme in GTK's settings.ini.
    bool gtkPrefersDark = false;

    // The first that says anything decides: the color-scheme preference (the portal's, then GNOME's), then the
    // GTK theme (a dark variant, or the settings' dark preference).
    bool prefersDark() const;

    // Whether a GTK theme name names a dark theme: "Adwaita:dark", "Adwaita-dark", "Yaru-Dark", "Arc-Dark-solid".
    static bool isDarkThemeName(const QString &name);
    // The theme and the dark preference that a GTK settings.ini holds in its [Settings] group.
    static void readGtkSettings(const QByteArray &settingsIni, AppearanceHints &hints);

    friend bool operator==(const AppearanceHints &, const AppearanceHints &) = default;
};

} // namespace platform
