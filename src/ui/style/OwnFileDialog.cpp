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

} // namespace ui
