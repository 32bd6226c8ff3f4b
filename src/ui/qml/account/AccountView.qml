import QtQuick
import Orvinta

// The account sheet's content: made each time the sheet opens (420 × 560), removed when it closes.
Item {
    required property AppEnvironment app
}
