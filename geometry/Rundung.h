#pragma once
// Decimal rounding of coordinates, done on the binary value itself.
#include <cmath>

namespace kv {

// x rounded to Komma decimals exactly as its fixed-point text with that many decimals
// (at most 18, and at most 19 significant digits) would read back: the exact binary value
// rounded half to even at the decimal place, then the nearest double. Non-finite x comes
// back unchanged.
double RundeDezimal(double x, int Komma);

// Whether every value within Spielraum of x rounds to the same RundeDezimal result, so that
// an approximation of x that close may be rounded in its place. False for non-finite x.
bool RundetEindeutig(double x, int Komma, double Spielraum);

// Rounding of many values to one number of decimals, where each value may be an
// approximation within Spielraum of the value meant.
class Dezimalrundung {
public:
    Dezimalrundung(int Komma, double Spielraum);
    int Komma() const { return komma_; }
    // RundeDezimal(x, Komma) when every value within Spielraum of x rounds to it; false
    // (Ergebnis untouched) otherwise and for non-finite x.
    bool Runde(double x, double& Ergebnis) const {
        const double p = x * skala_;
        if (!(std::fabs(p) < 0x1p52)) return false;
        // The nearest integer: adding 2^52 leaves no bits below the units.
        const double n = p >= 0 ? (p + 0x1p52) - 0x1p52 : (p - 0x1p52) + 0x1p52;
        // The product p is off by half an ulp at most: widen the band by one.
        if (!(0.5 - std::fabs(p - n) > band_ + std::fabs(p) * 0x1p-52)) return false;
        // Not a tie, so this is RundeDezimal's n / s.
        Ergebnis = std::copysign(n / skala_, x);
        return true;
    }

private:
    int komma_;
    double skala_, band_;
};

} // namespace kv
