import QtQuick
import Orvinta

// The history sheet's content: made each time the sheet opens (420 × 520), removed when it closes.
Item {
    required property AppEnvironment app
}
