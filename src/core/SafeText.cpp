#include "core/SafeText.h"

#include <algorithm>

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

// The code point at `i` (a pair taken whole) and its length in UTF-16 units.
std::pair<char32_t, qsizetype> codePointAt(const QString &text, qsizetype i)
{
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
        return {QChar::surrogateToUcs4(c, text.at(i + 1)), 2};
    return {c.unicode(), 1};
}

bool anyNeedsEscape(const QString &text)
{
    for (qsizetype i = 0; i < text.size();) {
        const auto [c, length] = codePointAt(text, i);
        if (needsEscape(c))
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

} // namespace

QString oneLine(const QString &text)
{
    if (!anyNeedsEscape(text))
        return text;
    QString line;
    line.reserve(text.size() + 16);
    for (qsizetype i = 0; i < text.size();) {
        const auto [c, length] = codePointAt(text, i);
        if (needsEscape(c))
            appendEscaped(line, c);
        else
            line.append(text.constData() + i, length);
        i += length;
    }
    return line;
}

QString forDisplay(const QString &text, qsizetype maxLength)
{
    // Only the part that can be kept is escaped, so a huge text costs no more than a short one.
    QString line = oneLine(text.left(maxLength + 1));
    if (line.size() <= maxLength && text.size() <= maxLength)
        return line;
    qsizetype cut = std::min(maxLength, line.size());
    if (cut > 0 && line.at(cut - 1).isHighSurrogate())
        --cut;
    line.truncate(cut);
    return line + QChar(0x2026);
}

} // namespace core::SafeText
