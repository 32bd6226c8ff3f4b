import QtQuick
import QtQuick.Window
import QtQuick.Dialogs
import Orvinta

// "Save as Text…": the desktop's own file dialog where the platform theme offers one, else Qt's own. Qt's own is
// no window of its own but a popup inside the window it opens for, and the history sheet is too narrow for it
// (its size and date columns ran into each other, its name field was a stub): it gets a window of its own over
// the sheet instead, `saveAsTextWindow`, which it fills and which closes with it.
Item {
    id: saver

    // The folder the dialog opens on and the file name it proposes.
    property url folder
    property url file
    // The user chose where to save.
    signal chosen(url file)

    // Whether the dialog is Qt's own; known once it has been opened (which dialog Qt uses does not change).
    property bool drawsItsOwn: false
    // The window Qt's own dialog opens in.
    readonly property alias ownDialogWindow: host

    function open() {
        const sheet = saver.Window.window
        if (!drawsItsOwn) {
            dialog.parentWindow = sheet
            dialog.open()
            if (!OwnFileDialog.openIn(sheet))
                return
            drawsItsOwn = true
            dialog.close()
        }
        // Over the middle of the sheet, on the sheet's screen.
        const screen = saver.Screen
        host.x = Math.max(screen.virtualX, Math.min(sheet.x + Math.round((sheet.width - host.width) / 2),
                                                    screen.virtualX + screen.width - host.width))
        host.y = Math.max(screen.virtualY, Math.min(sheet.y + Math.round((sheet.height - host.height) / 2),
                                                    screen.virtualY + screen.height - host.height))
        host.show()
        dialog.parentWindow = host
        dialog.open()
        const popup = OwnFileDialog.openIn(host)
        if (popup) {
            // The header and the parts in it (title, folder bar) keep the light colours they were made with unless
            // each is given the palette too.
            Theme.lendPalette(popup)
            for (const part of OwnFileDialog.partsOf(popup.header))
                Theme.lendPalette(part)
            // Its header and footer are drawn in the palette's bevel colour ("light"), which a dark desktop's
            // scheme may keep light under light text: they take the shade of a menu instead.
            popup.palette.light = Qt.binding(() => Theme.menuBackground)
            // The folder bar's background is a plain white rectangle whatever the palette, under folder names in
            // the palette's text colour: it takes the colour of a text field instead.
            const folderBar = OwnFileDialog.folderBarIn(popup.header)
            if (folderBar && folderBar.background)
                folderBar.background.color = Qt.binding(() => Theme.palette.base)
            popup.width = Qt.binding(() => host.width)
            popup.height = Qt.binding(() => host.height)
        }
    }

    FileDialog {
        id: dialog
        title: qsTranslate("Orvinta", "Save as Text…")
        fileMode: FileDialog.SaveFile
        // Qt's own dialog would say "Open" on a save.
        acceptLabel: qsTranslate("Orvinta", "Save")
        currentFolder: saver.folder
        selectedFile: saver.file
        defaultSuffix: "txt"
        nameFilters: [qsTranslate("Orvinta", "Text Files (*.txt)")]
        onAccepted: saver.chosen(selectedFile)
        onVisibleChanged: {
            if (!visible)
                host.hide()
        }
    }

    Window {
        id: host
        objectName: "saveAsTextWindow"
        title: dialog.title
        transientParent: saver.Window.window
        flags: Qt.Dialog
        modality: Qt.WindowModal
        width: 680
        height: 500
        minimumWidth: 560
        minimumHeight: 380
        color: Theme.windowBackground
        onClosing: dialog.close()
        Component.onCompleted: Theme.lendPalette(host)
    }
}
