/*
 * Converts a language value to and from its stored text and derives the tags and the localized
 * name. Parsing compares against rawValue(), so the switch there is the one table that both
 * directions share. fromJson turns a failed fromRawValue into an exception, while displayName asks
 * ICU and falls back to the raw value.
 */
#include "engine/model/AppLanguage.h"

#include "engine/model/DecodingError.h"

#include <QHashFunctions>
#include <QLocale>

#include <memory>

#include <unicode/locdspnm.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

std::optional<AppLanguage> AppLanguage::fromRawValue(const QString &raw)
{
    for (auto language : allCases()) {
        if (language.rawValue() == raw)
            return language;
    }
    return std::nullopt;
}

QString AppLanguage::rawValue() const
{
    switch (m_value) {
    case japanese:
        return QStringLiteral("ja");
    case english:
        return QStringLiteral("en");
    case chinese:
        return QStringLiteral("zh");
    }
    // Reached only if m_value holds none of the three enumerators.
    return {};
}

QString AppLanguage::languageIdentifier() const
{
    return m_value == chinese ? QStringLiteral("zh-Hans") : rawValue();
}

QString AppLanguage::speechLocaleIdentifier() const
{
    switch (m_value) {
    case japanese:
        return QStringLiteral("ja-JP");
    case english:
        return QStringLiteral("en-US");
    case chinese:
        return QStringLiteral("zh-CN");
    }
    return {};
}

QString AppLanguage::displayName() const
{
    // Looked up in the current locale on every call. Without substitution ICU answers nothing (rather than the
    // code) when the locale has no name for the language.
    const icu::Locale display(QLocale().name().toUtf8().constData());
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale language = icu::Locale::forLanguageTag(languageIdentifier().toStdString(), status);
    UDisplayContext noSubstitute = UDISPCTX_NO_SUBSTITUTE;
    const std::unique_ptr<icu::LocaleDisplayNames> names(icu::LocaleDisplayNames::createInstance(display, &noSubstitute, 1));
    if (U_FAILURE(status) || !names)
        return rawValue();
    icu::UnicodeString languageName;
    // Asks for the bare language code, "zh" for the tag "zh-Hans", so this tests only whether the
    // locale can name the language; the script is left to the second lookup.
    names->languageDisplayName(language.getLanguage(), languageName);
    if (languageName.isBogus() || languageName.isEmpty())
        return rawValue();
    // The full name ("Chinese (Simplified)"); a script the locale cannot name is shown by its code.
    const std::unique_ptr<icu::LocaleDisplayNames> full(icu::LocaleDisplayNames::createInstance(display));
    icu::UnicodeString name;
    full->localeDisplayName(language, name);
    // The length is passed because the buffer of a UnicodeString need not end in a null character.
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(name.getBuffer()), name.length());
}

AppLanguage AppLanguage::fromJson(const QJsonValue &json)
{
    if (json.isString()) {
        if (auto language = fromRawValue(json.toString()))
            return *language;
    }
    throw DecodingError(QStringLiteral("Cannot initialize AppLanguage from invalid value"));
}

size_t qHash(const AppLanguage &language, size_t seed)
{
    // Hashes the enumerator's number, the one field operator== compares, so equal languages hash
    // alike.
    return qHash(static_cast<int>(language.value()), seed);
}
