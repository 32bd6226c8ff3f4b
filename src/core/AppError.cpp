/*
 * Turns errors into text for the log and for the user. The free functions take an exception_ptr
 * and rethrow it to learn its type; textOf holds the shared catch chain, and its callers pass in
 * which text of an AppError they want.
 */
#include "core/AppError.h"

namespace core {

const char *AppError::what() const noexcept
{
    try {
        // The member keeps the characters alive after return; another what() call on the same
        // object overwrites them.
        m_what = description().toStdString();
    } catch (...) {
        return "AppError";
    }
    return m_what.c_str();
}

PlatformError::PlatformError(QString domain, int code, QString details)
    : m_domain(std::move(domain)), m_code(code), m_details(std::move(details))
{
}

QString PlatformError::description() const
{
    return QStringLiteral("Error Domain=%1 Code=%2 \"%3\"").arg(m_domain).arg(m_code).arg(m_details);
}

QString PlatformError::localizedDescription() const
{
    return m_details;
}

namespace {
template<typename AppErrorText>
QString textOf(const std::exception_ptr &error, AppErrorText appErrorText)
{
    // Rethrowing a null exception_ptr is undefined, so no error gives an empty string.
    if (!error)
        return {};
    try {
        // AppError derives from std::exception, so its handler has to come first.
        std::rethrow_exception(error);
    } catch (const AppError &e) {
        return appErrorText(e);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}
} // namespace

QString describe(const std::exception_ptr &error)
{
    return textOf(error, [](const AppError &e) { return e.description(); });
}

QString localizedDescribe(const std::exception_ptr &error)
{
    return textOf(error, [](const AppError &e) { return e.localizedDescription(); });
}

bool isCancellation(const std::exception_ptr &error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const CancelledError &) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace core
