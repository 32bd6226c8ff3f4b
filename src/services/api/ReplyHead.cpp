/*
 * Judges the header fields of a reply and words the result for the log. check returns at the first
 * problem in a fixed order: no fields, then the total size, then Content-Length, so length lists
 * are split only in a head already known to be within maxBytes.
 */
#include "services/api/ReplyHead.h"

#include <algorithm>

namespace ReplyHead {

namespace {

bool isLength(const QByteArray &value)
{
    // The empty test is needed because all_of is true of an empty range.
    return !value.isEmpty() && std::all_of(value.cbegin(), value.cend(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether a Content-Length value (repeated fields joined by ", ") names one length.
bool isOneLength(const QByteArray &joined)
{
    const QList<QByteArray> values = joined.split(',');
    const QByteArray first = values.first().trimmed();
    // "12, 12" passes; "12, 13" fails, and so does "12," for its empty last element. Lengths are
    // compared as text, so "12" and "012" count as different.
    return std::all_of(values.cbegin(), values.cend(), [&](const QByteArray &value) {
        const QByteArray length = value.trimmed();
        return isLength(length) && length == first;
    });
}

} // namespace

Problem check(const Fields &fields)
{
    if (fields.isEmpty())
        return Problem::unreadable;
    qsizetype bytes = 0;
    for (const auto &[name, value] : fields)
        bytes += name.size() + value.size();
    if (bytes > maxBytes)
        return Problem::tooLarge;
    for (const auto &[name, value] : fields) {
        if (name.compare("content-length", Qt::CaseInsensitive) == 0 && !isOneLength(value))
            return Problem::conflictingLengths;
    }
    return Problem::none;
}

QString logLine(Problem problem, int status)
{
    switch (problem) {
    case Problem::tooLarge:
        return QStringLiteral("refused a reply head larger than %1 bytes (status %2)").arg(maxBytes).arg(status);
    case Problem::unreadable:
        return QStringLiteral("refused a reply head that could not be read (status %1)").arg(status);
    case Problem::conflictingLengths:
        return QStringLiteral("refused a reply with conflicting Content-Length values (status %1)").arg(status);
    case Problem::none:
        break;
    }
    return {};
}

} // namespace ReplyHead
