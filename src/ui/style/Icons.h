#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <qqmlintegration.h>

namespace ui {

// The one table from the symbol names the screens use (the names of the original design, such as "clock" or
// "checkmark.icloud") to glyphs of the Material Icons font, named by their ligature ("schedule", "cloud_done").
// QML draws a symbol with `Icon { symbol: "clock" }`; every property that carries a symbol name is called
// `symbol` (or ends in "Symbol") so that the table test can find every name the views use.
class Icons : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)
public:
    using QObject::QObject;

    // The ligature of a symbol name; empty when the name is not in the table.
    static QString ligature(const QString &symbol);
    // Every symbol name of the table.
    static QStringList symbols();
    // The family of the icon font, loaded from the system's font file on first use.
    static QString fontFamily();

    // The ligature to draw for a symbol; an unknown name draws a question mark and is reported once.
    Q_INVOKABLE QString glyph(const QString &symbol) const;
};

} // namespace ui
