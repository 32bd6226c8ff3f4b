#include "ui/history/MeetingFormat.h"

#include "core/SafeText.h"
#include "engine/model/AppLanguage.h"
#include "engine/model/Meeting.h"
#include "engine/model/MeetingLine.h"
#include "ui/i18n/Translations.h"

#include <QCoreApplication>
#include <QLocale>

#include <unicode/dtptngen.h>
#include <unicode/measfmt.h>
#include <unicode/measunit.h>
#include <unicode/measure.h>
#include <unicode/smpdtfmt.h>

#include <cmath>
#include <memory>
#include <vector>

namespace ui {

namespace {

QString fromIcu(const icu::UnicodeString &text)
{
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

// ICU's formatters for the current locale. Making them costs far more than formatting, and the list formats
// every visible row again whenever the store changes, so they are kept until the locale changes.
struct Formatters {
    QString localeName;
    std::unique_ptr<icu::SimpleDateFormat> date;
    std::unique_ptr<icu::MeasureFormat> units;
};

std::unique_ptr<icu::SimpleDateFormat> makeDateFormat(const icu::Locale &locale)
{
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::DateTimePatternGenerator> patterns(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    // "j" is the locale's preferred hour (12 or 24 hours, with its marker); "mm" two-digit minutes.
    icu::UnicodeString pattern;
    if (U_SUCCESS(status))
        pattern = patterns->getBestPattern(icu::UnicodeString(u"MMMdjmm"), status);
    if (U_SUCCESS(status)) {
        auto format = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
        if (U_SUCCESS(status))
            return format;
    }
    // Without the locale's data, a fixed pattern still gives a readable date.
    status = U_ZERO_ERROR;
    return std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString(u"MMM d, HH:mm"), icu::Locale::getRoot(),
                                                   status);
}

std::unique_ptr<icu::MeasureFormat> makeUnitFormat(const icu::Locale &locale)
{
    UErrorCode status = U_ZERO_ERROR;
    auto format = std::make_unique<icu::MeasureFormat>(locale, UMEASFMT_WIDTH_NARROW, status);
    if (U_SUCCESS(status))
        return format;
    status = U_ZERO_ERROR;
    return std::make_unique<icu::MeasureFormat>(icu::Locale::getRoot(), UMEASFMT_WIDTH_NARROW, status);
}

const Formatters &formatters()
{
    static Formatters cached;
    const QString name = QLocale().name();
    if (!cached.date || cached.localeName != name) {
        const icu::Locale locale(name.toUtf8().constData());
        cached.localeName = name;
        cached.date = makeDateFormat(locale);
        cached.units = makeUnitFormat(locale);
    }
    return cached;
}

// A stored language code as the caption shows it: the application's own codes as they are, anything else
// (meetings stored from a service's reply before those were checked hold any text at all) as "?".
QString shownCode(const QString &code)
{
    return AppLanguage::fromRawValue(code) ? code : QStringLiteral("?");
}

} // namespace

QString MeetingFormat::startedAt(const QDateTime &date)
{
    icu::UnicodeString text;
    formatters().date->format(static_cast<UDate>(date.toMSecsSinceEpoch()), text);
    return fromIcu(text);
}

QString MeetingFormat::duration(double seconds)
{
    // A stored or downloaded value that is no length of time shows as nothing at all.
    const double total = std::isfinite(seconds) && seconds > 0 ? std::nearbyint(seconds) : 0;
    const double values[] = {std::floor(total / 3600), std::floor(std::fmod(total, 3600) / 60), std::fmod(total, 60)};
    icu::MeasureUnit *(*const units[])(UErrorCode &) = {icu::MeasureUnit::createHour, icu::MeasureUnit::createMinute,
                                                        icu::MeasureUnit::createSecond};
    UErrorCode status = U_ZERO_ERROR;
    std::vector<icu::Measure> measures;
    for (int i = 0; i < 3; ++i) {
        if (values[i] != 0)
            measures.emplace_back(icu::Formattable(values[i]), units[i](status), status);
    }
    if (measures.empty())
        measures.emplace_back(icu::Formattable(0.0), icu::MeasureUnit::createSecond(status), status);
    icu::UnicodeString text;
    icu::FieldPosition position;
    formatters().units->formatMeasures(measures.data(), static_cast<int32_t>(measures.size()), text, position, status);
    return fromIcu(text);
}

QString MeetingFormat::caption(const Meeting &meeting)
{
    // One call of arg() with all three values, so a value that holds "%1" is never filled in again.
    return QCoreApplication::translate(textContext, "%1 → %2 · %3")
        .arg(shownCode(meeting.sourceCode()), shownCode(meeting.targetCode()), duration(meeting.duration()));
}

QString MeetingFormat::preview(const Meeting &meeting)
{
    const auto first = meeting.firstLine();
    if (!first)
        return {};
    return core::SafeText::multiLine(first->translation().isEmpty() ? first->original() : first->translation(),
                                     previewLength);
}

} // namespace ui
