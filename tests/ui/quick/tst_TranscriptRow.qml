import QtQuick
import QtTest
import Orvinta

// A transcript row fades its translation in when the first one arrives; later changes of it while the line is
// spoken are drawn at once, so a meeting does not keep the window animating.
TestCase {
    name: "TranscriptRow"
    when: windowShown

    Component {
        id: row
        TranscriptRow { width: 300; original: "hello"; translation: ""; isMine: false; isFinal: false }
    }

    function test_onlyTheFirstTranslationFadesIn() {
        const item = createTemporaryObject(row, this)
        const translation = item.children[0]
        compare(translation.text, "…")
        compare(translation.opacity, 1)

        item.translation = "bonjour"
        verify(translation.opacity < 1)
        tryCompare(translation, "opacity", 1)

        item.translation = "bonjour à tous"
        compare(translation.text, "bonjour à tous")
        compare(translation.opacity, 1)
    }
}
