/*
 * Keeps a list of requirements and a matching list of items, and fills the items' states from
 * checks. refresh rebuilds both lists when the requirements differ, then awaits check for one kind
 * at a time and stores each result through setState. Other calls can run on the same thread during
 * an await, so refresh looks at the requirements and the item again before it writes. A speech
 * check can also change the classic set, which is saved to the settings and helps decide which
 * languages count as recognized on servers.
 */
#include "engine/readiness/Readiness.h"

#include "core/Settings.h"
#include "engine/log/AppLog.h"
#include "engine/readiness/ReadinessLog.h"
#include "engine/speech/LegacyTranscriber.h"
#include "engine/speech/LiveTranscriber.h"

#include <QJsonArray>

#include <algorithm>

using platform::translation::Availability;
using readiness_log::category;

namespace {

// The stored codes, read as a whole: a value that is not an array of strings counts as none, and codes of no
// language are dropped.
std::set<AppLanguage> loadClassicSpeech(const core::Settings &settings)
{
    const QJsonValue stored = settings.value(QString::fromLatin1(Readiness::classicSpeechKey));
    std::set<AppLanguage> languages;
    if (!stored.isArray())
        return languages;
    const QJsonArray array = stored.toArray();
    if (!std::all_of(array.begin(), array.end(), [](const QJsonValue &v) { return v.isString(); }))
        return languages;
    for (const QJsonValue &code : array) {
        if (const auto language = AppLanguage::fromRawValue(code.toString()))
            languages.insert(*language);
    }
    return languages;
}

} // namespace

Readiness::Readiness(std::shared_ptr<platform::translation::Service> translation, SpeechEnvironment speech,
                     core::Settings &settings, QObject *parent)
    : MeetingReadiness(parent), m_translation(std::move(translation)), m_speech(speech), m_settings(settings),
      m_classicSpeech(loadClassicSpeech(settings))
{
    // Kept as a pointer here and as a reference in m_settings, so the settings must outlive this
    // object.
    m_speech.settings = &settings;
}

Readiness::~Readiness() = default;

void Readiness::setClassicSpeech(std::set<AppLanguage> languages)
{
    // Compared before the move below replaces the old set. The save happens even for an equal set,
    // which also clears stored codes that loading had dropped.
    const bool changed = languages != m_classicSpeech;
    m_classicSpeech = std::move(languages);
    saveClassicSpeech();
    if (changed)
        emit classicSpeechChanged();
}

void Readiness::insertClassicSpeech(AppLanguage language)
{
    // Notifies without comparing; checkSpeech gets here only for a language that is not in the set
    // yet.
    m_classicSpeech.insert(language);
    saveClassicSpeech();
    emit classicSpeechChanged();
}

void Readiness::removeClassicSpeech(AppLanguage language)
{
    m_classicSpeech.erase(language);
    saveClassicSpeech();
    emit classicSpeechChanged();
}

// Sorted by code, not by the languages' own order, so the stored array reads "en", "ja", "zh".
void Readiness::saveClassicSpeech()
{
    QStringList codes;
    for (const AppLanguage language : m_classicSpeech)
        codes.append(language.rawValue());
    codes.sort();
    m_settings.setStringList(QString::fromLatin1(classicSpeechKey), codes);
}

bool Readiness::allReady() const
{
    // all_of is true for an empty list, so without the first test nothing would count as ready
    // before the first refresh.
    return !m_items.isEmpty()
        && std::all_of(m_items.begin(), m_items.end(), [](const Item &item) { return item.state.is(State::Case::ready); });
}

bool Readiness::isChecking() const
{
    // No items means no refresh has built them yet, which counts as checking rather than as idle.
    return m_items.isEmpty()
        || std::any_of(m_items.begin(), m_items.end(), [](const Item &item) { return item.state.is(State::Case::checking); });
}

bool Readiness::isDownloading() const
{
    return std::any_of(m_items.begin(), m_items.end(), [](const Item &item) { return item.state.is(State::Case::downloading); });
}

QList<AppLanguage> Readiness::serverRecognitionLanguages() const
{
    QList<AppLanguage> languages;
    for (const Kind &kind : m_requirements) {
        // Goes by the requirements, not the items' states, so a language is listed even while its
        // check is running.
        if (kind.isSpeech() && m_classicSpeech.contains(kind.language())
            && !LegacyTranscriber::supportsOnDevice(kind.language(), m_speech))
            languages.append(kind.language());
    }
    return languages;
}

QStringList Readiness::requirementLines() const
{
    QStringList lines;
    for (const Item &item : m_items)
        lines.append(QStringLiteral("Requirement ") + item.kind.label() + QStringLiteral(": ") + item.state.text());
    return lines;
}

std::optional<Readiness::State> Readiness::currentState(const Kind &kind) const
{
    for (const Item &item : m_items) {
        if (item.kind == kind)
            return item.state;
    }
    return std::nullopt;
}

void Readiness::setState(const Kind &kind, State state)
{
    for (Item &item : m_items) {
        if (item.kind == kind) {
            item.state = std::move(state);
            // Notifies even when the new state equals the old one. Returning right after matters:
            // a slot may call refresh, which rebuilds the list this loop walks.
            emit itemsChanged();
            return;
        }
    }
}

QList<Readiness::Kind> Readiness::requirementsFor(AppLanguage source, AppLanguage target, AudioSource audioSource)
{
    // Japanese to English with both audio sources gives speech ja, speech en and translation ja to
    // en; with another source, speech en is left out. Equal languages give one speech kind only,
    // so no kind appears twice and setState can find an item by its kind.
    QList<Kind> kinds{Kind::speech(source)};
    if (audioSource == AudioSource::both && target != source)
        kinds.append(Kind::speech(target));
    if (target != source)
        kinds.append(Kind::translation(source, target));
    return kinds;
}

QCoro::Task<void> Readiness::refresh(AppLanguage source, AppLanguage target, AudioSource audioSource)
{
    const QList<Kind> kinds = requirementsFor(source, target, audioSource);
    if (kinds != m_requirements) {
        // New requirements make new items: both lists change, so both notify.
        m_requirements = kinds;
        // Slots of this signal still see the old items; the new ones are in place at itemsChanged.
        emit requirementsChanged();
        m_items.clear();
        for (const Kind &kind : kinds)
            m_items.append({kind, State::checking()});
        emit itemsChanged();
    }
    // Walks the local copy, because another refresh may replace m_requirements during the await.
    for (const Kind &kind : kinds) {
        if (const auto state = currentState(kind); state && state->is(State::Case::downloading))
            continue; // a running download owns it
        const State checked = co_await check(kind);
        if (m_requirements != kinds)
            co_return; // a newer refresh has taken over
        const auto current = currentState(kind);
        // A download may have started while the check ran; its item is no longer ours to set.
        if (current && current->is(State::Case::downloading))
            continue;
        // After a rebuild the item is still in the checking state, so its first result is logged;
        // a repeated check with the same result is not.
        if (!current || *current != checked)
            logInfo(category, kind.label() + QStringLiteral(": ") + checked.text());
        setState(kind, checked);
    }
}

QCoro::Task<Readiness::State> Readiness::check(Kind kind)
{
    try {
        // Awaiting inside the try is what brings an exception from the nested coroutine to the
        // handler below.
        if (kind.isSpeech())
            co_return co_await checkSpeech(kind.language());
        co_return co_await checkTranslation(kind.source(), kind.target());
    } catch (...) {
        // A platform query that fails leaves the requirement unmet for now; the user can try again.
        co_return State::failed(core::localizedDescribe(std::current_exception()));
    }
}

QCoro::Task<Readiness::State> Readiness::checkTranslation(AppLanguage source, AppLanguage target)
{
    const Availability availability =
        co_await m_translation->status(source.languageIdentifier(), target.languageIdentifier());
    switch (availability) {
    case Availability::installed:
        co_return State::ready();
    case Availability::supported:
        co_return State::needsDownload();
    case Availability::unsupported:
        break;
    }
    co_return State::unsupported();
}

// Tries the analyzer first, then the classic recognizer. It is more than a query: it can add the
// language to the classic set or remove it, which saves the settings and emits
// classicSpeechChanged.
QCoro::Task<Readiness::State> Readiness::checkSpeech(AppLanguage language)
{
    const bool analyzer = co_await LiveTranscriber::prefersAnalyzer(language, m_speech);
    if (analyzer) {
        // The analyzer serves this language now, so it must leave the set, or
        // serverRecognitionLanguages could go on listing it.
        if (m_classicSpeech.contains(language))
            removeClassicSpeech(language);
        co_return State::ready();
    }
    const bool classic = LegacyTranscriber::isAvailable(language, m_speech);
    if (classic && m_classicSpeech.contains(language))
        co_return State::ready();
    if (m_speech.capabilities.speechAnalyzer) {
        const auto locale = co_await m_speech.analyzer->supportedLocale(language.speechLocaleIdentifier());
        if (locale)
            co_return State::needsDownload();
        // With an analyzer on the system, an available classic recognizer is not adopted here: the
        // language stays out of the set and the item asks for a download.
        co_return classic ? State::needsDownload() : State::unsupported();
    }
    if (!LegacyTranscriber::hasRecognizer(language, m_speech))
        co_return State::unsupported();
    if (classic) {
        // Without an analyzer there is nothing to download, so the classic recognizer is adopted
        // at once; the next check finds the language in the set and returns ready earlier.
        insertClassicSpeech(language);
        co_return State::ready();
    }
    // The recognizer exists but is unavailable now, so the state is failed rather than
    // unsupported, and anyUnsupported does not count it.
    co_return State::failed(LegacyTranscriber::LegacyError::unavailable(language.displayName()).localizedDescription());
}
