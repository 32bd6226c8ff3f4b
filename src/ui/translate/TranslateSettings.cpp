/*
 * Reads and writes the translate screen's choices directly in the settings store, with no copy
 * kept here, so a getter returns what is stored now or a default. The typed setters write through
 * one helper that signals only real changes, and the raw setters parse their string first and then
 * use the typed ones.
 */
#include "ui/translate/TranslateSettings.h"

#include "core/Settings.h"

namespace {

// A missing key and a value that T cannot parse both give the fallback, which is not written back.
template<typename T>
T stored(const core::Settings &settings, const char *key, T fallback)
{
    const auto raw = settings.stringValue(QString::fromLatin1(key));
    if (!raw)
        return fallback;
    return T::fromRawValue(*raw).value_or(fallback);
}

} // namespace

TranslateSettings::TranslateSettings(core::Settings &settings, QLocale locale, QObject *parent)
    : QObject(parent), m_settings(settings), m_locale(std::move(locale))
{
}

AppLanguage TranslateSettings::defaultTargetLanguage(const QLocale &locale)
{
    return QLocale::languageToCode(locale.language()) == QLatin1String("zh") ? AppLanguage::chinese
                                                                             : AppLanguage::english;
}

bool TranslateSettings::showsFloatingSubtitles() const
{
    return m_settings.boolValue(QString::fromLatin1(showsFloatingSubtitlesKey)).value_or(true);
}

AppLanguage TranslateSettings::source() const
{
    return stored<AppLanguage>(m_settings, sourceKey, AppLanguage::japanese);
}

AppLanguage TranslateSettings::target() const
{
    return stored<AppLanguage>(m_settings, targetKey, defaultTargetLanguage(m_locale));
}

AudioSource TranslateSettings::audioSource() const
{
    return stored<AudioSource>(m_settings, audioSourceKey, AudioSource::system);
}

bool TranslateSettings::languagesChosen() const
{
    // Only stored values count. Reading a default stores nothing, so this stays false until a
    // language has been set.
    return m_settings.stringValue(QString::fromLatin1(sourceKey)).has_value()
        || m_settings.stringValue(QString::fromLatin1(targetKey)).has_value();
}

void TranslateSettings::setShowsFloatingSubtitles(bool shows)
{
    // Compared by effective value: storing true for the first time sends no signal, because a
    // missing value already reads as true.
    const bool before = showsFloatingSubtitles();
    m_settings.setBool(QString::fromLatin1(showsFloatingSubtitlesKey), shows);
    if (before != shows)
        emit showsFloatingSubtitlesChanged();
}

// Callers read `before` while passing the arguments, hence ahead of the write. An unchanged value
// is stored all the same, so picking the default language still makes languagesChosen true.
void TranslateSettings::write(const char *key, const QString &before, const QString &raw,
                              void (TranslateSettings::*changed)())
{
    m_settings.setString(QString::fromLatin1(key), raw);
    if (before != raw)
        emit(this->*changed)();
}

void TranslateSettings::setSource(AppLanguage language)
{
    write(sourceKey, sourceRaw(), language.rawValue(), &TranslateSettings::sourceChanged);
}

void TranslateSettings::setTarget(AppLanguage language)
{
    write(targetKey, targetRaw(), language.rawValue(), &TranslateSettings::targetChanged);
}

void TranslateSettings::setAudioSource(AudioSource source)
{
    write(audioSourceKey, audioSourceRaw(), source.rawValue(), &TranslateSettings::audioSourceChanged);
}

void TranslateSettings::swapLanguages()
{
    // Both are read before either is written. Otherwise, from Japanese to English, the target
    // would become Japanese first and then be copied back as the source, leaving Japanese twice.
    const AppLanguage oldSource = source();
    const AppLanguage oldTarget = target();
    setTarget(oldSource);
    setSource(oldTarget);
}

QString TranslateSettings::readinessTaskID() const
{
    return sourceRaw() + '-' + targetRaw() + '-' + audioSourceRaw();
}

void TranslateSettings::setSourceRaw(const QString &raw)
{
    // An unknown string leaves the setting as it was and sends no signal.
    if (const auto language = AppLanguage::fromRawValue(raw))
        setSource(*language);
}

void TranslateSettings::setTargetRaw(const QString &raw)
{
    if (const auto language = AppLanguage::fromRawValue(raw))
        setTarget(*language);
}

void TranslateSettings::setAudioSourceRaw(const QString &raw)
{
    if (const auto source = AudioSource::fromRawValue(raw))
        setAudioSource(*source);
}
