#include "engine/model/AppLanguage.h"

#include "engine/model/DecodingError.h"

#include <QHashFunctions>
#include <QLocale>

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
    const icu::Locale display(QLocale().name().toUtf8().constData());
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale language = icu::Locale::forLanguageTag(languageIdentifier().toStdString(), status);
    if (U_FAILURE(status))
        return rawValue();
    icu::UnicodeString name;
    language.getDisplayName(display, name);
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(name.getBuffer()), name.length());
    // ICU gives the code back (or nothing) when it has no name for it.
    if (text.isEmpty() || text == languageIdentifier() || text == QString(languageIdentifier()).replace('-', '_'))
        return rawValue();
    return text;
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
    return qHash(static_cast<int>(language.value()), seed);
}
