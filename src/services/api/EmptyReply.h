#pragma once

#include <QJsonValue>

// The reply of a request whose answer carries nothing of use. Decoding reads nothing, so any JSON value is
// accepted; a body that is not JSON at all (the empty body included) still fails before this is reached.
struct EmptyReply {
    static EmptyReply fromJson(const QJsonValue &) { return {}; }
};
