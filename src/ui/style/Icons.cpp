/*
 * Translates symbol names into ligature names of an icon font and loads that font when its family
 * is first asked for. A view calls glyph(), which looks the name up through ligature() and falls
 * back to a visible placeholder. The table, the font family and the set of reported names are
 * function-local statics, so all instances share them and they last as long as the process.
 */
#include "ui/style/Icons.h"

#include "engine/log/AppLog.h"

#include <QFontDatabase>
#include <QHash>
#include <QSet>

namespace ui {

namespace {

// Outlined symbols take the font's outlined glyphs where it has them, ".fill" symbols the filled ones.
const QHash<QString, QString> &table()
{
    // Built on the first call and then shared, so the returned reference stays valid. Two symbols
    // may share a glyph ("person.crop.circle" and its ".fill" form both give "account_circle"), so
    // the table can't be read backwards.
    static const QHash<QString, QString> entries{
        {QStringLiteral("arrow.down.circle"), QStringLiteral("arrow_circle_down")},
        {QStringLiteral("arrow.down.circle.fill"), QStringLiteral("download_for_offline")},
        {QStringLiteral("arrow.left.arrow.right"), QStringLiteral("swap_horiz")},
        {QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("sync")},
        {QStringLiteral("captions.bubble"), QStringLiteral("subtitles")},
        {QStringLiteral("checkmark"), QStringLiteral("check")},
        {QStringLiteral("checkmark.circle.fill"), QStringLiteral("check_circle")},
        {QStringLiteral("checkmark.icloud"), QStringLiteral("cloud_done")},
        {QStringLiteral("chevron.left"), QStringLiteral("chevron_left")},
        {QStringLiteral("clock"), QStringLiteral("schedule")},
        {QStringLiteral("clock.arrow.circlepath"), QStringLiteral("history")},
        {QStringLiteral("doc.on.doc"), QStringLiteral("content_copy")},
        {QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("warning")},
        {QStringLiteral("icloud"), QStringLiteral("cloud_queue")},
        {QStringLiteral("icloud.and.arrow.up"), QStringLiteral("cloud_upload")},
        {QStringLiteral("icloud.slash"), QStringLiteral("cloud_off")},
        {QStringLiteral("info.circle"), QStringLiteral("info_outline")},
        {QStringLiteral("macbook.and.iphone"), QStringLiteral("devices")},
        {QStringLiteral("mic"), QStringLiteral("mic_none")},
        {QStringLiteral("minus.circle"), QStringLiteral("remove_circle_outline")},
        {QStringLiteral("paperplane"), QStringLiteral("send")},
        {QStringLiteral("person.2.wave.2"), QStringLiteral("people")},
        {QStringLiteral("person.crop.circle"), QStringLiteral("account_circle")},
        {QStringLiteral("person.crop.circle.badge.checkmark"), QStringLiteral("how_to_reg")},
        {QStringLiteral("person.crop.circle.fill"), QStringLiteral("account_circle")},
        {QStringLiteral("play.fill"), QStringLiteral("play_arrow")},
        {QStringLiteral("square.and.arrow.down"), QStringLiteral("file_download")},
        {QStringLiteral("square.and.arrow.up"), QStringLiteral("ios_share")},
        {QStringLiteral("stop.fill"), QStringLiteral("stop")},
        {QStringLiteral("translate"), QStringLiteral("translate")},
        {QStringLiteral("trash"), QStringLiteral("delete_outline")},
        {QStringLiteral("waveform"), QStringLiteral("graphic_eq")},
        {QStringLiteral("xmark"), QStringLiteral("close")},
    };
    return entries;
}

// No table entry maps to this glyph, so seeing it drawn means the symbol name was missing from the
// table.
const QString unknownGlyph = QStringLiteral("help_outline");

} // namespace

QString Icons::ligature(const QString &symbol)
{
    // QHash::value gives an empty string for a missing key, and glyph() takes empty to mean
    // unknown, so no entry may have an empty ligature.
    return table().value(symbol);
}

QStringList Icons::symbols()
{
    // QHash keeps its keys in no fixed order; sorting gives callers the same list on every run.
    auto names = table().keys();
    names.sort();
    return names;
}

QString Icons::fontFamily()
{
    // The lambda runs once and its result is kept, the fallback name included: a failed load is
    // not tried again until the next start.
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(ORVINTA_ICON_FONT));
        // A failed load gives the id -1, which has no families, so the one isEmpty() check below
        // covers it.
        const auto families = QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty()) {
            logWarn(QStringLiteral("ui"), QStringLiteral("icon font could not be loaded from " ORVINTA_ICON_FONT));
            return QStringLiteral("Material Icons"); // the system's copy, if fontconfig knows one
        }
        return families.first();
    }();
    return family;
}

QString Icons::glyph(const QString &symbol) const
{
    if (symbol.isEmpty())
        return {}; // no symbol asked for (a label without one)
    const auto found = ligature(symbol);
    if (!found.isEmpty())
        return found;
    static QSet<QString> reported; // QML calls this on the main thread only
    if (!reported.contains(symbol)) {
        // Remembered before the warning, so a binding that asks for the same unknown name again
        // gets the placeholder without another log line.
        reported.insert(symbol);
        qWarning("no icon for symbol \"%s\"", qPrintable(symbol));
    }
    return unknownGlyph;
}

} // namespace ui
