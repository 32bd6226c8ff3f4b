import QtQuick
import QtQuick.Templates as T
import Orvinta

// One of the language bar's two menus: the chosen language's name across the whole capsule, which opens the
// picker. `choices` are the languages ({value, name}); those in `unavailable` are marked as not usable here.
T.Button {
    id: control

    property string title: ""
    property string languageName: ""
    property string current: ""
    property var choices: []
    property string objectPrefix: ""
    property var unavailable: []
    signal chosen(string value)

    implicitHeight: label.implicitHeight + 16
    implicitWidth: label.implicitWidth + 16
    opacity: enabled ? 1 : 0.45
    Accessible.name: title
    Accessible.role: Accessible.ButtonMenu

    background: GlassSurface {
        shape: GlassSurface.Capsule
        interactive: true
        pressed: control.down || menu.open
        // Only the answer to the pointer: the bar draws the surface.
        opacity: control.hovered || control.down || menu.open ? 1 : 0
    }

    contentItem: Text {
        id: label
        text: control.languageName
        font.pixelSize: Theme.callout
        font.weight: Font.Medium
        color: Theme.primaryText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    onClicked: menu.popup(control, () => ({x: 0, y: control.height}))
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    FocusRing {
        control: control
        controlRadius: height / 2
    }

    MenuLoader {
        id: menu
        sourceComponent: ChoiceMenu {
            title: control.title
            objectPrefix: control.objectPrefix
            unavailable: control.unavailable
            current: control.current
            choices: control.choices.map(choice => ({ value: choice.value, title: choice.name }))
            onChosen: value => control.chosen(value)
        }
    }
}
