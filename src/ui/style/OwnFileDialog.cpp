#include "ui/style/OwnFileDialog.h"

#include <QVariant>

namespace ui {

QObject *OwnFileDialog::openIn(QWindow *window) const
{
    if (!window)
        return nullptr;
    // Qt gives its dialog to the window it opens in; QML does not know the dialog's type, so it is found by name.
    for (QObject *child : window->children()) {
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
    while (!next.isEmpty()) {
        QQuickItem *part = next.takeFirst();
        parts << QVariant::fromValue(static_cast<QObject *>(part));
        next << part->childItems();
    }
    return parts;
}

QQuickItem *OwnFileDialog::folderBarIn(QQuickItem *item) const
{
    for (const QVariant &part : partsOf(item)) {
        QObject *object = part.value<QObject *>();
        if (object->inherits("QQuickFolderBreadcrumbBar"))
            return qobject_cast<QQuickItem *>(object);
    }
    return nullptr;
}

} // namespace ui
