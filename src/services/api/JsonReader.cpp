#include "services/api/JsonReader.h"

#include "engine/model/DecodingError.h"

#include <QJsonDocument>

#include <cmath>

namespace {

[[noreturn]] void fail(const QString &key, const char *problem)
{
    throw DecodingError(QStringLiteral("\"%1\": %2").arg(key, QLatin1String(problem)));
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
    const QJsonValue v = m_object.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    return v;
}

QJsonValue JsonReader::value(const QString &key) const
{
    auto v = optionalValue(key);
    if (!v)
        fail(key, "missing");
    return *v;
}

std::optional<QString> JsonReader::optionalString(const QString &key) const
{
    const auto v = optionalValue(key);
    if (!v)
        return std::nullopt;
    if (!v->isString())
        fail(key, "expected a string");
    return v->toString();
}

QString JsonReader::string(const QString &key) const
{
    const auto s = optionalString(key);
    if (!s)
        fail(key, "missing");
    return *s;
}

std::optional<double> JsonReader::optionalNumber(const QString &key) const
{
    const auto v = optionalValue(key);
    if (!v)
        return std::nullopt;
    if (!v->isDouble())
        fail(key, "expected a number");
    return v->toDouble();
}

double JsonReader::number(const QString &key) const
{
    const auto n = optionalNumber(key);
    if (!n)
        fail(key, "missing");
    return *n;
}

std::optional<qint64> JsonReader::optionalInteger(const QString &key) const
{
    const auto n = optionalNumber(key);
    if (!n)
        return std::nullopt;
    // Within the range where a double still holds every whole number exactly.
    constexpr double limit = 9007199254740992.0;
    if (std::trunc(*n) != *n || std::fabs(*n) > limit)
        fail(key, "expected a whole number");
    return static_cast<qint64>(*n);
}

bool JsonReader::boolean(const QString &key) const
{
    const QJsonValue v = value(key);
    if (!v.isBool())
        fail(key, "expected a boolean");
    return v.toBool();
}

QJsonArray JsonReader::array(const QString &key) const
{
    const QJsonValue v = value(key);
    if (!v.isArray())
        fail(key, "expected an array");
    return v.toArray();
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
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        return std::nullopt;
    return doc.array().first();
}
