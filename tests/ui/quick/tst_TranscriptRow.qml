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

    // A line whose translation is the line itself (English into English) shows it once, large; while its
    // translation has not come, "…" stands above the original.
    function test_aTranslationThatIsTheLineItselfIsShownOnce() {
        const item = createTemporaryObject(row, this, {original: "Good morning", isFinal: true})
        const [translation, original] = [item.children[0], item.children[1]]
        compare(translation.text, "…")
        verify(item.showsOriginal)
        compare(original.text, "Good morning")
        item.translation = "Good morning"
        compare(translation.text, "Good morning")
        verify(!item.showsOriginal)
        item.translation = "Good morning!"
        verify(item.showsOriginal)
    }

    // A minute of speech that is still one line.
    function longText(prefix) {
        let text = ""
        for (let i = 1; i <= 60; ++i)
            text += prefix + " sentence " + i + " goes on. "
        return text + "and these are the newest words"
    }

    function test_aLongLineBeingSpokenShowsItsNewestWords() {
        const item = createTemporaryObject(row, this, {original: longText("spoken"),
                                                       translation: longText("translated"),
                                                       showsEnd: true})
        const texts = [item.children[0], item.children[1]]
        for (const text of texts) {
            verify(text.text.startsWith("…"), text.text)
            verify(text.text.endsWith("the newest words"), text.text)
        }
        verify(texts[0].lineCount <= 4, texts[0].lineCount)
        verify(texts[1].lineCount <= 3, texts[1].lineCount)

        // Shown whole, as a saved meeting's page shows it.
        item.showsEnd = false
        compare(texts[0].text, longText("translated"))
        compare(texts[1].text, longText("spoken"))
    }
}
