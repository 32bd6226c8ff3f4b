/*
 * Turns a service error into three texts: a description with code and status, the bare code of a
 * caught exception, and a translated sentence for the user. The code alone picks that sentence, so
 * a new code gets the general one until a branch is added for it.
 */
#include "services/api/CloudError.h"

#include <QCoreApplication>

QString CloudError::description() const
{
    // One arg() call: a code from the service is data, and a "%1" in it is never filled in again.
    return QStringLiteral("CloudError(code: \"%1\", status: %2)").arg(m_code, QString::number(m_status));
}

// `error` must hold an exception: std::rethrow_exception has undefined behaviour on a null
// pointer.
QString CloudError::codeOf(const std::exception_ptr &error)
{
    try {
        // Rethrowing is how the type behind an exception_ptr is found; both handlers return, so
        // nothing escapes.
        std::rethrow_exception(error);
    } catch (const CloudError &cloudError) {
        return cloudError.code();
    } catch (...) {
        return QStringLiteral("unknown");
    }
}

QString CloudError::localizedDescription() const
{
    // Exact codes, first match wins; the status plays no part.
    if (m_code == QLatin1String("network_error"))
        return QCoreApplication::translate("CloudError", "Could not reach the server. Check the network connection.");
    if (m_code == QLatin1String("sign_in_timeout"))
        return QCoreApplication::translate("CloudError", "Sign-in took too long. Try again.");
    if (m_code == QLatin1String("unauthorized"))
        return QCoreApplication::translate("CloudError", "Your sign-in has expired. Sign in again.");
    if (m_code == QLatin1String("invalid_code") || m_code == QLatin1String("code_expired"))
        return QCoreApplication::translate("CloudError", "That code is wrong or has expired. Request a new one.");
    if (m_code == QLatin1String("invalid_email"))
        return QCoreApplication::translate("CloudError", "Enter a valid email address.");
    if (m_code == QLatin1String("rate_limited") || m_code == QLatin1String("too_many_requests") ||
        m_code == QLatin1String("too_many_attempts"))
        return QCoreApplication::translate("CloudError", "Too many attempts. Wait a moment and try again.");
    // The code is filled in after the lookup, so one translation serves all remaining codes:
    // "server_error" ends the sentence with "(server_error)".
    return QCoreApplication::translate("CloudError", "The server reported a problem (%1).").arg(m_code);
}
