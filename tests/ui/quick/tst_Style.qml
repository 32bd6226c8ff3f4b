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

    // The colour seen where `top` is drawn at `opacity` over `bottom`.
    function over(top, bottom, opacity) {
        const a = top.a * opacity
        return Qt.rgba(top.r * a + bottom.r * (1 - a), top.g * a + bottom.g * (1 - a), top.b * a + bottom.b * (1 - a), 1)
    }

    function luminance(c) {
        const f = v => v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4)
        return 0.2126 * f(c.r) + 0.7152 * f(c.g) + 0.0722 * f(c.b)
    }

    function contrast(a, b) {
        const [l1, l2] = [luminance(a), luminance(b)].sort((x, y) => y - x)
        return (l1 + 0.05) / (l2 + 0.05)
    }

    function test_aDisabledButtonKeepsItsStyle() {
        const start = createTemporaryObject(button, this, { prominent: true, capsule: true })
        const radius = start.background.radius
        const hue = start.background.color.hslHue
        start.enabled = false
        compare(start.background.radius, radius)
        compare(radius, start.height / 2)
        // Still filled with its tint, paler.
        fuzzyCompare(start.background.color.hslHue, hue, 0.02)
        verify(start.background.color.hslLightness > Theme.accent.hslLightness)

        // Still bordered, with a grey label.
        const bordered = createTemporaryObject(button, this, { prominent: false })
        const border = bordered.background.border.width
        bordered.enabled = false
        compare(bordered.background.border.width, border)
        compare(bordered.labelColor, Theme.secondaryText)
    }

    function test_aDisabledFilledButtonStaysReadable_data() {
        return [{ tag: "accent", tint: Theme.accent, prominent: true }, { tag: "red", tint: Theme.red, prominent: true },
                { tag: "bordered", tint: Theme.accent, prominent: false }]
    }

    function test_aDisabledFilledButtonStaysReadable(data) {
        const start = createTemporaryObject(button, this, { prominent: data.prominent, tint: data.tint, enabled: false })
        const fill = over(start.background.color, Theme.windowBackground, start.opacity)
        const label = over(start.labelColor, fill, start.opacity)
        const ratio = contrast(label, fill)
        verify(ratio >= 3, "label contrast " + ratio.toFixed(2))
    }

    function test_aProminentButtonIsFilledWithItsTint() {
        const stop = createTemporaryObject(button, this, { prominent: true, tint: Theme.red })
        compare(stop.background.color, Theme.red)
        const plain = createTemporaryObject(button, this, { prominent: false })
        compare(plain.background.color, Theme.buttonFill)
    }
}
