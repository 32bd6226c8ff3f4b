/*
 * Reads a user from JSON under length bounds and writes one back under the same keys; the writing
 * side checks no lengths.
 */
#include "services/account/AccountUser.h"

#include "services/api/JsonReader.h"

AccountUser AccountUser::fromJson(const QJsonValue &value)
{
    const JsonReader reader(value);
    return {reader.string(QStringLiteral("id"), maxIDLength), reader.string(QStringLiteral("email"), maxEmailLength),
            reader.optionalString(QStringLiteral("displayName"), maxDisplayNameLength)};
}

QJsonObject AccountUser::toJson() const
{
    QJsonObject object{{QStringLiteral("id"), id}, {QStringLiteral("email"), email}};
    // A none name leaves the key out instead of writing null.
    if (displayName)
        object.insert(QStringLiteral("displayName"), *displayName);
    return object;
}
