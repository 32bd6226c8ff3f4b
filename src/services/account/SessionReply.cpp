#include "services/account/SessionReply.h"

#include "services/api/JsonReader.h"

SessionReply SessionReply::fromJson(const QJsonValue &value)
{
    const JsonReader reader(value);
    SessionReply reply;
    reply.status = reader.optionalString(QStringLiteral("status"));
    reply.accessToken = reader.optionalString(QStringLiteral("accessToken"));
    reply.refreshToken = reader.optionalString(QStringLiteral("refreshToken"));
    reply.expiresIn = reader.optionalNumber(QStringLiteral("expiresIn"));
    if (const auto user = reader.optionalValue(QStringLiteral("user")))
        reply.user = AccountUser::fromJson(*user);
    return reply;
}
