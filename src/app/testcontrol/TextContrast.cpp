/*
 * Walks the item tree of a window alongside a picture of it and compares the colour of the texts
 * it meets with the pixels around them. TextContrast::measure first collects the rectangles of
 * open popups, then starts Walk::visit at the content item. visit hands the accumulated opacity
 * and clip down to the children, and Walk::measure turns a text item into a result in the shared
 * list. Item geometry is in device-independent pixels, so it is scaled by the picture's device
 * pixel ratio before pixels are read.
 */
#include "app/testcontrol/TextContrast.h"

#include "ui/style/Contrast.h"

#include <QFont>
#include <QHash>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>

namespace testcontrol {

namespace {

bool isText(const QQuickItem *item)
{
    // Qt's item classes are private, so they are matched by name; inherits also accepts
    // subclasses, which brings in the labels, text fields and text areas of Qt Quick Controls.
    return item->inherits("QQuickText") || item->inherits("QQuickTextEdit") || item->inherits("QQuickTextInput");
}

// The colour most pixels of `picture` have in the ring `width` pixels wide just outside `area` (within `bounds`),
// or inside `area` when nothing of the ring is: what a text is drawn on, whatever share of its own box its
// glyphs fill.
QColor backgroundAround(const QImage &picture, const QRect &area, const QRect &bounds, int width)
{
    const QRect outer = area.adjusted(-width, -width, width, width).intersected(bounds);
    // The text's own box is left out, so bold glyphs that fill most of it cannot pass for the
    // background.
    if (const auto ring = TextContrast::commonestColour(picture, outer, area))
        return *ring;
    return TextContrast::commonestColour(picture, area.intersected(bounds)).value_or(QColor(Qt::black));
}

QString ownerOf(const QQuickItem *item)
{
    for (; item; item = item->parentItem()) {
        if (!item->objectName().isEmpty())
            return item->objectName();
    }
    return {};
}

struct Walk {
    QQuickWindow &window;
    const QImage &picture;
    QList<QRectF> covered; // the popups open in the window's overlay, and their dimming
    QList<TextContrast> found;

    void visit(QQuickItem *item, double opacity, QRectF clip, bool inOverlay)
    {
        if (!item->isVisible())
            return;
        // Opacities multiply down the tree: an item at 0.5 inside a parent at 0.5 is drawn at
        // 0.25.
        opacity *= item->opacity();
        if (opacity <= 0.001)
            return;
        // clip is this call's own copy, so narrowing it affects this item and its descendants but
        // not its siblings.
        if (item->clip())
            clip = clip.intersected(item->mapRectToScene(QRectF(0, 0, item->width(), item->height())));
        if (clip.isEmpty())
            return;
        if (isText(item))
            measure(item, opacity, clip, inOverlay);
        // Once below the overlay the flag stays set, so a popup's own texts are not dropped for
        // lying within the popup's rectangle.
        for (QQuickItem *child : item->childItems())
            visit(child, opacity, clip, inOverlay || item->inherits("QQuickOverlay"));
    }

    void measure(QQuickItem *item, double opacity, const QRectF &clip, bool inOverlay)
    {
        const QString text = item->property("text").toString().trimmed();
        if (text.isEmpty())
            return;
        const QRectF area = item->mapRectToScene(item->boundingRect()).intersected(clip);
        if (area.isEmpty())
            return;
        // A partial overlap is enough to skip the text, since popup pixels could be counted as its
        // background.
        if (!inOverlay && std::any_of(covered.begin(), covered.end(),
                                      [&](const QRectF &popup) { return popup.intersects(area); }))
            return;
        const double scale = picture.devicePixelRatio();
        // toAlignedRect rounds outwards: at scale 1.5 a left edge of 10.5 becomes 15.75 and then
        // pixel 15, so partly covered pixels belong to the text.
        const QRect pixels = QRectF(area.topLeft() * scale, area.size() * scale).toAlignedRect();
        const QRect bounds = QRectF(clip.topLeft() * scale, clip.size() * scale).toAlignedRect().intersected(
            picture.rect());
        if (!bounds.intersects(pixels))
            return;

        TextContrast measured;
        measured.text = text.left(60);
        measured.owner = ownerOf(item);
        measured.area = area;
        measured.background = backgroundAround(picture, pixels, bounds, qRound(3 * scale));
        QColor colour = item->property("color").value<QColor>();
        colour.setAlphaF(float(colour.alphaF() * opacity));
        measured.colour = ui::Contrast::over(colour, measured.background);
        measured.ratio = ui::Contrast::ratio(measured.colour, measured.background);
        const bool symbol = item->property("font").value<QFont>().family().startsWith(QLatin1String("Material Icons"));
        // isEnabled is also false when an ancestor is disabled, so a label in a disabled control
        // gets the lower limit.
        measured.needed = symbol || !item->isEnabled() ? 3.0 : 4.5;
        found.append(measured);
    }
};

} // namespace

QString TextContrast::describe() const
{
    // The strings go in with one arg call, so a "%3" inside the shown text is not taken for a
    // placeholder.
    return QStringLiteral("%1 \"%2\" %3:1 (needs %4:1): %5 over %6")
        .arg(owner.isEmpty() ? QStringLiteral("(unnamed)") : owner, text, QString::number(ratio, 'f', 2),
             QString::number(needed, 'f', 1), colour.name(), background.name());
}

std::optional<QColor> TextContrast::commonestColour(const QImage &picture, const QRect &area, const QRect &except)
{
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (!except.contains(x, y))
                ++counts[picture.pixel(x, y)];
    if (counts.isEmpty())
        return std::nullopt;
    QRgb most = 0;
    // Starting below zero lets the first entry win; on a tie the colour the hash yields first is
    // kept.
    int best = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > best) {
            best = it.value();
            most = it.key();
        }
    }
    return QColor(most);
}

QList<TextContrast> TextContrast::measure(QQuickWindow &window, const QImage &picture)
{
    Walk walk{window, picture, {}, {}};
    QQuickItem *root = window.contentItem();
    for (QQuickItem *child : root->childItems()) {
        if (!child->inherits("QQuickOverlay"))
            continue;
        for (QQuickItem *popup : child->childItems()) {
            if (popup->isVisible() && popup->opacity() > 0)
                walk.covered.append(popup->mapRectToScene(QRectF(0, 0, popup->width(), popup->height())));
        }
    }
    walk.visit(root, 1.0, QRectF(QPointF(0, 0), window.size()), false);
    return walk.found;
}

} // namespace testcontrol
