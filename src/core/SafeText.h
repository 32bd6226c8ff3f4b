#pragma once

#include <QString>

namespace core {

// Text that came from outside (a server, a file) made fit for one log line or one label: nothing in it can start
// a new line or forge another entry, and it cannot grow without bound.
namespace SafeText {

// The longest text `forDisplay` keeps, in UTF-16 units, before the "…" that marks the cut.
inline constexpr qsizetype defaultMaxLength = 200;

// `text` on one line: line feed, carriage return and tab become "\n", "\r" and "\t", every other control
// character and the Unicode line and paragraph separators become "\uXXXX". Text without them is returned as is.
QString oneLine(const QString &text);

// `oneLine(text)` cut to `maxLength` UTF-16 units followed by "…" when it is longer (a surrogate pair is never
// split).
QString forDisplay(const QString &text, qsizetype maxLength = defaultMaxLength);

} // namespace SafeText

} // namespace core
