import QtQuick
import QtQuick.Window
import QtTest

// The application's main window as the application makes it (`mainWindow` and its `rootView` come from the test
// program).
TestCase {
    name: "MainWindow"

    function test_defaultAndMinimumSize() {
        verify(mainWindow !== null)
        compare(mainWindow.objectName, "main")
        compare(mainWindow.title, "Orvinta")
        compare(mainWindow.width, 460)
        // The default height, or as tall as the screen's free area allows with room for a title bar (the test's
        // screen is 600 pixels high).
        compare(mainWindow.height, Math.min(660, Screen.desktopAvailableHeight - 36))
        compare(mainWindow.minimumWidth, 400)
        // The minimum is the content's: the menu bar comes on top of it.
        verify(mainWindow.menuBar.height > 0)
        compare(mainWindow.minimumHeight, 520 + mainWindow.menuBar.height)
        mainWindow.height = mainWindow.minimumHeight
        tryCompare(mainWindow.contentItem, "height", 520)
        mainWindow.height = 660
    }

    // `width` × `height`: the sheet's size over the window as it is now.
    function checkSheet(flag, objectName, width, height) {
        rootView[flag] = true
        const sheet = findChild(mainWindow, objectName)
        verify(sheet !== null, objectName)
        tryCompare(sheet, "visible", true)
        compare(sheet.modality, Qt.WindowModal)
        compare(sheet.transientParent, mainWindow)
        // Over the middle of its window, whatever places windows (or nothing); a sheet wider than its window may be
        // kept on the screen by the platform.
        if (mainWindow.width >= width)
            compare(sheet.x + sheet.width / 2, mainWindow.x + mainWindow.width / 2, objectName)
        for (const [actual, expected] of [[sheet.width, width], [sheet.minimumWidth, width],
                                          [sheet.maximumWidth, width], [sheet.height, height],
                                          [sheet.minimumHeight, height], [sheet.maximumHeight, height]])
            compare(actual, expected, objectName)
        // Closed by the window manager: the flag follows.
        sheet.close()
        tryCompare(rootView, flag, false)
        compare(sheet.visible, false)
    }

    // Account keeps its own size; History covers its window, and is never smaller than its own size.
    function test_sheetsOpenOverTheirWindowAtTheirSize_data() {
        return [{tag: "default window", width: 460, height: 660},
                {tag: "large window", width: 1200, height: 900},
                {tag: "smallest window", width: 400, height: 520}]
    }

    function test_sheetsOpenOverTheirWindowAtTheirSize(data) {
        mainWindow.width = data.width
        mainWindow.height = data.height
        checkSheet("showsHistory", "historySheet", Math.max(420, data.width), Math.max(520, data.height))
        checkSheet("showsAccount", "accountSheet", 420, 560)
        mainWindow.width = 460
        mainWindow.height = 660
    }
}
