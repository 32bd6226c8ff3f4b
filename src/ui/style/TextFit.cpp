#include "ui/style/TextFit.h"

#include <QTextLayout>

#include <cmath>

namespace ui {

int TextFit::lineCount(const QString &text, const QFont &font, qreal width)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    int lines = 0;
    layout.beginLayout();
    for (auto line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    return lines;
}

int TextFit::pixelSize(const QString &text, const QFont &font, qreal width, int maximumLines, qreal minimumScale)
{
    const int largest = font.pixelSize() > 0 ? font.pixelSize() : qRound(font.pointSizeF());
    // A text that is not laid out yet (no width) keeps its size; so does one with nothing to shrink.
    if (text.isEmpty() || width <= 0 || maximumLines < 1 || largest <= 0)
        return largest;
    const int smallest = std::max(1, static_cast<int>(std::ceil(largest * minimumScale - 1e-9)));
    QFont sized = font;
    for (int size = largest; size > smallest; --size) {
        sized.setPixelSize(size);
        if (lineCount(text, sized, width) <= maximumLines)
            return size;
    }
    return smallest;
}

} // namespace ui
