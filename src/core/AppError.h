#pragma once

#include <QString>

#include <exception>
#include <string>

namespace core {

// The base of every error this application throws. `description()` is the plain form written to the log
// (the case with its values, or a platform error's domain, code and details); `localizedDescription()` is the
// text shown to the user.
class AppError : public std::exception {
public:
    ~AppError() override = default;

    virtual QString description() const = 0;
    virtual QString localizedDescription() const { return description(); }

    const char *what() const noexcept override;

private:
    mutable std::string m_what;
};

// The awaited work was cancelled. Cancellation passes through callers unchanged and is never shown.
class CancelledError : public AppError {
public:
    QString description() const override { return QStringLiteral("CancellationError()"); }
};

// A failure of the platform below us, reported as its domain, code and details.
class PlatformError : public AppError {
public:
    PlatformError(QString domain, int code, QString details);

    QString description() const override;
    QString localizedDescription() const override;

    const QString &domain() const { return m_domain; }
    int code() const { return m_code; }
    const QString &details() const { return m_details; }

private:
    QString m_domain;
    int m_code;
    QString m_details;
};

// The plain form of any exception for a log line: an AppError's description, else the C++ message.
QString describe(const std::exception_ptr &error);
// The text for the user of any exception: an AppError's localized description, else the C++ message.
QString localizedDescribe(const std::exception_ptr &error);
bool isCancellation(const std::exception_ptr &error);

} // namespace core
