#pragma once

#include <QObject>
#include <QQuickItem>
#include <QUrl>
#include <QVariantList>
#include <QWindow>
#include <qqmlintegration.h>

#include <functional>

namespace ui {

// Qt's own file dialog, the one QtQuick.Dialogs draws when the desktop's platform theme offers none: it is not a
// window of its own but a popup inside the window it is opened for (its `parentWindow`). `openIn` finds it there,
// so a view can tell which dialog the user got and give Qt's own a window large enough for it.
class OwnFileDialog : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // The popup of Qt's own file dialog shown in `window`; null when none is (the desktop's dialog is a window
    // of its own).
    Q_INVOKABLE QObject *openIn(QWindow *window) const;
    // `item` and every item inside it, however deep (the parts of the dialog have no names to find them by).
    Q_INVOKABLE QVariantList partsOf(QQuickItem *item) const;
    // The folder bar (the way to the current folder, with the button up) inside `item`; null when there is none.
    Q_INVOKABLE QQuickItem *folderBarIn(QQuickItem *item) const;
    // The file name field (where a save's name is typed) inside `item`; null when there is none.
    Q_INVOKABLE QQuickItem *fileNameFieldIn(QQuickItem *item) const;
    // The file a save goes to: `name` as typed in the file name field, in `folder`, the folder the dialog shows,
    // with "." and `suffix` added to a name without one. The name is taken as it stands, never read as a URL
    // ("#" and "?" are letters of it); a name with a "/" names a file in a folder below. Empty for an empty name.
    // (Qt's own dialog makes a URL of the typed name with no scheme, no local file, and cut at a "#".)
    Q_INVOKABLE static QUrl fileIn(const QUrl &folder, const QString &name, const QString &suffix);

private:
    // The first of the parts inside `item` that is `wanted`.
    QQuickItem *firstPartIn(QQuickItem *item, const std::function<bool(const QObject &)> &wanted) const;
};

} // namespace ui
