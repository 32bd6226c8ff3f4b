import QtQuick
import QtTest
import Orvinta

TestCase {
    name: "Style"
    when: windowShown

    Component {
        id: surface
        GlassSurface { width: 60; height: 32 }
    }

    Component {
        id: button
        AppButton { text: "Start" }
    }

    function test_surfaceFollowsTheCallersShape_data() {
        return [
            { tag: "rounded rectangle", shape: GlassSurface.RoundedRectangle, radius: 14, fill: [0, 0, 60, 32, 14] },
            { tag: "capsule", shape: GlassSurface.Capsule, radius: 0, fill: [0, 0, 60, 32, 16] },
            { tag: "circle", shape: GlassSurface.Circle, radius: 0, fill: [14, 0, 32, 32, 16] }
        ]
    }

    function test_surfaceFollowsTheCallersShape(data) {
        const item = createTemporaryObject(surface, this, { shape: data.shape, cornerRadius: data.radius })
        const fill = item.children[0]
        compare([fill.x, fill.y, fill.width, fill.height, fill.radius], data.fill)
        compare(fill.border.width, 0.5)
    }

    function test_aDisabledButtonKeepsItsStyle() {
        const start = createTemporaryObject(button, this, { prominent: true, capsule: true })
        const fill = start.background.color
        const radius = start.background.radius
        start.enabled = false
        compare(start.background.color, fill)
        compare(start.background.radius, radius)
        compare(radius, start.height / 2)
        verify(start.opacity < 1)
    }

    function test_aProminentButtonIsFilledWithItsTint() {
        const stop = createTemporaryObject(button, this, { prominent: true, tint: Theme.red })
        compare(stop.background.color, Theme.red)
        const plain = createTemporaryObject(button, this, { prominent: false })
        compare(plain.background.color, Theme.buttonFill)
    }
}
