// Number texts of the installation report: the fixed-point formatter that every report part prints
// with, and the table forms built on it (typographic minus, no-break-space groups, decimal comma).
// Pure functions over doubles; all results are UTF-8 byte strings.
#pragma once

#include <string>

namespace cinema {

// Plain ASCII fixed point: optional "-", digits, and for decimals > 0 a "." with exactly that many
// digits (at most 6; 0 or less prints no decimal part). Rounds the scaled double to the nearest,
// halves away from zero; NaN and infinities print as 0; a value that rounds to zero has no minus.
// Scaled magnitudes beyond 9.2e18 print as that cap (the report never prints such values).
std::string RbFixed(double value, int decimals);

// Table form: U+2212 for the minus, U+00A0 between thousands groups when the integer part has more
// than three digits, and a decimal comma.
std::string RbNumber(double value, int decimals);

// RbNumber without trailing decimal zeros (and without a comma left at the end), with a "+" in
// front for values of 0.05 and above unless the text is exactly "0".
std::string RbSigned(double value, int decimals);

// RbSigned(x, 1) + " / " + RbSigned(y, 1) + " / " + RbSigned(z, 1).
std::string RbTriple(double x, double y, double z);

// RbNumber(centimetres / 100, decimals) + " m".
std::string RbMetres(double centimetres, int decimals);

// RbSigned(value, 2) + U+00A0 + "%".
std::string RbPercent(double value);

// Removes trailing "0" behind a decimal comma and then a comma left at the end ("2,50" -> "2,5",
// "−0,00" -> "−0"); a text without a comma is returned unchanged ("1 200" keeps its zeros).
std::string RbTrimDecimals(std::string text);

}  // namespace cinema
