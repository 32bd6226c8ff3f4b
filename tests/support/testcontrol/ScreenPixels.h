#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

namespace testing_support {

class AppUnderTest;

// What the X server shows, as a user sees it, to judge colours: a screenshot of the whole screen (taken with
// ImageMagick's import), the area an object of the application covers, and the contrast of colours as the
// web's accessibility guidelines measure it (1:1 for equal colours up to 21:1 for black on white).
namespace ScreenPixels {

QImage grabScreen();
// The object's area on the screen, `margin` pixels larger on each side; empty when it is not shown.
QRect areaOf(AppUnderTest &app, const QString &object, int margin = 0);
// The screen within the object's area (null when it is not shown).
QImage grab(AppUnderTest &app, const QString &object, int margin = 0);

// Keeps the screen as `<name>.png` in the folder ORVINTA_SCREENSHOTS names, when it names one, for a person to
// look at; does nothing otherwise.
void keepScreen(const QString &name);

// The colour most of the image's pixels have: the background of a label or an entry.
QColor background(const QImage &image);
// The largest contrast any pixel has against the background: what the text or symbol on it reaches.
double strongestContrast(const QImage &image);

} // namespace ScreenPixels

} // namespace testing_support
