#include "core/SafeText.h"

#include <algorithm>
#include <optional>

namespace core::SafeText {

namespace {

// Controls, the line and paragraph separators, and the invisible format characters: the bidi embeddings,
// overrides, isolates and marks (which reorder the text around them, also the application's own text after a
// value) and the zero-width and other invisible characters (which hide what a text holds).
bool needsEscape(char32_t c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029 ||
           QChar::category(c) == QChar::Other_Format;
}

using EscapeTest = bool (*)(char32_t);

// The code point at `i` (a pair taken whole) and its length in UTF-16 units.
std::pair<char32_t, qsizetype> codePointAt(const QString &text, qsizetype i)
{
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
        return {QChar::surrogateToUcs4(c, text.at(i + 1)), 2};
    return {c.unicode(), 1};
}

bool anyPicked(const QString &text, EscapeTest picks)
{
    for (qsizetype i = 0; i < text.size();) {
        const auto [c, length] = codePointAt(text, i);
        if (picks(c))
            return true;
        i += length;
    }
    return false;
}

void appendEscaped(QString &line, char32_t c)
{
    switch (c) {
    case u'\n':
        line.append(QLatin1String("\\n"));
        return;
    case u'\r':
        line.append(QLatin1String("\\r"));
        return;
    case u'\t':
        line.append(QLatin1String("\\t"));
        return;
    default:
        if (c <= 0xffff)
            line.append(QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0')));
        else
            line.append(QStringLiteral("\\u{%1}").arg(uint(c), 0, 16));
    }
}

// `text` with every character `picks` chooses written as an escape.
QString escaped(const QString &text, EscapeTest picks)
{
    if (!anyPicked(text, picks))
        return text;
    QString line;
    line.reserve(text.size() + 16);
    for (qsizetype i = 0; i < text.size();) {
        const auto [c, length] = codePointAt(text, i);
        if (picks(c))
            appendEscaped(line, c);
        else
            line.append(text.constData() + i, length);
        i += length;
    }
    return line;
}

// `escaped(text)` cut to `maxLength` UTF-16 units followed by "…" when it is longer.
QString escapedAndCut(const QString &text, qsizetype maxLength, EscapeTest picks)
{
    if (maxLength == noLimit)
        return escaped(text, picks);
    // Only the part that can be kept is escaped, so a huge text costs no more than a short one.
    QString line = escaped(text.left(maxLength + 1), picks);
    if (line.size() <= maxLength && text.size() <= maxLength)
        return line;
    qsizetype cut = std::min(maxLength, line.size());
    if (cut > 0 && line.at(cut - 1).isHighSurrogate())
        --cut;
    line.truncate(cut);
    return line + QChar(0x2026);
}

// The control that ends what `c` opens, or none.
std::optional<QChar> endOf(char16_t c)
{
    switch (c) {
    case 0x202A: // left-to-right embedding
    case 0x202B: // right-to-left embedding
    case 0x202D: // left-to-right override
    case 0x202E: // right-to-left override
        return QChar(0x202C); // pop directional formatting
    case 0x2066: // left-to-right isolate
    case 0x2067: // right-to-left isolate
    case 0x2068: // first strong isolate
        return QChar(0x2069); // pop directional isolate
    default:
        return std::nullopt;
    }
}

} // namespace

bool isBidiControl(char32_t c)
{
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

QString oneLine(const QString &text)
{
    return escaped(text, needsEscape);
}

QString forDisplay(const QString &text, qsizetype maxLength)
{
    return escapedAndCut(text, maxLength, needsEscape);
}

QString multiLine(const QString &text, qsizetype maxLength)
{
    return escapedAndCut(text, maxLength, isBidiControl);
}

QString forExport(const QString &text)
{
    // Every bidi control lies in the basic plane, so no surrogate needs a look.
    const auto opens = [](QChar c) { return endOf(c.unicode()).has_value(); };
    if (std::none_of(text.cbegin(), text.cend(), opens))
        return text;
    QString exported;
    exported.reserve(text.size() + 16);
    for (const QChar c : text) {
        exported.append(c);
        if (const auto end = endOf(c.unicode()))
            exported.append(*end);
    }
    return exported;
}

} // namespace core::SafeText
