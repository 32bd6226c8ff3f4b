#pragma once

#include <QColor>
#include <QObject>
#include <qqmlintegration.h>

namespace ui {

// Colours that read: the contrast of two colours as the web's accessibility guidelines measure it (1:1 for equal
// colours up to 21:1 for black on white), and the least change of a colour that makes it reach a contrast
// against a background. The theme picks its text, accent and disabled colours with it, for whatever palette the
// desktop gives (light, dark, or a scheme whose highlight is too dark to read on its window).
class Contrast : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // The contrast of two colours, each drawn opaque.
    Q_INVOKABLE static double ratio(const QColor &a, const QColor &b);
    // `colour` drawn at its alpha over the opaque `background`.
    Q_INVOKABLE static QColor over(const QColor &colour, const QColor &background);
    // `colour` (drawn over `background`) made lighter or darker, whichever stands out from `background`, by as
    // little as reaches `minimum`; opaque. Its hue stays.
    Q_INVOKABLE static QColor readable(const QColor &colour, const QColor &background, double minimum);
    // `colour` with the least alpha, not less than its own, at which it reaches `minimum` over `background`.
    Q_INVOKABLE static QColor readableAlpha(const QColor &colour, const QColor &background, double minimum);
};

} // namespace ui
