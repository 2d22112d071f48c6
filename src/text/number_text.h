#pragma once

#include <QByteArray>
#include <QString>

namespace korvis {

// A double as the shortest decimal text that reads back as the same value, laid out the way
// the phone app prints numbers: plain notation with at least one digit after the point when
// 1e-6 <= |value| < 1e21 (1500.0, 0.5, 0.000001, 123456789012345680000.0), otherwise
// exponent notation with a signed exponent (1e+21, 1.5e-7, 5e-324). A negative value starts
// with "-"; both zeros are "0.0".
//
// Parsed amounts are always finite. Should a non-finite value arrive anyway, it is written as
// "NaN", "Infinity" or "-Infinity" (what the phone app's own toString gives); the JSON writer
// never asks for those, it writes null.
QString numberText(double value);

// Appends the same text, as ASCII, without building a QString on the way.
void appendNumberText(QByteArray &utf8, double value);

} // namespace korvis
