#include "engine/readiness/DecimalText.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// Values above 2^54 have more integer digits than a double holds exactly: they take the exponent form,
// as do values below 0.0001.
constexpr double largeLimit = 18014398509481984.0; // 2^54
constexpr int smallestPlainExponent = -4;         // 0.000d still plain, 0.0000d in exponent form

} // namespace

QString decimalText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");

    // The shortest round-trip digits in scientific form, "d.ddde±xx", taken apart into digits and exponent.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string scientific(buffer, result.ptr);
    const bool negative = scientific.front() == '-';
    const auto e = scientific.find('e');
    std::string digits;
    for (std::size_t i = negative ? 1 : 0; i < e; ++i) {
        if (scientific[i] != '.')
            digits += scientific[i];
    }
    const int exponent = std::atoi(scientific.c_str() + e + 1); // value = d.ddd × 10^exponent

    std::string text = negative ? "-" : "";
    if (value != 0 && (std::fabs(value) > largeLimit || exponent < smallestPlainExponent)) {
        text += digits.substr(0, 1);
        if (digits.size() > 1)
            text += "." + digits.substr(1);
        const int magnitude = std::abs(exponent);
        text += exponent < 0 ? "e-" : "e+";
        if (magnitude < 10)
            text += "0";
        text += std::to_string(magnitude);
    } else if (exponent < 0) {
        text += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    } else {
        const auto integerDigits = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= integerDigits)
            text += digits + std::string(integerDigits - digits.size(), '0') + ".0";
        else
            text += digits.substr(0, integerDigits) + "." + digits.substr(integerDigits);
    }
    return QString::fromStdString(text);
}
