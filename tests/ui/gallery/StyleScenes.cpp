// Scenes of the shared look: surfaces, buttons, symbols and text styles.
#include "Gallery.h"
#include "Scenes.h"

#include "ui/style/Icons.h"

#include <QQuickItem>

namespace gallery {

// The helper prefixes each file name with the gallery's resource path, so "Menus.qml" becomes
// qrc:/gallery/Menus.qml. The two menu scenes need their menus open before they are drawn.
void addStyleScenes(Gallery &gallery)
{
    const auto scene = [](const char *file) { return QUrl(QStringLiteral("qrc:/gallery/") + file); };
    gallery.render(QStringLiteral("surfaces"), scene("Surfaces.qml"), {}, true);
    gallery.render(QStringLiteral("buttons"), scene("Buttons.qml"), {}, true);
    // The callback calls a function on the scene's root by name, so the QML must keep a function
    // called openMenus.
    gallery.render(QStringLiteral("menus"), scene("Menus.qml"), {}, true,
                   [](QQuickItem &root) { QMetaObject::invokeMethod(&root, "openMenus"); });
    gallery.render(QStringLiteral("help-menu"), scene("HelpMenuScene.qml"), {}, true,
                   [](QQuickItem &root) { QMetaObject::invokeMethod(&root, "openMenus"); });
    gallery.render(QStringLiteral("text-styles"), scene("TextStyles.qml"), {}, true);
    gallery.render(QStringLiteral("icons"), scene("IconTable.qml"),
                   {{QStringLiteral("symbols"), ui::Icons::symbols()}});
}

} // namespace gallery
