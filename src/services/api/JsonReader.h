#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// Reads a received JSON object the way the service's reply types are decoded: a required member must be present,
// not null and of its type; an optional member may be missing or null (both give none) but, when present, must
// be of its type; members nobody asks for are ignored. Every failure throws DecodingError.
class JsonReader {
public:
    // Throws DecodingError when `value` is not an object.
    explicit JsonReader(const QJsonValue &value);

    QString string(const QString &key) const;
    std::optional<QString> optionalString(const QString &key) const;
    // A string of at most `maxLength` UTF-16 units; a longer one fails.
    QString string(const QString &key, qsizetype maxLength) const;
    std::optional<QString> optionalString(const QString &key, qsizetype maxLength) const;
    double number(const QString &key) const;
    std::optional<double> optionalNumber(const QString &key) const;
    // A whole number; a value with a fractional part (30.5) fails.
    std::optional<qint64> optionalInteger(const QString &key) const;
    bool boolean(const QString &key) const;
    QJsonArray array(const QString &key) const;
    // Any JSON value that is present and not null (e.g. a nested object for another reader).
    QJsonValue value(const QString &key) const;
    std::optional<QJsonValue> optionalValue(const QString &key) const;

    const QJsonObject &object() const { return m_object; }

    // Parses a reply body as one JSON value of any kind (object, array, string, number, boolean or null).
    // Returns none for a body that is not JSON, the empty body included.
    static std::optional<QJsonValue> parse(const QByteArray &text);
    // Whether `text` stops before the JSON value it begins is whole: an object, an array or a string still open
    // at its end. That is how a body cut short on the way looks, whatever its transport said; text that is merely
    // wrong (garbage, a stray bracket, something after a whole value) or empty is not.
    static bool endsInsideValue(const QByteArray &text);

private:
    // The member when present and not null; a DecodingError when it is of another type.
    std::optional<QJsonValue> typedValue(const QString &key, QJsonValue::Type type) const;

    QJsonObject m_object;
};
