import QtQuick
import QtQuick.Window

Window {
    id: window
    objectName: "main"
    title: qsTranslate("Orvinta", "Orvinta")
    width: 460
    height: 660
    minimumWidth: 400
    minimumHeight: 520
    visible: true
    color: palette.window
}
