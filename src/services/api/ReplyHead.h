#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// The head of a reply (its header fields, as Qt hands them over once the whole head is in), checked before any
// of its body is read.
namespace ReplyHead {

// The largest head accepted, counted over the header fields' names and values. The service's heads are a few
// hundred bytes; Qt reads a head a byte at a time on its network thread, about 2 µs each, so this is what a
// head may cost it (a tenth of a second at most).
inline constexpr qsizetype maxBytes = 64 * 1024;

enum class Problem {
    none,
    // Over maxBytes.
    tooLarge,
    // No header field at all: Qt drops every field of a head it cannot parse, a head over its own size limits
    // (about 100 KiB) included. Every reply of the service has fields (at least its framing).
    unreadable,
    // Content-Length fields (or one field's list) whose values are not all one and the same length: the body's
    // end is unknown (RFC 9110 8.6; a list of identical values counts as that value).
    conflictingLengths,
};

using Fields = QList<QPair<QByteArray, QByteArray>>;

// The first problem of a head whose fields are `fields`. Qt joins repeated fields into one value with ", ".
Problem check(const Fields &fields);

// The WARN line that says why a reply with `status` was refused.
QString logLine(Problem problem, int status);

} // namespace ReplyHead
