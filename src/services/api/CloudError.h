#pragma once

#include "core/AppError.h"

#include <QString>

#include <exception>

// The error of every service call: a short machine code (the service's own, or one this client makes:
// "network_error", "server_error", "unauthorized", "sign_in_timeout") and the HTTP status of the reply that caused
// it (0 when there was none). The text shown to the user depends on the code alone.
class CloudError : public core::AppError {
public:
    CloudError(QString code, int status) : m_code(std::move(code)), m_status(status) {}

    const QString &code() const { return m_code; }
    int status() const { return m_status; }

    // The log form: the type name with the code and status, e.g. CloudError(code: "network_error", status: 0).
    QString description() const override;
    // The user-facing text of the code, from the application's string table.
    QString localizedDescription() const override;

    static CloudError networkError() { return {QStringLiteral("network_error"), 0}; }
    static CloudError serverError(int status) { return {QStringLiteral("server_error"), status}; }
    // The code of a CloudError, "unknown" for any other error (a cancellation included), for log lines.
    static QString codeOf(const std::exception_ptr &error);

    friend bool operator==(const CloudError &a, const CloudError &b)
    {
        return a.m_code == b.m_code && a.m_status == b.m_status;
    }

private:
    QString m_code;
    int m_status;
};
