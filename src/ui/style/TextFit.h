#pragma once

#include <QFont>
#include <QObject>
#include <qqmlintegration.h>

namespace ui {

// Shrinks a text to fit: the largest whole pixel size from the font's own size down to `minimumScale` of it at
// which `text`, wrapped at word boundaries (or anywhere, for a word longer than the width) into `width`, takes at
// most `maximumLines` lines. When even the smallest size does not fit, the smallest size is returned and the view
// cuts the text at its last line. QML wraps with Text.Wrap, which breaks lines the same way.
class TextFit : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    static int pixelSize(const QString &text, const QFont &font, qreal width, int maximumLines, qreal minimumScale);
    // The number of lines `text` takes in `font` when wrapped into `width`.
    static int lineCount(const QString &text, const QFont &font, qreal width);

    Q_INVOKABLE int fittedPixelSize(const QString &text, const QFont &font, qreal width, int maximumLines,
                                    qreal minimumScale) const
    {
        return pixelSize(text, font, width, maximumLines, minimumScale);
    }
};

} // namespace ui
