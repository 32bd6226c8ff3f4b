#pragma once

#include <QString>

#include <optional>

// How far one requirement is met. `downloading` may carry the completed fraction (0 to 1) once it is known;
// `failed` carries a message for the user.
class ReadinessState {
public:
    enum class Case { downloading, failed, checking, ready, needsDownload, unsupported };

    static ReadinessState downloading(std::optional<double> fraction = std::nullopt) { return {Case::downloading, fraction, {}}; }
    static ReadinessState failed(QString message) { return {Case::failed, std::nullopt, std::move(message)}; }
    static ReadinessState checking() { return {Case::checking, std::nullopt, {}}; }
    static ReadinessState ready() { return {Case::ready, std::nullopt, {}}; }
    static ReadinessState needsDownload() { return {Case::needsDownload, std::nullopt, {}}; }
    static ReadinessState unsupported() { return {Case::unsupported, std::nullopt, {}}; }

    Case stateCase() const { return m_case; }
    bool is(Case c) const { return m_case == c; }
    // The fraction of a download, when known.
    std::optional<double> fraction() const { return m_fraction; }
    // The message of a failure; empty for the other cases.
    const QString &message() const { return m_message; }

    // The state in log and report lines: the case name, with the payload in parentheses for the two cases that
    // carry one: downloading(nil), downloading(Optional(0.25)), failed("a \"quoted\" message").
    QString text() const;

    // Fractions compare numerically, so a NaN fraction never equals another one.
    bool operator==(const ReadinessState &) const = default;

private:
    ReadinessState(Case c, std::optional<double> fraction, QString message)
        : m_case(c), m_fraction(fraction), m_message(std::move(message))
    {
    }

    Case m_case;
    std::optional<double> m_fraction;
    QString m_message;
};
