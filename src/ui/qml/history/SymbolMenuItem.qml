import QtQuick
import Orvinta

// A menu command with a symbol before its text; `tint` colours both (red for a destructive command).
AppMenuItem {
    labelIndent: 4
}
