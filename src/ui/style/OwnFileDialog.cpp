/*
 * Finds Qt's file dialog and its parts by walking object trees, and builds the URL a save goes to.
 * The lookups for single parts share one search, firstPartIn(), which runs over the list partsOf()
 * makes.
 */
#include "ui/style/OwnFileDialog.h"

#include <QDir>
#include <QVariant>

namespace ui {

QObject *OwnFileDialog::openIn(QWindow *window) const
{
    if (!window)
        return nullptr;
    // Qt gives its dialog to the window it opens in; QML does not know the dialog's type, so it is found by name.
    for (QObject *child : window->children()) {
        // inherits() compares class names as text, so no private Qt header is needed; a dialog
        // object that exists but is hidden is passed over.
        if (child->inherits("QQuickFileDialogImpl") && child->property("visible").toBool())
            return child;
    }
    return nullptr;
}

QVariantList OwnFileDialog::partsOf(QQuickItem *item) const
{
    QVariantList parts;
    if (!item)
        return parts;
    QList<QQuickItem *> next{item};
    // Goes level by level with a queue, the item itself first, so firstPartIn() returns the match
    // nearest the top.
    while (!next.isEmpty()) {
        QQuickItem *part = next.takeFirst();
        parts << QVariant::fromValue(static_cast<QObject *>(part));
        next << part->childItems();
    }
    return parts;
}

QQuickItem *OwnFileDialog::firstPartIn(QQuickItem *item, const std::function<bool(const QObject &)> &wanted) const
{
    for (const QVariant &part : partsOf(item)) {
        auto *object = qobject_cast<QQuickItem *>(part.value<QObject *>());
        if (object && wanted(*object))
            return object;
    }
    return nullptr;
}

QQuickItem *OwnFileDialog::folderBarIn(QQuickItem *item) const
{
    return firstPartIn(item, [](const QObject &part) { return part.inherits("QQuickFolderBreadcrumbBar"); });
}

QQuickItem *OwnFileDialog::fileNameFieldIn(QQuickItem *item) const
{
    return firstPartIn(item, [](const QObject &part) { return part.objectName() == QLatin1String("fileNameTextField"); });
}

QUrl OwnFileDialog::fileIn(const QUrl &folder, const QString &name, const QString &suffix)
{
    // The text after the last "/": "notes/" leaves nothing and so gives an empty URL.
    const QString lastPart = name.section(QLatin1Char('/'), -1);
    if (lastPart.isEmpty() || !folder.isLocalFile())
        return {};
    // Only the last part counts: "a.b/notes" with "txt" becomes "a.b/notes.txt".
    const bool hasSuffix = lastPart.contains(QLatin1Char('.'));
    const QString fileName = hasSuffix || suffix.isEmpty() ? name : name + QLatin1Char('.') + suffix;
    return QUrl::fromLocalFile(QDir::cleanPath(QDir(folder.toLocalFile()).filePath(fileName)));
}

} // namespace ui
