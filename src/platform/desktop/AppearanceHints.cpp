/*
 * Decides between a dark and a light appearance from hints already collected, and fills the GTK
 * part of them from the text of a settings.ini. It does no file or bus access itself.
 */
#include "platform/desktop/AppearanceHints.h"

#include <QByteArray>
#include <QList>
#include <QRegularExpression>

namespace platform {

bool AppearanceHints::prefersDark() const
{
    switch (colorScheme) {
    case ColorScheme::dark:
        return true;
    case ColorScheme::light:
        return false;
    case ColorScheme::noPreference:
        break;
    }
    // Any other value, such as "default" or an empty one, decides nothing and leaves the choice to
    // the GTK theme.
    if (gnomeColorScheme == QLatin1String("prefer-dark"))
        return true;
    if (gnomeColorScheme == QLatin1String("prefer-light"))
        return false;
    return gtkPrefersDark || isDarkThemeName(gtkTheme);
}

// "dark" must stand between separators or the ends of the name: "Arc-Dark-solid" matches, "Darkly"
// does not.
bool AppearanceHints::isDarkThemeName(const QString &name)
{
    // A variant after a colon (GTK_THEME's form), or "dark" as a word of the name.
    static const QRegularExpression dark(QStringLiteral("(^|[-_:. ])dark($|[-_:. ])"),
                                         QRegularExpression::CaseInsensitiveOption);
    return dark.match(name).hasMatch();
}

// Keys that are absent leave their hints unchanged, and a repeated key takes its last value.
void AppearanceHints::readGtkSettings(const QByteArray &settingsIni, AppearanceHints &hints)
{
    bool inSettings = false;
    for (QByteArray line : settingsIni.split('\n')) {
        line = line.trimmed();
        if (line.startsWith('[')) {
            inSettings = line == "[Settings]";
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (!inSettings || equals < 0 || line.startsWith('#') || line.startsWith(';'))
            continue;
        // The line is split at its first equals sign and both halves are trimmed, so
        // "gtk-theme-name = Yaru-dark" works with or without the spaces.
        const QByteArray key = line.left(equals).trimmed();
        const QByteArray value = line.mid(equals + 1).trimmed();
        if (key == "gtk-theme-name")
            hints.gtkTheme = QString::fromUtf8(value);
        else if (key == "gtk-application-prefer-dark-theme")
            hints.gtkPrefersDark = value == "1" || value.toLower() == "true";
    }
}

} // namespace platform
