#pragma once

#include <QString>

// A double as the shortest decimal that reads back as the same value, always with a decimal point ("1.0",
// "0.25") and in exponent form with a signed two-digit exponent when it is very small or very large ("1e-05",
// "2.5e-07", "1e+17"); "nan", "inf" and "-inf" for the values that have no digits. The log's state texts
// use this form, so a fraction reads the same in every log.
QString decimalText(double value);
