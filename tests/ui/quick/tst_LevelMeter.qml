import QtQuick
import QtTest
import Orvinta

// The level meter draws only what changes: a new level at once (nothing animates between levels), a change too
// small to be seen not at all, and a level that fades out in silence comes to rest.
TestCase {
    name: "LevelMeter"
    when: windowShown

    Component {
        id: meter
        LevelMeter { width: 44; height: 36; barCount: 5 }
    }

    function barHeights(item) {
        const row = item.children[0]
        const heights = []
        for (let i = 0; i < row.children.length; ++i) {
            if (row.children[i].radius !== undefined)
                heights.push(row.children[i].height)
        }
        return heights
    }

    function test_aNewLevelIsDrawnAtOnce() {
        const item = createTemporaryObject(meter, this)
        item.level = 1
        compare(barHeights(item)[2], 36)
        item.level = 0
        compare(barHeights(item)[2], 0.18 * 36)
    }

    function test_aChangeTooSmallToSeeMovesNoBar() {
        const item = createTemporaryObject(meter, this, { level: 0.5 })
        const before = barHeights(item)
        item.level = 0.505 // 0.15 px for the middle bar
        compare(barHeights(item), before)
        item.level = 0.55 // 1.5 px
        verify(barHeights(item)[2] > before[2])
    }

    function test_aFadingLevelComesToRest() {
        const item = createTemporaryObject(meter, this, { level: 0.3 })
        const rest = barHeights(createTemporaryObject(meter, this, { level: 0 }))
        let level = 0.3
        for (let update = 0; update < 12; ++update)
            item.level = level *= 0.6 // how the session lets the level fall between updates
        compare(barHeights(item), rest)
    }
}
