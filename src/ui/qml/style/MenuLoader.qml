import QtQuick

// A menu made the first time it opens: `sourceComponent` is the menu. Until then neither the menu nor its entries
// exist, so a screen with menus costs nothing for them at its start. `open` says whether the menu is showing.
Loader {
    id: loader

    readonly property bool open: item ? item.visible : false

    // Makes the menu when it does not exist yet, then opens it at the place `placed(menu)` gives in `parent`'s
    // coordinates ({x, y}), as Menu.popup does; `placed` sees the menu made, with its size.
    function popup(parent, placed) {
        active = true
        const place = placed(item)
        item.popup(parent, place.x, place.y)
    }

    active: false
}
