/*
 * Asks for "xcb" only when QT_QPA_PLATFORM is empty and DISPLAY is not: with DISPLAY ":0" alone
 * the variable becomes "xcb".
 */
#include "ui/app/PlatformChoice.h"

#include <QtGlobal>

namespace ui {

QByteArray preferredPlatform(const QByteArray &requestedPlatform, const QByteArray &display)
{
    if (!requestedPlatform.isEmpty() || display.isEmpty())
        return {};
    return QByteArrayLiteral("xcb");
}

void preferX11Platform()
{
    const QByteArray platform = preferredPlatform(qgetenv("QT_QPA_PLATFORM"), qgetenv("DISPLAY"));
    if (!platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform);
}

} // namespace ui
