#pragma once

#include "services/api/CloudError.h"

// A 2xx reply whose content this client will not take: a body that is not JSON, not of the reply type's form (a
// text over its cap, a number out of range, a member missing...) or larger than the client accepts. To everyone
// who asks it is "server_error" with the reply's status; it also says why, for a log line, in words of the
// client's own (the names of the members at fault, never their content).
class RefusedReplyError : public CloudError {
public:
    RefusedReplyError(int status, QString reason) : CloudError(QStringLiteral("server_error"), status), m_reason(std::move(reason)) {}

    const QString &reason() const { return m_reason; }

private:
    QString m_reason;
};
