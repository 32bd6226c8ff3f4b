/*
 * Looks up members of one JSON object and turns them into typed values or a DecodingError. Lookups
 * go through optionalValue, which folds missing and null into none; typedValue adds the type
 * check, and the required readers pass the result through required, which throws on none. Two
 * static functions work on the raw bytes of a body instead: parse takes a whole value,
 * endsInsideValue recognizes one that was cut short.
 */
#include "services/api/JsonReader.h"

#include "engine/model/DecodingError.h"

#include <QJsonDocument>

#include <cmath>

namespace {

[[noreturn]] void fail(const QString &key, const char *problem)
{
    // Both texts go in through one arg call, so a "%2" inside the key is not taken for a place
    // marker.
    throw DecodingError(QStringLiteral("\"%1\": %2").arg(key, QLatin1String(problem)));
}

template<typename T>
T required(const QString &key, std::optional<T> value)
{
    if (!value)
        fail(key, "missing");
    return std::move(*value);
}

} // namespace

JsonReader::JsonReader(const QJsonValue &value)
{
    if (!value.isObject())
        throw DecodingError(QStringLiteral("expected an object"));
    m_object = value.toObject();
}

std::optional<QJsonValue> JsonReader::optionalValue(const QString &key) const
{
    // QJsonObject::value gives Undefined for an absent key, which is how a missing member is told
    // from one that is null; both end as none here.
    const QJsonValue v = m_object.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    return v;
}

QJsonValue JsonReader::value(const QString &key) const
{
    return required(key, optionalValue(key));
}

std::optional<QJsonValue> JsonReader::typedValue(const QString &key, QJsonValue::Type type) const
{
    const auto v = optionalValue(key);
    // A missing member passes through as none, so only the caller decides whether that is an
    // error.
    if (v && v->type() != type)
        fail(key, "has the wrong type");
    return v;
}

std::optional<QString> JsonReader::optionalString(const QString &key, qsizetype maxLength) const
{
    auto text = optionalString(key);
    if (text && text->size() > maxLength)
        fail(key, "is too long");
    return text;
}

QString JsonReader::string(const QString &key, qsizetype maxLength) const
{
    return required(key, optionalString(key, maxLength));
}

std::optional<QString> JsonReader::optionalString(const QString &key) const
{
    const auto v = typedValue(key, QJsonValue::String);
    return v ? std::optional(v->toString()) : std::nullopt;
}

QString JsonReader::string(const QString &key) const
{
    return required(key, optionalString(key));
}

std::optional<double> JsonReader::optionalNumber(const QString &key) const
{
    const auto v = typedValue(key, QJsonValue::Double);
    return v ? std::optional(v->toDouble()) : std::nullopt;
}

double JsonReader::number(const QString &key) const
{
    return required(key, optionalNumber(key));
}

std::optional<qint64> JsonReader::optionalInteger(const QString &key) const
{
    const auto n = optionalNumber(key);
    if (!n)
        return std::nullopt;
    // Within the range where a double still holds every whole number exactly.
    constexpr double limit = 9007199254740992.0;
    // 30.0 passes and gives 30. The limit is 2^53, which also keeps the cast below well inside the
    // range of qint64.
    if (std::trunc(*n) != *n || std::fabs(*n) > limit)
        fail(key, "expected a whole number");
    return static_cast<qint64>(*n);
}

bool JsonReader::boolean(const QString &key) const
{
    return required(key, typedValue(key, QJsonValue::Bool)).toBool();
}

QJsonArray JsonReader::array(const QString &key) const
{
    return required(key, typedValue(key, QJsonValue::Array)).toArray();
}

std::optional<QJsonValue> JsonReader::parse(const QByteArray &text)
{
    // Qt's parser takes only an object or an array at the top level, so the body is parsed as the one element
    // of an array. Exactly one element means the body itself was one complete JSON value.
    QByteArray wrapped;
    wrapped.reserve(text.size() + 2);
    wrapped.append('[').append(text).append(']');
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(wrapped, &error);
    // The count refuses "1,2", which wraps to a valid array of two, and the empty body, which
    // wraps to "[]".
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        return std::nullopt;
    return doc.array().first();
}

bool JsonReader::endsInsideValue(const QByteArray &text)
{
    qsizetype depth = 0;
    bool inString = false;
    bool escaped = false;
    bool started = false;
    bool closed = false;
    for (const char c : text) {
        // Inside a string brackets do not count, and the character after a backslash is skipped,
        // so an escaped quotation mark does not end the string.
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case ' ':
        case '\t':
        case '\n':
        case '\r':
            continue;
        default:
            break;
        }
        if (closed)
            return false; // something after a whole value
        switch (c) {
        case '"':
            inString = true;
            break;
        case '{':
        case '[':
            ++depth;
            break;
        case '}':
        case ']':
            if (depth == 0)
                return false;
            // Set once the outermost bracket closes; after that only whitespace may follow.
            closed = --depth == 0;
            break;
        default:
            break;
        }
        started = true;
    }
    // {"a":[1 ends at depth 2 and gives true; {"a":1} ends at depth 0 and gives false. A bare
    // number such as 12 gives false too, since nothing marks its end.
    return started && (inString || depth > 0);
}
