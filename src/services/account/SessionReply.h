#pragma once

#include "services/account/AccountUser.h"

#include <QJsonValue>
#include <QString>

#include <optional>

// The reply of the endpoints that open or renew a session (the Google poll, the e-mail verification, the
// refresh). Every member is optional: a missing key or null gives none, a member of the wrong type fails the
// decoding, and so does a token outside what the protocol allows (see HeaderValue) or a user field over its
// bound. "expiresIn" is the access token's lifetime in seconds.
struct SessionReply {
    std::optional<QString> status;
    std::optional<QString> accessToken;
    std::optional<QString> refreshToken;
    std::optional<double> expiresIn;
    std::optional<AccountUser> user;

    static SessionReply fromJson(const QJsonValue &value);
};
