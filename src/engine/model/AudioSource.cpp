/*
 * Maps an audio source to and from its stored text; parsing tries each case's rawValue(), so a new
 * case needs an entry in both allCases() and the switch.
 */
#include "engine/model/AudioSource.h"

#include "engine/model/DecodingError.h"

#include <QHashFunctions>

std::optional<AudioSource> AudioSource::fromRawValue(const QString &raw)
{
    for (auto source : allCases()) {
        if (source.rawValue() == raw)
            return source;
    }
    return std::nullopt;
}

QString AudioSource::rawValue() const
{
    switch (m_value) {
    case system:
        return QStringLiteral("system");
    case microphone:
        return QStringLiteral("microphone");
    case both:
        return QStringLiteral("both");
    }
    return {};
}

AudioSource AudioSource::fromJson(const QJsonValue &json)
{
    if (json.isString()) {
        if (auto source = fromRawValue(json.toString()))
            return *source;
    }
    // Reached by a value that is not a string as well as by an unknown string.
    throw DecodingError(QStringLiteral("Cannot initialize AudioSource from invalid value"));
}

size_t qHash(const AudioSource &source, size_t seed)
{
    return qHash(static_cast<int>(source.value()), seed);
}
