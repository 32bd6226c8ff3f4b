/*
 * Writes a state as one line of log text, escaping a failure's message so that line breaks in it
 * cannot split the line.
 */
#include "engine/readiness/ReadinessState.h"

#include "engine/readiness/DecimalText.h"

namespace {

// The message as a double-quoted literal, its quotes, backslashes and line and tab characters escaped.
QString quoted(const QString &message)
{
    QString text = QStringLiteral("\"");
    for (const QChar c : message) {
        switch (c.unicode()) {
        case '"':
            text += QStringLiteral("\\\"");
            break;
        case '\\':
            // Escaped too, so a backslash followed by n in the message gives \\n and stays
            // distinct from a real line break, which gives \n.
            text += QStringLiteral("\\\\");
            break;
        case '\n':
            text += QStringLiteral("\\n");
            break;
        case '\r':
            text += QStringLiteral("\\r");
            break;
        case '\t':
            text += QStringLiteral("\\t");
            break;
        default:
            text += c;
        }
    }
    return text + u'"';
}

} // namespace

QString ReadinessState::text() const
{
    switch (m_case) {
    case Case::downloading:
        return m_fraction ? QStringLiteral("downloading(Optional(%1))").arg(decimalText(*m_fraction))
                          : QStringLiteral("downloading(nil)");
    case Case::failed:
        return QStringLiteral("failed(") + quoted(m_message) + u')';
    case Case::checking:
        return QStringLiteral("checking");
    case Case::ready:
        return QStringLiteral("ready");
    case Case::needsDownload:
        return QStringLiteral("needsDownload");
    case Case::unsupported:
        return QStringLiteral("unsupported");
    }
    // Every Case returns above; leaving out a default lets the compiler warn when a new one is not
    // handled.
    return {};
}
