#pragma once

#include <QJsonValue>
#include <QString>

#include <array>
#include <optional>

// What a meeting listens to: the computer's own sound, the microphone, or both (two-way).
class AudioSource {
public:
    enum Value { system, microphone, both };

    constexpr AudioSource(Value value) : m_value(value) {}

    static std::optional<AudioSource> fromRawValue(const QString &raw);
    static constexpr std::array<AudioSource, 3> allCases() { return {system, microphone, both}; }

    constexpr Value value() const { return m_value; }
    QString rawValue() const;
    QString id() const { return rawValue(); }

    QJsonValue toJson() const { return rawValue(); }
    // Throws DecodingError for anything but one of the raw values.
    static AudioSource fromJson(const QJsonValue &json);

    constexpr bool operator==(const AudioSource &) const = default;

private:
    Value m_value;
};

size_t qHash(const AudioSource &source, size_t seed = 0);
