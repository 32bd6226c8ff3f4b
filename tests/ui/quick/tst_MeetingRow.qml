import QtQuick
import QtTest
import Orvinta

// A history row's backup badge: "Backed up" and "Only on this device" read apart at a glance.
TestCase {
    id: testCase
    name: "MeetingRow"
    when: windowShown
    width: 300
    height: 200

    Component {
        id: row
        MeetingRow {
            startedAt: "5 March 2025 at 15:07"
            preview: "Shall we start?"
            caption: "Japanese → English · 12 min"
            badgeSymbol: "checkmark.icloud"
            badgeLabel: "Backed up"
            showsCloudState: true
        }
    }

    function test_theTwoBackupBadgesDiffer() {
        const backedUp = findChild(createTemporaryObject(row, testCase), "cloudBadge")
        const local = findChild(createTemporaryObject(row, testCase, { badgeSymbol: "icloud.slash",
                                                                      badgeLabel: "Only on this device" }),
                                "cloudBadge")
        verify(backedUp !== null && local !== null)
        verify(!Qt.colorEqual(backedUp.color, local.color), "both badges are drawn in one colour")
        // Large enough to tell the two symbols apart: the size of the text beside them.
        compare(backedUp.size, Theme.body)
        compare(local.size, Theme.body)
    }
}
