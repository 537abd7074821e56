#pragma once
// Decimal rounding of coordinates, done on the binary value itself.

namespace kv {

// x rounded to Komma decimals exactly as its fixed-point text with that many decimals
// (at most 18, and at most 19 significant digits) would read back: the exact binary value
// rounded half to even at the decimal place, then the nearest double. Non-finite x comes
// back unchanged.
double RundeDezimal(double x, int Komma);

// Whether every value within Spielraum of x rounds to the same RundeDezimal result, so that
// an approximation of x that close may be rounded in its place. False for non-finite x.
bool RundetEindeutig(double x, int Komma, double Spielraum);

} // namespace kv
