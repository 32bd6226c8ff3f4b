import QtQuick
import Orvinta

// The content of the main window: the required-update screen while an update is required and no meeting is in
// progress; otherwise the main screen. Switching screens makes the new one afresh and removes the old one with
// everything in it (the translate screen and its work, the sheets).
Item {
    id: root

    required property RootViewModel model
    required property AppEnvironment app

    Loader {
        anchors.fill: parent
        sourceComponent: root.model.requiredUpdate ? requiredScreen : mainScreen
    }

    // From its own file, when an update is required: until then neither the screen nor the module that draws
    // its activity mark is loaded.
    Component {
        id: requiredScreen
        Loader {
            readonly property var update: root.model.requiredUpdate
            onUpdateChanged: if (item && update) item.model = update
            Component.onCompleted: setSource(Qt.resolvedUrl("../update/RequiredUpdateView.qml"), {model: update})
        }
    }

    Component {
        id: mainScreen
        MainScreen {
            model: root.model
            app: root.app
        }
    }

    Component.onCompleted: model.appear()
    Component.onDestruction: model.disappear()
}
