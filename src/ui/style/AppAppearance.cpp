/*
 * Chooses between the palette the application started with and a built-in dark one, and installs
 * the choice for the whole application. Each change of the desktop's hints runs `apply` again,
 * which judges the saved starting palette and not the one now installed, so the light look can
 * come back. The QGuiApplication must exist before this object is made.
 */
#include "ui/style/AppAppearance.h"

#include "platform/desktop/DesktopAppearance.h"

#include <QGuiApplication>

namespace ui {

// The platform palette is saved before `apply` replaces it. Read back later, it could be our own
// dark palette, which `chosen` would then keep even after the desktop turned light.
AppAppearance::AppAppearance(platform::DesktopAppearance *desktop, QObject *parent)
    : QObject(parent), m_desktop(desktop), m_platform(QGuiApplication::palette())
{
    if (m_desktop)
        connect(m_desktop, &platform::DesktopAppearance::changed, this, &AppAppearance::apply);
    apply();
}

bool AppAppearance::isDark(const QPalette &palette)
{
    // Judged by the window background alone; exactly 0.5 counts as light. The window colour of
    // `darkPalette`, #2b2b2e, has a lightness of about 0.17 and so is dark.
    return palette.color(QPalette::Active, QPalette::Window).lightnessF() < 0.5;
}

QPalette AppAppearance::darkPalette()
{
    const QColor window(0x2b, 0x2b, 0x2e);
    const QColor text(0xf2, 0xf2, 0xf2);
    const QColor base(0x1f, 0x1f, 0x22);
    const QColor button(0x3a, 0x3a, 0x3e);
    const QColor highlight(0x3d, 0x8b, 0xe0);
    const QColor disabledText(0x8e, 0x8e, 0x93);
    QPalette palette(button, window);
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        // Disabled items get grey text, and their selection falls back to the button colour so
        // that it does not stand out.
        const bool disabled = group == QPalette::Disabled;
        palette.setColor(group, QPalette::Window, window);
        palette.setColor(group, QPalette::WindowText, disabled ? disabledText : text);
        palette.setColor(group, QPalette::Base, base);
        palette.setColor(group, QPalette::AlternateBase, window.lighter(115));
        palette.setColor(group, QPalette::Text, disabled ? disabledText : text);
        palette.setColor(group, QPalette::PlaceholderText, disabledText);
        palette.setColor(group, QPalette::Button, button);
        palette.setColor(group, QPalette::ButtonText, disabled ? disabledText : text);
        palette.setColor(group, QPalette::BrightText, Qt::white);
        // The factors are percentages of the colour's HSV value: the button's 62 becomes 93 with
        // lighter(150) and about 41 with darker(150).
        palette.setColor(group, QPalette::Light, button.lighter(150));
        palette.setColor(group, QPalette::Midlight, button.lighter(125));
        palette.setColor(group, QPalette::Mid, button.darker(125));
        palette.setColor(group, QPalette::Dark, button.darker(150));
        palette.setColor(group, QPalette::Shadow, Qt::black);
        palette.setColor(group, QPalette::Highlight, disabled ? button : highlight);
        palette.setColor(group, QPalette::HighlightedText, disabled ? disabledText : Qt::white);
        palette.setColor(group, QPalette::Link, highlight.lighter(120));
        palette.setColor(group, QPalette::LinkVisited, QColor(0xb0, 0x8c, 0xe8));
        palette.setColor(group, QPalette::ToolTipBase, button);
        palette.setColor(group, QPalette::ToolTipText, text);
    }
    return palette;
}

QPalette AppAppearance::chosen(const QPalette &platform, bool desktopPrefersDark)
{
    // A dark platform palette stays even when the desktop does not prefer dark; only a light one
    // gives way.
    if (isDark(platform) || !desktopPrefersDark)
        return platform;
    return darkPalette();
}

void AppAppearance::apply()
{
    // Without a desktop object there is no preference, and the platform's palette is used.
    const QPalette palette = chosen(m_platform, m_desktop && m_desktop->hints().prefersDark());
    // Set even when it is the platform's own: Qt Quick Controls then draw menus and dialogs from it too.
    QGuiApplication::setPalette(palette);
}

} // namespace ui
