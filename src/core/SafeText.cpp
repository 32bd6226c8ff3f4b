#include "core/SafeText.h"

#include <algorithm>

namespace core::SafeText {

namespace {

bool breaksLines(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7f && u <= 0x9f) || u == 0x2028 || u == 0x2029;
}

} // namespace

QString oneLine(const QString &text)
{
    if (std::none_of(text.cbegin(), text.cend(), breaksLines))
        return text;
    QString line;
    line.reserve(text.size() + 16);
    for (const QChar c : text) {
        if (!breaksLines(c)) {
            line.append(c);
            continue;
        }
        switch (c.unicode()) {
        case u'\n':
            line.append(QLatin1String("\\n"));
            break;
        case u'\r':
            line.append(QLatin1String("\\r"));
            break;
        case u'\t':
            line.append(QLatin1String("\\t"));
            break;
        default:
            line.append(QStringLiteral("\\u%1").arg(int(c.unicode()), 4, 16, QLatin1Char('0')));
        }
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
