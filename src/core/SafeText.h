#pragma once

#include <QString>

namespace core {

// Text that came from outside (a server, a file, the store) made fit for one log line or one label: nothing in it
// can start a new line or forge another entry, reorder what is around it, or grow without bound.
namespace SafeText {

// The longest text `forDisplay` keeps, in UTF-16 units, before the "…" that marks the cut.
inline constexpr qsizetype defaultMaxLength = 200;
// No cut: the whole text.
inline constexpr qsizetype noLimit = -1;

// Whether `c` is a bidi embedding, override or isolate, or the end of one (U+202A–U+202E, U+2066–U+2069): the
// characters that reorder text in a way its letters do not.
bool isBidiControl(char32_t c);

// `text` on one line: line feed, carriage return and tab become "\n", "\r" and "\t", every other control
// character and the Unicode line and paragraph separators become "\uXXXX". Text without them is returned as is.
QString oneLine(const QString &text);

// `oneLine(text)` cut to `maxLength` UTF-16 units followed by "…" when it is longer (a surrogate pair is never
// split).
QString forDisplay(const QString &text, qsizetype maxLength = defaultMaxLength);

// A text that may span lines (a line of a meeting) as a label shows it: every bidi control as "\uXXXX", so the
// text reads in the order its characters are stored and cannot reorder what is shown around it; line breaks and
// every other character as they are. Cut as `forDisplay` cuts when `maxLength` is not noLimit.
QString multiLine(const QString &text, qsizetype maxLength = noLimit);

// A text that leaves the application (a file, the clipboard) with every character it holds, in its order: each
// bidi control that opens an embedding, override or isolate is followed at once by the one that ends it, so none
// of them reorders anything, whatever program shows the text later. Text without them is returned as is.
QString forExport(const QString &text);

} // namespace SafeText

} // namespace core
