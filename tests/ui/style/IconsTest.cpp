/*
 * Checks that symbol names lead to single glyphs of the icon font and that the names written in
 * the views are in the table. A name goes through Icons::ligature() to a text, and shape() lays
 * that text out to see how many glyphs it becomes and in which font. symbolNamesIn() collects
 * names from QML sources, so the last test reads the views themselves, beside the list kept by
 * hand in the first.
 */
#include "ui/style/Icons.h"

#include <QDirIterator>
#include <QFile>
#include <QFont>
#include <QRawFont>
#include <QRegularExpression>
#include <QTextLayout>

#include <gtest/gtest.h>

using ui::Icons;

namespace {

// The symbol names a QML text gives to its properties named "symbol" or ending in "Symbol": every string literal
// of the value, so that `symbol: running ? "stop.fill" : "play.fill"` yields both.
QStringList symbolNamesIn(const QString &qml)
{
    // The value is the rest of the line, with any further property on it, and nothing of the next
    // line.
    static const QRegularExpression assignment(QStringLiteral(R"re(\b(?:symbol|\w+Symbol)\s*:\s*([^\n]*))re"));
    static const QRegularExpression literal(QStringLiteral(R"re("([^"\\]*)"|'([^'\\]*)')re"));
    QStringList names;
    for (auto it = assignment.globalMatch(qml); it.hasNext();) {
        const auto value = it.next().captured(1);
        for (auto lit = literal.globalMatch(value); lit.hasNext();) {
            const auto match = lit.next();
            // Double quotes fill the first group and single quotes the second, so an empty first
            // group sends us to the second. An empty literal leaves both empty and is dropped
            // below.
            const auto name = match.captured(1).isEmpty() ? match.captured(2) : match.captured(1);
            if (!name.isEmpty())
                names << name;
        }
    }
    return names;
}

// Draws `text` in the icon font and returns the glyphs it became, with the family of the font that drew them.
std::pair<int, QString> shape(const QString &text)
{
    QFont font(Icons::fontFamily());
    font.setPixelSize(24);
    QTextLayout layout(text, font);
    layout.beginLayout();
    // Without a line the layout would have no glyph runs to return.
    layout.createLine();
    layout.endLayout();
    int glyphs = 0;
    QString family;
    for (const auto &run : layout.glyphRuns()) {
        // Text drawn by several fonts comes in several runs: the glyphs add up, while the family
        // is that of the last run.
        glyphs += static_cast<int>(run.glyphIndexes().size());
        family = run.rawFont().familyName();
    }
    return {glyphs, family};
}

} // namespace

TEST(Icons, everySymbolTheScreensUseIsInTheTable)
{
    const QStringList used{
        "arrow.down.circle", "arrow.down.circle.fill", "arrow.left.arrow.right", "arrow.triangle.2.circlepath",
        "captions.bubble", "checkmark", "checkmark.circle.fill", "checkmark.icloud", "clock",
        "clock.arrow.circlepath", "doc.on.doc", "exclamationmark.triangle.fill", "icloud", "icloud.and.arrow.up",
        "icloud.slash", "info.circle", "macbook.and.iphone", "mic", "minus.circle", "paperplane",
        "person.2.wave.2", "person.crop.circle", "person.crop.circle.badge.checkmark", "person.crop.circle.fill",
        "play.fill", "stop.fill", "translate", "trash", "waveform", "xmark"};
    for (const auto &name : used)
        EXPECT_FALSE(Icons::ligature(name).isEmpty()) << name.toStdString();
}

TEST(Icons, everyGlyphOfTheTableIsOneGlyphOfTheIconFont)
{
    // An empty table would let the loop below pass without checking anything.
    ASSERT_FALSE(Icons::symbols().isEmpty());
    for (const auto &symbol : Icons::symbols()) {
        const auto [glyphs, family] = shape(Icons::ligature(symbol));
        // A name the font does not know stays a row of letters, or falls back to another font.
        EXPECT_EQ(glyphs, 1) << symbol.toStdString() << " -> " << Icons::ligature(symbol).toStdString();
        EXPECT_EQ(family, Icons::fontFamily()) << symbol.toStdString();
    }
}

TEST(Icons, anUnknownSymbolDrawsAQuestionMarkGlyph)
{
    Icons icons;
    const auto glyph = icons.glyph(QStringLiteral("no.such.symbol"));
    EXPECT_EQ(shape(glyph).first, 1);
    EXPECT_EQ(icons.glyph(QStringLiteral("trash")), Icons::ligature(QStringLiteral("trash")));
}

TEST(Icons, theScanFindsEveryLiteralGivenToASymbolProperty)
{
    const auto names = symbolNamesIn(QStringLiteral(R"(
        property string symbol: ""
        Icon { symbol: session.running ? "stop.fill" : 'play.fill' }
        AppButton { text: "Download"; symbol: "arrow.down.circle" }
        property string badgeSymbol: signedIn ? "checkmark.icloud" : "icloud.slash"
        Text { text: "clock" }
    )"));
    // The empty literal and the "clock" given to `text` are left out, and the names keep the order
    // of the source.
    EXPECT_EQ(names, (QStringList{"stop.fill", "play.fill", "arrow.down.circle", "checkmark.icloud",
                                  "icloud.slash"}));
}

TEST(Icons, everySymbolNamedInTheModulesViewsIsInTheTable)
{
    int files = 0;
    for (QDirIterator it(QStringLiteral(":/Orvinta/qml"), {QStringLiteral("*.qml")}, QDir::Files,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        ++files;
        for (const auto &name : symbolNamesIn(QString::fromUtf8(file.readAll())))
            EXPECT_FALSE(Icons::ligature(name).isEmpty())
                << "\"" << name.toStdString() << "\" in " << file.fileName().toStdString();
    }
    // A wrong resource path would give the loop no files and let it pass, so the count is checked
    // too.
    EXPECT_GT(files, 5); // the module's views are in the resources
}
