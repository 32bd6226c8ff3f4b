/*
 * Decodes a session reply in one pass and checks each token that is present before the reply is
 * returned. A failed check throws, so the caller gets a whole reply or none of it.
 */
#include "services/account/SessionReply.h"

#include "engine/model/DecodingError.h"
#include "services/api/HeaderValue.h"
#include "services/api/JsonReader.h"

SessionReply SessionReply::fromJson(const QJsonValue &value)
{
    const JsonReader reader(value);
    SessionReply reply;
    reply.status = reader.optionalString(QStringLiteral("status"));
    reply.accessToken = reader.optionalString(QStringLiteral("accessToken"));
    reply.refreshToken = reader.optionalString(QStringLiteral("refreshToken"));
    // The access token goes into a header as it is; the refresh token into bodies and the secret store.
    if (reply.accessToken && !HeaderValue::isBearerToken(*reply.accessToken))
        throw DecodingError(QStringLiteral("\"accessToken\": not a bearer token"));
    // The message names the key and not the value, so the token's text stays out of the error.
    if (reply.refreshToken && !HeaderValue::isVisibleAscii(*reply.refreshToken))
        throw DecodingError(QStringLiteral("\"refreshToken\": not a token"));
    reply.expiresIn = reader.optionalNumber(QStringLiteral("expiresIn"));
    // A user that is present but malformed fails the whole reply.
    if (const auto user = reader.optionalValue(QStringLiteral("user")))
        reply.user = AccountUser::fromJson(*user);
    return reply;
}
