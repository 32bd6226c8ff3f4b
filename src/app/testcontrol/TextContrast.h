#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QRect>
#include <QRectF>
#include <QString>

#include <optional>

class QQuickWindow;

namespace testcontrol {

// How well each text a window shows stands out from what is drawn behind it, measured as the web's
// accessibility guidelines measure contrast (1:1 for equal colours up to 21:1 for black on white): the text's own
// colour, with the opacity of the text and of everything it stands in, over the colour most of the pixels just
// around it have in a picture of the window. A text needs 4.5:1; a symbol (a glyph of the icon font) and
// anything in a disabled control need 3:1.
struct TextContrast {
    QString text;
    // The objectName of the text or of the nearest named item it stands in ("" when none has one).
    QString owner;
    QRectF area;        // in the window, in its own (device-independent) pixels
    QColor colour;      // as drawn: over the background, opaque
    QColor background;
    double ratio = 1;
    double needed = 4.5;

    bool fallsShort() const { return ratio + 0.005 < needed; }
    // "<owner> "<text>" 3.12:1 (needs 4.5:1): #888888 over #ffffff".
    QString describe() const;

    // Every text shown in `window`, measured in `picture`, the window as it was drawn (QQuickWindow::grabWindow).
    // Texts under an open popup (a menu and what it covers) are not measured: they cannot be read.
    static QList<TextContrast> measure(QQuickWindow &window, const QImage &picture);
    // The colour most pixels of `picture` within `area` have, leaving out those within `except`; none when no
    // pixel is left.
    static std::optional<QColor> commonestColour(const QImage &picture, const QRect &area, const QRect &except = {});
};

} // namespace testcontrol
