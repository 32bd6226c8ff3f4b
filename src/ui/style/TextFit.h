#pragma once

#include <QFont>
#include <QObject>
#include <qqmlintegration.h>

namespace ui {

// Shrinks a text to fit: the largest whole pixel size from the font's own size down to `minimumScale` of it at
// which `text`, wrapped at word boundaries (or anywhere, for a word longer than the width) into `width`, takes at
// most `maximumLines` lines. When even the smallest size does not fit, the smallest size is returned and the view
// cuts the text at its last line. QML wraps with Text.Wrap, which breaks lines the same way.
//
// A text that still does not fit is cut at its head, so that its newest words stay on screen: `tail` keeps the
// longest end of the text that fits in the lines after a leading "…".
class TextFit : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    static int pixelSize(const QString &text, const QFont &font, qreal width, int maximumLines, qreal minimumScale);
    // The number of lines `text` takes in `font` when wrapped into `width`.
    static int lineCount(const QString &text, const QFont &font, qreal width);
    // `text` when it takes at most `maximumLines` lines; otherwise "…" followed by the longest end of `text` that
    // fits with it, starting where a line may break (a word, or any character of a text without spaces).
    static QString tail(const QString &text, const QFont &font, qreal width, int maximumLines);

    Q_INVOKABLE int fittedPixelSize(const QString &text, const QFont &font, qreal width, int maximumLines,
                                    qreal minimumScale) const
    {
        return pixelSize(text, font, width, maximumLines, minimumScale);
    }
    Q_INVOKABLE QString fittedTail(const QString &text, const QFont &font, qreal width, int maximumLines) const
    {
        return tail(text, font, width, maximumLines);
    }
};

} // namespace ui
