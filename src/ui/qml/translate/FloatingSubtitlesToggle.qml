import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Orvinta

// The toolbar's "Floating Subtitles" toggle: on, the floating panel shows while a meeting runs.
T.Button {
    id: control

    required property TranslateSettings settings

    objectName: "floatingSubtitlesToggle"
    text: qsTranslate("Orvinta", "Floating Subtitles")
    checkable: true
    checked: settings.showsFloatingSubtitles
    onToggled: settings.showsFloatingSubtitles = checked
    implicitWidth: 30
    implicitHeight: 28
    Accessible.name: text
    Accessible.checkable: true
    ToolTip.visible: hovered
    ToolTip.delay: 600
    ToolTip.text: qsTranslate("Orvinta", "Show subtitles in a floating panel above other apps")

    Keys.onReturnPressed: { toggle(); toggled() }
    Keys.onEnterPressed: { toggle(); toggled() }

    FocusRing {
        control: control
    }

    background: Rectangle {
        radius: 6
        color: control.checked ? Theme.chosenRow
                               : control.hovered ? Theme.surfaceHighlight : "transparent"
    }
    contentItem: Icon {
        symbol: "captions.bubble"
        size: Theme.body
        color: control.checked ? Theme.accent : Theme.secondaryText
    }
}
