#pragma once

#include "app/testcontrol/FrameCounter.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;
class QQuickItem;
class QQuickWindow;

namespace testcontrol {

// A control channel for end-to-end tests, built only into the test build of the application (never into the
// program users run). When the environment variable ORVINTA_TEST_CONTROL names a socket path, it listens there
// for local connections. Each request is one line of JSON and gets one line of JSON back:
//
//   {"command": "find",  "object": "<objectName>"}
//       → {"ok": true, "visible": b, "enabled": b, "x": .., "y": .., "width": .., "height": .., "frames": n}
//         (frames: what the item's window has drawn since a "redraw" first asked about it)
//         (x and y on the screen, for input tools such as xdotool)
//   {"command": "read",  "object": "<objectName>", "property": "<name>"}   → {"ok": true, "value": ...}
//   {"command": "texts", "object": "<objectName>"}
//       → {"ok": true, "texts": [{"text": .., "x": .., "y": .., "width": .., "height": ..}, ...]}: the texts shown
//         inside the item (labels, text fields and selectable texts), on the screen
//   {"command": "click", "object": "<objectName>"}
//       → a left click at the object's centre, delivered to its window as a mouse press and release:
//         {"ok": true, "x": .., "y": .. (in the window), "pressTakenBy": "<objectName or class of the item that
//         took the press, or none>"}; an object counts as shown once it has a size and its window is on the screen
//   {"command": "key",   "sequence": "Ctrl+Return"}   → the key press and release, to the active window
//   {"command": "type",  "text": "123-456"}
//       → {"ok": true, "object": "<objectName of the item that has the keyboard focus>"}; each character of the
//         text as the key press and release a keyboard sends for it (the key and the text it carries), to the
//         item with the keyboard focus in the active window, as typing would; "\n" is Return and "\t" is Tab.
//         Fails when no item there has the focus.
//
//   {"command": "redraw", "object": "<objectName>"}
//       → {"ok": true, "frames": n}: the frames the item's window has drawn so far (see "find"), then asks the
//         window to draw again; once "find" answers more frames than n, the screen shows the item as it is
//
//   {"command": "frameTimes", "object": "<objectName>", "after": n}
//       → {"ok": true, "first": k, "times": [ms, ...]}: when the item's window drew its frames numbered from n + 1
//         on (k numbers the first one given; the last 64 are kept), in CLOCK_MONOTONIC milliseconds
//
//   {"command": "contrast", "object": "<objectName>"}
//       → {"ok": true, "measured": n, "shortfalls": ["<what TextContrast::describe says>", ...]}: every text of the
//         object's window measured against what is drawn behind it (see TextContrast), and those that fall short
//
//   {"command": "frames"}
//       → {"ok": true, "total": n, "windows": {"<objectName or title>": n}}: frames drawn by each window since it
//         was first seen by this command (see FrameCounter)
//
// Failures answer {"ok": false, "error": "..."}. Objects are looked up by objectName in every window of the
// application, visible ones first; "text:<words>" names an item that shows those words (a button of Qt's own
// dialogs, whose parts have no objectName; a mnemonic mark & does not count). Everything runs on the main thread,
// between other events.
class TestControl : public QObject {
    Q_OBJECT

public:
    explicit TestControl(QObject *parent = nullptr);
    ~TestControl() override;

    // Starts listening on `socketPath`; false (with a warning) when that fails.
    bool listen(const QString &socketPath);
    // Listens on the path named by ORVINTA_TEST_CONTROL; nothing when it is not set.
    void listenFromEnvironment();

    // One request, answered (also used by the tests of the channel itself).
    QJsonObject handle(const QJsonObject &request);

private:
    // The "type" command.
    QJsonObject type(const QString &text);
    void accept();
    void readFrom(QLocalSocket *socket);

    QLocalServer *m_server = nullptr;
    FrameCounter m_frames;
};

// The QML object named `name` in the application's windows: a visible one when there is one.
QObject *findObject(const QString &name);

} // namespace testcontrol
