#include "ui/style/TextFit.h"

#include <QFontInfo>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

const QString ellipsis(QChar(0x2026));

// The places in `text` after its first character where a shown end may begin, in order: where a line may break
// (before a word; between two characters of a text written without spaces) or, with `type` Grapheme, before any
// character.
QList<qsizetype> startsIn(const QString &text, QTextBoundaryFinder::BoundaryType type)
{
    QList<qsizetype> starts;
    QTextBoundaryFinder finder(type, text);
    for (qsizetype at = finder.toNextBoundary(); at > 0 && at < text.size(); at = finder.toNextBoundary())
        starts << at;
    return starts;
}

} // namespace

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

namespace ui {

QString TextFit::tail(const QString &text, const QFont &font, qreal width, int maximumLines)
{
    if (text.isEmpty() || width <= 0 || maximumLines < 1)
        return text;
    // No character is drawn narrower than a fifth of the font's size, so no more characters than this can fit: the
    // search looks only at that much of the end, whatever the length of the text (a long monologue grows to
    // thousands of characters while it is spoken).
    const qreal narrowest = std::max<qreal>(1, QFontInfo(font).pixelSize() / 5.0);
    const qsizetype most = maximumLines * (static_cast<qsizetype>(width / narrowest) + 1);
    if (text.size() <= most && lineCount(text, font, width) <= maximumLines)
        return text;

    const QString end = text.right(most);
    const auto fits = [&](qsizetype start) { return lineCount(ellipsis + end.mid(start), font, width) <= maximumLines; };
    // The longer the end, the more lines it takes: the first start that fits gives the longest end.
    const auto firstFitting = [&](const QList<qsizetype> &starts) {
        return std::partition_point(starts.begin(), starts.end(), [&](qsizetype start) { return !fits(start); });
    };
    const auto atWords = startsIn(end, QTextBoundaryFinder::Line);
    if (const auto found = firstFitting(atWords); found != atWords.end())
        return ellipsis + end.mid(*found);
    // Not even the last word fits (a long word, a narrow width): its end, from any character.
    const auto atCharacters = startsIn(end, QTextBoundaryFinder::Grapheme);
    const auto found = firstFitting(atCharacters);
    if (found != atCharacters.end())
        return ellipsis + end.mid(*found);
    return ellipsis + end.mid(atCharacters.isEmpty() ? 0 : atCharacters.last());
}

} // namespace ui
