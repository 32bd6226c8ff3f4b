import QtQuick
import QtQuick.Window
import Orvinta

// A sheet: a modal window of its own fixed size (`ownSize`) over the main window, shown while `shown` is true. A
// sheet that `coversItsWindow` opens at least as large as its window, so nothing of the window shows around it.
// Its content is made each time it opens and removed when it closes. Closing it (by the window manager or Escape)
// asks the owner to stop showing it through `dismissed`.
Window {
    id: sheet

    property bool shown: false
    property Component content
    required property size ownSize
    property bool coversItsWindow: false
    signal dismissed()

    flags: Qt.Dialog | Qt.CustomizeWindowHint | Qt.WindowTitleHint | Qt.WindowCloseButtonHint
    modality: Qt.WindowModal
    width: ownSize.width
    height: ownSize.height
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    color: Theme.windowBackground

    // The sheet opens over the middle of the window it belongs to, as a window manager puts a dialog; without one
    // nothing else would move it from the screen's corner, where its window showed beside it.
    function showOrHide() {
        if (shown && transientParent && coversItsWindow) {
            width = Math.max(ownSize.width, transientParent.width)
            height = Math.max(ownSize.height, transientParent.height)
        }
        if (shown && transientParent) {
            x = transientParent.x + Math.round((transientParent.width - width) / 2)
            y = transientParent.y + Math.max(0, Math.round((transientParent.height - height) / 2))
        }
        visible = shown
    }

    onShownChanged: showOrHide()
    Component.onCompleted: {
        Theme.lendPalette(sheet)
        showOrHide()
    }
    onClosing: dismissed()

    Loader {
        anchors.fill: parent
        active: sheet.shown
        sourceComponent: sheet.content
    }

    Shortcut {
        sequences: [StandardKey.Cancel]
        onActivated: sheet.dismissed()
    }
}
