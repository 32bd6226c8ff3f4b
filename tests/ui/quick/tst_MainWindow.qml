import QtQuick
import QtTest

TestCase {
    name: "MainWindow"

    function test_defaultAndMinimumSize() {
        const component = Qt.createComponent("qrc:/Orvinta/qml/Main.qml")
        verify(component.status === Component.Ready, component.errorString())
        const window = createTemporaryObject(component, null)
        verify(window !== null)
        compare(window.objectName, "main")
        compare(window.title, "Orvinta")
        compare(window.width, 460)
        compare(window.height, 660)
        compare(window.minimumWidth, 400)
        compare(window.minimumHeight, 520)
    }
}
