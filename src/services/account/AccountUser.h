#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// The signed-in user as the service describes it. JSON keys "id" and "email" (required) and "displayName"
// (optional; left out when none).
struct AccountUser {
    // The longest fields accepted (UTF-16 units): an identifier, an address (RFC 5321 allows 254 characters) and
    // a name as a person writes them, with room to spare. A longer one fails the decoding.
    static constexpr qsizetype maxIDLength = 256;
    static constexpr qsizetype maxEmailLength = 320;
    static constexpr qsizetype maxDisplayNameLength = 256;

    QString id;
    QString email;
    std::optional<QString> displayName;

    // Throws DecodingError when the value is not such an object.
    static AccountUser fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    friend bool operator==(const AccountUser &, const AccountUser &) = default;
};
