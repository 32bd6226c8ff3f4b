/*
 * Records which requirements can never be met on this computer and answers the language menus, the
 * first-launch choice and the setup hint from that record. The check fills it by way of
 * setUnavailable, the small yes-or-no queries look kinds up in it, and the lists and the hint are
 * built on those queries. Nothing derived is kept, so a list reflects the record at the moment of
 * the call.
 */
#include "ui/translate/LanguageAvailability.h"

#include "ui/i18n/Translations.h"
#include "engine/readiness/MeetingReadiness.h"

#include <QCoreApplication>

// Each check is awaited before the next one begins, and the result is handed over only after the
// last answer. Three languages would take 3 speech checks and then 6 translation checks.
QCoro::Task<LanguageAvailability> LanguageAvailability::check(MeetingReadiness &readiness)
{
    LanguageAvailability availability;
    const auto note = [&](ReadinessKind kind, const ReadinessState &state) {
        if (state.is(ReadinessState::Case::unsupported))
            availability.setUnavailable(kind);
    };
    for (const AppLanguage language : AppLanguage::allCases()) {
        const auto kind = ReadinessKind::speech(language);
        note(kind, co_await readiness.check(kind));
    }
    for (const AppLanguage source : AppLanguage::allCases()) {
        for (const AppLanguage target : AppLanguage::allCases()) {
            if (source == target)
                continue;
            const auto kind = ReadinessKind::translation(source, target);
            note(kind, co_await readiness.check(kind));
        }
    }
    co_return availability;
}

void LanguageAvailability::setUnavailable(ReadinessKind kind)
{
    // The queries test only whether the key is present, so storing false would still count as
    // unavailable.
    m_unavailable[kind] = true;
}

bool LanguageAvailability::canRecognize(AppLanguage language) const
{
    return !m_unavailable.contains(ReadinessKind::speech(language));
}

bool LanguageAvailability::canTranslate(AppLanguage source, AppLanguage target) const
{
    return source == target || !m_unavailable.contains(ReadinessKind::translation(source, target));
}

bool LanguageAvailability::canServe(AppLanguage source, AppLanguage target) const
{
    return canRecognize(source) && canTranslate(source, target);
}

QList<LanguageAvailability::Pair> LanguageAvailability::servedPairs() const
{
    QList<Pair> pairs;
    for (const AppLanguage source : AppLanguage::allCases()) {
        // For equal languages this comes down to speech recognition alone, since canTranslate lets
        // them through.
        if (canServe(source, source))
            pairs.append({source, source});
        for (const AppLanguage target : AppLanguage::allCases()) {
            if (target != source && canServe(source, target))
                pairs.append({source, target});
        }
    }
    return pairs;
}

std::optional<LanguageAvailability::Pair> LanguageAvailability::firstLaunchPair(Pair preferred) const
{
    if (canServe(preferred.first, preferred.second))
        return preferred;
    if (canServe(AppLanguage::english, AppLanguage::english))
        return Pair{AppLanguage::english, AppLanguage::english};
    const auto pairs = servedPairs();
    if (pairs.isEmpty())
        return std::nullopt;
    return pairs.first();
}

QStringList LanguageAvailability::unavailableSpoken() const
{
    QStringList raw;
    for (const AppLanguage language : AppLanguage::allCases()) {
        if (!canRecognize(language))
            raw << language.rawValue();
    }
    return raw;
}

// Looks at translation only, so the spoken language itself is never listed, even when its speech
// cannot be recognized.
QStringList LanguageAvailability::unavailableSubtitles(AppLanguage source) const
{
    QStringList raw;
    for (const AppLanguage target : AppLanguage::allCases()) {
        if (!canTranslate(source, target))
            raw << target.rawValue();
    }
    return raw;
}

QString LanguageAvailability::hint() const
{
    const auto pairs = servedPairs();
    // Same-language pairs count too, so three languages would make 9 pairs; a full list means
    // there is nothing to hint at.
    if (pairs.size() == qsizetype(AppLanguage::allCases().size() * AppLanguage::allCases().size()))
        return {};
    if (pairs.isEmpty())
        return QCoreApplication::translate(ui::textContext, "No language can be used on this device.");
    QStringList names;
    for (const auto &[source, target] : pairs)
        names << QCoreApplication::translate(ui::textContext, "%1 → %2").arg(source.displayName(), target.displayName());
    return QCoreApplication::translate(ui::textContext, "What works on this device: %1.")
        .arg(names.join(QStringLiteral(", ")));
}
