#pragma once

#include <QDateTime>
#include <QString>

class Meeting;

namespace ui {

// The texts the history shows for a saved meeting, in the current locale (QLocale()) and time zone.
class MeetingFormat {
public:
    // The start as abbreviated month, day, hour and minute in the locale's own order and digits, with an AM/PM
    // marker where the locale uses one ("Mar 5, 3:07 PM").
    static QString startedAt(const QDateTime &date);
    // Whole hours, minutes and seconds in the narrow width, leaving out units that are zero ("1h 2m 3s",
    // "2m"); "0s" for nothing at all. The seconds are rounded to the nearest whole one.
    static QString duration(double seconds);
    // The stored language codes and the duration: "ja → en · 1h 2m 3s"; a code that is none of the
    // application's languages shows as "?".
    static QString caption(const Meeting &meeting);
    // The longest preview, in UTF-16 units, before the "…" that marks the cut: more than a row's one line holds,
    // so the cut never shows, and a stored line of megabytes is never laid out whole.
    static constexpr qsizetype previewLength = 400;
    // The first line's translation, or its original while the translation is empty, as a row shows it (with its
    // bidi controls written out, cut to previewLength); empty without lines.
    static QString preview(const Meeting &meeting);
};

} // namespace ui
