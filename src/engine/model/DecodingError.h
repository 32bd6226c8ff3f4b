#pragma once

#include "core/AppError.h"

// Stored or received data that does not have the expected form ("data corrupted").
class DecodingError : public core::AppError {
public:
    explicit DecodingError(QString details) : m_details(std::move(details)) {}
    QString description() const override { return QStringLiteral("dataCorrupted(%1)").arg(m_details); }
    QString localizedDescription() const override { return QStringLiteral("The data couldn’t be read because it isn’t in the correct format."); }

private:
    QString m_details;
};
