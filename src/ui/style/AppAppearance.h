#pragma once

#include <QObject>
#include <QPalette>

namespace platform {
class DesktopAppearance;
}

namespace ui {

// Gives the application the desktop's light or dark appearance, whichever way the desktop sets it. A Qt platform
// theme's palette (qt6ct's colour scheme, a desktop's own Qt theme) stands as it is when it is dark. Where it is
// light, or Qt's own, but the desktop prefers dark through its color-scheme preference or its GTK theme, a
// dark palette takes its place, and follows the preference when it changes later. Every window, menu and dialog
// reads the application palette, so all of them change together.
class AppAppearance : public QObject {
    Q_OBJECT
public:
    // Applies the appearance now and whenever `desktop` (kept, may be null) changes.
    explicit AppAppearance(platform::DesktopAppearance *desktop, QObject *parent = nullptr);

    static bool isDark(const QPalette &palette);
    static QPalette darkPalette();
    // The palette to use given the platform's and what the desktop prefers.
    static QPalette chosen(const QPalette &platform, bool desktopPrefersDark);

private:
    void apply();

    platform::DesktopAppearance *m_desktop;
    QPalette m_platform;
};

} // namespace ui
