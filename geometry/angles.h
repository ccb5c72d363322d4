#pragma once
// Angle, decimal-text and file-existence functions.

#include <string>
#include <string_view>

// |a - b| < 1e-6; NaN differences count as equal.
bool NearlyEqual(double a, double b);

// Sine and cosine of an angle in degrees, exact at the multiples of 45 degrees (0.7071067811865476 for
// the diagonals) after reducing to [0, 360). NaN gives (0, 1).
void SinCosDegrees(double degrees, double* sine, double* cosine);

// Unsigned decimal text: digits, an optional point, digits. No sign and no check: any other character
// contributes (code - '0') at its place, as stored option files expect. "" gives 0. The integer part is
// accumulated in 64 bits, the fraction digits exactly (up to 18 of them) and divided once.
double ParseDecimalText(std::string_view text);
// The same, refusing anything but [digits][.digits] with at least one digit: "-", "1.2.3" and "" give
// false and leave *value untouched.
bool ParseDecimalTextChecked(std::string_view text, double* value);

// 1 when the path names an existing file or folder (symlinks followed); a path with wildcards ("*", "?")
// that names nothing itself is 1 when any entry of its folder matches.
int FileExists(const std::string& path);
