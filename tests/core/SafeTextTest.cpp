#include "core/SafeText.h"

#include <gtest/gtest.h>

using core::SafeText::forDisplay;
using core::SafeText::forExport;
using core::SafeText::multiLine;
using core::SafeText::oneLine;

namespace {

QString fromUcs4(char32_t c)
{
    return QString::fromUcs4(&c, 1);
}

} // namespace

TEST(SafeText, EscapesWhatBreaksLinesOrReordersOrHidesText)
{
    const struct {
        QString text;
        QString expected;
    } cases[] = {
        {"plain words, 日本語 and émigré", "plain words, 日本語 and émigré"},
        {"a\nb\rc\td", "a\\nb\\rc\\td"},
        {QString("nul") + QChar(0) + "esc\x1b" + QChar(0x85) + QChar(0x2028) + QChar(0x2029),
         "nul\\u0000esc\\u001b\\u0085\\u2028\\u2029"},
        // Bidi embeddings, overrides, isolates and marks.
        {QString("code") + QChar(0x202E) + "txet", "code\\u202etxet"},
        {QString(QChar(0x202A)) + QChar(0x202B) + QChar(0x202C) + QChar(0x202D), "\\u202a\\u202b\\u202c\\u202d"},
        {QString(QChar(0x2066)) + QChar(0x2067) + QChar(0x2068) + QChar(0x2069), "\\u2066\\u2067\\u2068\\u2069"},
        {QString(QChar(0x061C)) + QChar(0x200E) + QChar(0x200F), "\\u061c\\u200e\\u200f"},
        // Invisible format characters.
        {QString("zero") + QChar(0x200B) + "width" + QChar(0x200C) + QChar(0x200D) + QChar(0x2060) + QChar(0xFEFF),
         "zero\\u200bwidth\\u200c\\u200d\\u2060\\ufeff"},
        {QString("soft") + QChar(0x00AD) + "hyphen", "soft\\u00adhyphen"},
        // Outside the basic plane: tag characters, written as one code point.
        {"flag" + fromUcs4(0xE0001) + fromUcs4(0xE0067), "flag\\u{e0001}\\u{e0067}"},
        // Visible characters outside the basic plane stay.
        {"smile " + fromUcs4(0x1F600), "smile " + fromUcs4(0x1F600)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(oneLine(c.text), c.expected) << c.text.toStdString();
}

TEST(SafeText, ForDisplayCutsLongTextWithoutSplittingAPair)
{
    EXPECT_EQ(forDisplay(QString(300, 'a')), QString(200, 'a') + QChar(0x2026));
    EXPECT_EQ(forDisplay("abc", 3), "abc");
    EXPECT_EQ(forDisplay("abcd", 3), QString("abc") + QChar(0x2026));
    EXPECT_EQ(forDisplay("ab" + fromUcs4(0x1F600), 3), QString("ab") + QChar(0x2026));
    // An escape counts at its escaped length, and an override is never kept raw by the cut.
    EXPECT_FALSE(forDisplay(QString("ab") + QChar(0x202E) + "cdef", 6).contains(QChar(0x202E)));
}

// A line of a meeting keeps its lines and the invisible characters scripts and emoji need; only what reorders
// text is written out.
TEST(SafeText, MultiLineWritesOutOnlyBidiControls)
{
    const QChar rlo(0x202E), rli(0x2067), pdi(0x2069), zwj(0x200D), rlm(0x200F);
    EXPECT_EQ(multiLine(QString(rlo) + "LIAME"), "\\u202eLIAME");
    EXPECT_EQ(multiLine("a\n" + QString(rli) + "b" + pdi), "a\n\\u2067b\\u2069");
    const QString kept = "family " + fromUcs4(0x1F468) + zwj + fromUcs4(0x1F469) + " " + rlm + "\tend";
    EXPECT_EQ(multiLine(kept), kept);
    for (char16_t c = 0x202A; c <= 0x202E; ++c)
        EXPECT_EQ(multiLine(QString(QChar(c))), QStringLiteral("\\u%1").arg(uint(c), 4, 16)) << uint(c);
    for (char16_t c = 0x2066; c <= 0x2069; ++c)
        EXPECT_EQ(multiLine(QString(QChar(c))), QStringLiteral("\\u%1").arg(uint(c), 4, 16)) << uint(c);
    // Cut as forDisplay cuts, never leaving a control raw.
    EXPECT_EQ(multiLine(QString(10, 'a'), 4), QString("aaaa") + QChar(0x2026));
    EXPECT_FALSE(multiLine(QString("ab") + rlo + "cdef", 6).contains(rlo));
}

// A text that leaves the application keeps every character; what an embedding, override or isolate opens is
// ended right after it, and a stray end or any other character is left as it is.
TEST(SafeText, ForExportEndsWhatEachControlOpens)
{
    const QChar lre(0x202A), rle(0x202B), pdf(0x202C), lro(0x202D), rlo(0x202E);
    const QChar lri(0x2066), rli(0x2067), fsi(0x2068), pdi(0x2069);
    const struct {
        QString text;
        QString expected;
    } cases[] = {
        {"plain, 日本語\nand a line", "plain, 日本語\nand a line"},
        {rlo + QString("LIAME"), rlo + QString(pdf) + "LIAME"},
        {QString(lre) + rle + lro + "x" + pdf, QString(lre) + pdf + rle + pdf + lro + pdf + "x" + pdf},
        {QString(lri) + rli + fsi + "y" + pdi, QString(lri) + pdi + rli + pdi + fsi + pdi + "y" + pdi},
    };
    for (const auto &c : cases)
        EXPECT_EQ(forExport(c.text), c.expected) << c.text.toStdString();
}
