import QtQuick
import QtTest
import Orvinta

// The inline picker of the language and audio-source menus: its check mark follows the current choice, whatever
// the user clicked.
TestCase {
    id: testCase
    name: "ChoiceMenu"
    when: windowShown
    width: 300
    height: 300

    Component {
        id: picker
        ChoiceMenu {
            objectPrefix: "audioSource"
            choices: [{value: "system", title: "Computer Audio"}, {value: "microphone", title: "Microphone"},
                      {value: "both", title: "Both, Two-Way"}]
            current: "system"
            onChosen: value => current = value
        }
    }

    function checks(menu) {
        const marks = []
        for (let i = 0; i < menu.count; ++i)
            marks.push(menu.itemAt(i).checked)
        return marks
    }

    // Opens the menu and clicks the entry for `value`, as the user does.
    function click(menu, value) {
        menu.open()
        tryCompare(menu, "opened", true)
        const entry = findChild(menu.contentItem, "audioSource." + value)
        verify(entry !== null, value)
        mouseClick(entry)
        tryCompare(menu, "visible", false)
    }

    function test_theCheckMarkFollowsTheChoice_data() {
        return [
            {tag: "another entry", clicks: ["microphone"], marks: [false, true, false]},
            {tag: "the current entry again", clicks: ["system"], marks: [true, false, false]},
            {tag: "one entry after another", clicks: ["microphone", "both"], marks: [false, false, true]},
            {tag: "back to the first one", clicks: ["both", "system"], marks: [true, false, false]},
        ]
    }

    function test_theCheckMarkFollowsTheChoice(data) {
        const menu = createTemporaryObject(picker, testCase)
        compare(checks(menu), [true, false, false])
        for (const value of data.clicks)
            click(menu, value)
        compare(menu.current, data.clicks[data.clicks.length - 1])
        compare(checks(menu), data.marks)
    }

    function test_theCheckMarkFollowsAChoiceMadeElsewhere() {
        const menu = createTemporaryObject(picker, testCase)
        click(menu, "system")
        menu.current = "both"
        compare(checks(menu), [false, false, true])
    }

    // One choice of several: a round radio mark, filled on the current entry only, not a square check box.
    function test_theEntriesDrawRadioMarks() {
        const menu = createTemporaryObject(picker, testCase)
        menu.open()
        tryCompare(menu, "opened", true)
        for (let i = 0; i < menu.count; ++i) {
            const mark = menu.itemAt(i).indicator
            compare(mark.objectName, "radioMark", "entry " + i)
            verify(mark.width > 0 && mark.width === mark.height, "entry " + i)
            compare(mark.radius, mark.width / 2, "entry " + i)
            compare(mark.children[0].visible, i === 0, "entry " + i)
        }
        menu.close()
    }
}
