#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// The signed-in user as the service describes it. JSON keys "id" and "email" (required) and "displayName"
// (optional; left out when none).
struct AccountUser {
    QString id;
    QString email;
    std::optional<QString> displayName;

    // Throws DecodingError when the value is not such an object.
    static AccountUser fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    friend bool operator==(const AccountUser &, const AccountUser &) = default;
};
