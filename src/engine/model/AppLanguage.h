#pragma once

#include <QJsonValue>
#include <QString>

#include <array>
#include <optional>

// One of the three languages that can be recognized and translated. The raw value ("ja", "en", "zh") is what is
// stored and logged; `languageIdentifier` names it to translation and display ("zh-Hans" for Chinese) and
// `speechLocaleIdentifier` to the recognizers.
class AppLanguage {
public:
    enum Value { japanese, english, chinese };

    constexpr AppLanguage(Value value) : m_value(value) {}

    // The case whose raw value equals `raw` exactly (case-sensitive), else nullopt.
    static std::optional<AppLanguage> fromRawValue(const QString &raw);
    static constexpr std::array<AppLanguage, 3> allCases() { return {japanese, english, chinese}; }

    constexpr Value value() const { return m_value; }
    QString rawValue() const;
    QString id() const { return rawValue(); }
    QString languageIdentifier() const;
    QString speechLocaleIdentifier() const;
    // The language's name in the current locale (QLocale's default), or the raw value when it has none.
    QString displayName() const;

    QJsonValue toJson() const { return rawValue(); }
    // Throws DecodingError for anything but one of the raw values.
    static AppLanguage fromJson(const QJsonValue &json);

    constexpr bool operator==(const AppLanguage &) const = default;
    constexpr auto operator<=>(const AppLanguage &) const = default;

private:
    Value m_value;
};

size_t qHash(const AppLanguage &language, size_t seed = 0);
