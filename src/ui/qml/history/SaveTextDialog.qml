import QtQuick
import QtQuick.Window
import QtQuick.Dialogs
import QtQuick.Templates as T
import Orvinta

// "Save as Text…": the desktop's own file dialog where the platform theme offers one, else Qt's own. Qt's own is
// no window of its own but a popup inside the window it opens for, and the history sheet is too narrow for it
// (its size and date columns ran into each other, its name field was a stub): it gets a window of its own over
// the sheet instead, `saveAsTextWindow`, which it fills and which closes with it. In Qt's own the file is the name
// in its file name field, in the folder it shows (Qt's own makes no local file of a typed name), and Return in that
// field saves as its Save button does.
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
    // Qt's own dialog once it has been opened, and its file name field.
    property QtObject ownDialog: null
    property Item ownNameField: null

    function open() {
        const sheet = saver.Window.window
        // Each time on the proposed file: the dialog keeps the file it last took, which from Qt's own is no local
        // file, and would open on a folder of it (the folder the program was started in).
        dialog.currentFolder = saver.folder
        dialog.selectedFile = saver.file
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
            takeNameFrom(popup)
        }
    }

    // The name field shows the proposed name, then what the user types or picks in the list; never Qt's own
    // reading of a typed name once its editing ends (which cuts the name at a "#" or "?").
    function takeNameFrom(popup) {
        const field = OwnFileDialog.fileNameFieldIn(popup.footer)
        if (!field)
            return
        field.text = popup.fileName
        if (field === ownNameField)
            return
        ownDialog = popup
        ownNameField = field
        field.accepted.connect(saveOnReturn)
        popup.selectedFileChanged.connect(needANameToSave)
        // Its buttons take the lent palette for every state: a disabled Save would look as if it could be pressed.
        // Its label is greyed as a text that reads on the lightest part of the button's face (its thin strokes
        // draw it lighter than its colour: 5.5:1 for the colour draws the label at 3:1 or more).
        const save = saveButton()
        if (save) {
            save.palette.disabled.buttonText = Qt.binding(() => {
                const face = Qt.lighter(Theme.palette.button, 1.1)
                return Contrast.readable(Contrast.over(Theme.disabledText, face), face, 5.5)
            })
        }
    }

    function saveButton() {
        const buttons = OwnFileDialog.partsOf(ownDialog.footer).find(part => typeof part.standardButton === "function")
        return buttons ? buttons.standardButton(T.Dialog.Open) : null
    }

    // Save takes a name: Qt's own enables it again for an empty name once the field's editing ends.
    function needANameToSave() {
        const save = saveButton()
        if (save && ownNameField.text.length === 0)
            save.enabled = false
    }

    // Return in the name field presses Save, once the field has ended its editing (right after Return); an empty
    // name saves nothing and leaves the dialog open.
    function saveOnReturn() {
        if (ownNameField.text.length === 0)
            return
        Qt.callLater(() => {
            const save = saveButton()
            if (dialog.visible && save && save.enabled && save.visible)
                save.clicked()
        })
    }

    // The file chosen: the one the desktop's dialog names, or the one Qt's own has in its name field and folder.
    function chosenFile() {
        if (!drawsItsOwn || !ownNameField)
            return dialog.selectedFile
        return OwnFileDialog.fileIn(ownDialog.currentFolder, ownNameField.text, dialog.defaultSuffix)
    }

    FileDialog {
        id: dialog
        title: qsTranslate("Orvinta", "Save as Text…")
        fileMode: FileDialog.SaveFile
        // Qt's own dialog would say "Open" on a save.
        acceptLabel: qsTranslate("Orvinta", "Save")
        defaultSuffix: "txt"
        nameFilters: [qsTranslate("Orvinta", "Text Files (*.txt)")]
        onAccepted: {
            const file = saver.chosenFile()
            if (file.toString().length > 0)
                saver.chosen(file)
        }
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
