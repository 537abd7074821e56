#include "geometry/Rundung.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace kv {

namespace {

// Powers of ten that are exact doubles (up to 10^22).
constexpr double cZehnerPotenz[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                    1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                    1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The rounding through text, for the values the arithmetic below cannot take exactly:
// a fixed-point text of at most 19 significant digits, read back.
double RundeUeberText(double x, int Komma) {
    const double betrag = std::fabs(x);
    const int ganzStellen = betrag >= 1 ? static_cast<int>(std::floor(std::log10(betrag))) + 1 : 0;
    int stellen = std::min(Komma, 18);
    stellen = std::max(0, std::min(stellen, 19 - ganzStellen));
    char text[400];
    const auto [ende, fehler] =
        std::to_chars(text, text + sizeof text, x, std::chars_format::fixed, stellen);
    if (fehler != std::errc{}) return x;
    double wert = 0;
    std::from_chars(text, ende, wert);
    return wert;
}

} // namespace

namespace {

// The integer nearest to p, halves to even, for |p| < 2^52: adding 2^52 leaves no bits
// below the units, so the addition itself rounds (in the default rounding mode).
double NaechsteGanze(double p) {
    return p >= 0 ? (p + 0x1p52) - 0x1p52 : (p - 0x1p52) + 0x1p52;
}

} // namespace

double RundeDezimal(double x, int Komma) {
    if (!std::isfinite(x)) return x;
    const int k = std::clamp(Komma, 0, 18);
    const double s = cZehnerPotenz[k];
    const double p = x * s;
    // Below 2^52 the nearest integer of p is exact, p minus it is exact, and |x| is far
    // below 10^(18-k), so the text would keep all k decimals.
    if (!(std::fabs(p) < 0x1p52)) return RundeUeberText(x, Komma);
    double n = NaechsteGanze(p);
    const double d = p - n;
    if (d == 0.5 || d == -0.5) {
        // p is a tie only as rounded; the text rounds the exact product p + e.
        const double e = std::fma(x, s, -p);
        if (d == 0.5 && e > 0)
            n += 1;
        else if (d == -0.5 && e < 0)
            n -= 1;
    }
    // n and s are exact, so the division gives the double nearest to the decimal n / s,
    // which is what reading the text back gives; "-0.000" reads back as -0.
    return std::copysign(n / s, x);
}

bool RundetEindeutig(double x, int Komma, double Spielraum) {
    double ergebnis;
    return Dezimalrundung(Komma, Spielraum).Runde(x, ergebnis);
}

Dezimalrundung::Dezimalrundung(int Komma, double Spielraum)
    : komma_(Komma), skala_(cZehnerPotenz[std::clamp(Komma, 0, 18)]), band_(Spielraum * skala_) {}

} // namespace kv
