#include "geometry/Geometrie.h"

#include "geometry/Rundung.h"
#include "platform/base/Error.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <exception>
#include <numbers>
#include <string>
#include <thread>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kv {

namespace {

constexpr double cPi = std::numbers::pi;

// Floating-point failures do not trap here, so the places that divide by a length or
// feed a library function outside its domain check for it and throw instead.
[[noreturn]] void ArithmetikFehler(const char* wo) {
    throw RechenFehler(std::string("Ungültige Gleitkommaoperation in ") + wo);
}

// (x, y) turned counter-clockwise by k quarter turns, exactly.
void DreheViertel(double& x, double& y, int k) {
    for (int i = 0; i < (k & 3); ++i) {
        const double t = x;
        x = -y;
        y = t;
    }
}

} // namespace

bool Gleich(double a, double b) {
    return std::fabs(a - b) <= cEpsilon;
}

double GradZuBogen(double x) {
    return x / 180.0 * cPi;
}
double BogenZuGrad(double x) {
    return x * 180.0 / cPi;
}
double SinGrad(double x) {
    return std::sin(GradZuBogen(x));
}
double CosGrad(double x) {
    return std::cos(GradZuBogen(x));
}
double ArcTanGrad(double x) {
    return BogenZuGrad(std::atan(x));
}

double ArcCosGrad(double x) {
    if (!(x >= -1.0 && x <= 1.0)) ArithmetikFehler("ArcCosGrad");
    return BogenZuGrad(std::acos(x));
}

namespace {

std::uint32_t BitMaske(int Bit) {
    if (Bit < 0 || Bit > 31) throw Error("Ungültige Bitnummer " + std::to_string(Bit));
    return std::uint32_t{1} << Bit;
}

} // namespace

bool IstBitGesetzt(std::int32_t Wert, int Bit) {
    return (static_cast<std::uint32_t>(Wert) & BitMaske(Bit)) != 0;
}

std::int32_t SetzeBit(std::int32_t Wert, int Bit) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(Wert) | BitMaske(Bit));
}

double Abstand(double R1, double H1, double R2, double H2) {
    return std::sqrt((R2 - R1) * (R2 - R1) + (H2 - H1) * (H2 - H1));
}

double Winkel(double R1, double H1, double R2, double H2) {
    const double u = R2 - R1;
    const double v = H2 - H1;
    int q;
    double p, s;
    if (u >= 0 && v >= 0) {
        q = 0, p = u, s = v;
    } else if (u < 0 && v >= 0) {
        q = 1, p = v, s = -u;
    } else if (u < 0) {
        q = 2, p = -u, s = -v;
    } else {
        q = 3, p = -v, s = u;
    }
    const double phi = p == 0 ? 90.0 : ArcTanGrad(std::fabs(s) / std::fabs(p));
    return q * 90.0 + phi;
}

double KreuzProdukt(double R0, double H0, double R1, double H1, double R2, double H2) {
    const double c = (R1 - R0) * (H2 - H0) - (R2 - R0) * (H1 - H0);
    return std::fabs(c) > cEpsilon ? c : 0.0;
}

double AbstandPunktLinie(double R, double H, double R1, double H1, double R2, double H2) {
    const double c = std::fabs((H - H1) * (R2 - R1) - (R - R1) * (H2 - H1));
    // Also covers a line given by two equal points, whose length would be 0.
    if (c <= cEpsilon) return 0.0;
    return c / std::sqrt((R1 - R2) * (R1 - R2) + (H1 - H2) * (H1 - H2));
}

bool SchnittGerade(double R1, double H1, double dR1, double dH1, double R2, double H2, double dR2,
                   double dH2, double& Rechts, double& Hoch) {
    if (Gleich(dH1, 0)) {
        if (Gleich(dH2, 0)) {
            Rechts = Hoch = cLeereKoordinate;
            return false;
        }
        Hoch = H1;
        Rechts = (H1 - H2) / dH2 * dR2 + R2;
        return true;
    }
    const double d = dR1 * dH2 - dR2 * dH1;
    if (Gleich(d, 0)) {
        Rechts = Hoch = cLeereKoordinate;
        return false;
    }
    Hoch = ((dH2 * R2 - dR2 * H2) * dH1 - (dH1 * R1 - dR1 * H1) * dH2) / d;
    Rechts = (Hoch - H1) / dH1 * dR1 + R1;
    return true;
}

void DreheVektor(double X, double Y, double W, double& XNeu, double& YNeu) {
    if (X == 0 && Y == 0) {
        XNeu = YNeu = 0;
        return;
    }
    if (W == 0 || W == 90 || W == 180 || W == 270) {
        XNeu = X, YNeu = Y;
        DreheViertel(XNeu, YNeu, static_cast<int>(W) / 90);
        return;
    }
    if (!std::isfinite(W)) ArithmetikFehler("DreheVektor");
    const double l = std::hypot(X, Y);
    double beta = Winkel(0, 0, X, Y) + W;
    // Whole turns change nothing; dropping them keeps the quarter count small.
    if (beta > 720) beta = std::fmod(beta, 360.0);
    int k = 0;
    while (beta > 90) {
        beta -= 90;
        ++k;
    }
    XNeu = l * CosGrad(beta);
    YNeu = l * SinGrad(beta);
    DreheViertel(XNeu, YNeu, k);
}

void SetzeLaenge(double X, double Y, double L, double& XNeu, double& YNeu) {
    // hypot: a tiny but non-zero vector must not underflow to length 0.
    const double laenge = std::hypot(X, Y);
    if (laenge == 0 || !std::isfinite(laenge)) ArithmetikFehler("SetzeLaenge");
    XNeu = X * L / laenge;
    YNeu = Y * L / laenge;
}

void PolarZuXY(double W, double L, double& X, double& Y) {
    if (L == 0) {
        X = Y = 0;
        return;
    }
    if (!std::isfinite(W)) ArithmetikFehler("PolarZuXY");
    W = std::fmod(W, 360.0);
    if (W < 0) W += 360;
    if (W >= 360) // -tiny + 360 rounds to 360
        W = 0;
    const int k = static_cast<int>(W / 90);
    const double rho = W - 90.0 * k;
    X = L * CosGrad(rho);
    Y = L * SinGrad(rho);
    DreheViertel(X, Y, k);
}

int BogenMittelpunkt(double R1, double H1, double R2, double H2, double r, double t,
                     bool GreaterThanPi, std::int8_t Normal3, double& Rechts, double& Hoch) {
    const double c = Abstand(R1, H1, R2, H2);
    if (std::fabs(2 * r - c) <= t) {
        Rechts = (R1 + R2) / 2;
        Hoch = (H1 + H2) / 2;
        return 1;
    }
    if (2 * r < c) return 0;
    // Reached with r = 0 only for equal points and a negative tolerance.
    if (r == 0) ArithmetikFehler("BogenMittelpunkt");
    double alpha = ArcCosGrad((c / 2) / r);
    if (GreaterThanPi) alpha = -alpha;
    if (Normal3 < 0) alpha = -alpha;
    double dR, dH;
    PolarZuXY(Winkel(R1, H1, R2, H2) + alpha, r, dR, dH);
    Rechts = R1 + dR;
    Hoch = H1 + dH;
    return 2;
}

// ---------------------------------------------------------------------------------------
// Austrian grids on the Bessel ellipsoid: Gauss-Krueger strips M28, M31, M34 (longitudes
// counted from Ferro), the Bundesmeldenetz strips (same strips, shifted easting) and the
// Austrian Lambert projection.

namespace {

constexpr double cE = 0.0816968312225275;     // first eccentricity
constexpr double cE2Strich = 0.0067192188;    // second eccentricity squared
constexpr double cPolKruemmung = 6398786.847; // polar radius of curvature
constexpr double cK0 = 111120.6196, cK1 = 15988.6385, cK2 = 16.73, cK3 = 0.0218;
constexpr double cF1 = 0.00251127327741735, cF2 = 3.67880499735365e-06, cF3 = 7.50491578357562e-09;
constexpr double cLambertC = 11699424.31;
constexpr double cLambertN = 0.7373626272;
constexpr double cLambertMeridian = 31;
constexpr double cLambertUrsprung = 400000; // false easting and false northing
constexpr double cNordReduktion = 5000000;

// The Lambert origin is part of the projection formulas, so only the Bundesmeldenetz
// strips carry a separate shift.
double FalscherOstwert(std::uint8_t Code) {
    switch (Code) {
    case 128: return 150000;
    case 131: return 450000;
    case 134: return 750000;
    default: return 0;
    }
}

struct Geographisch {
    double phi, lambda; // radians, longitude from Ferro
};

Geographisch InversGaussKrueger(double y, double x, double L0) {
    const double phi0 = GradZuBogen((x + cNordReduktion) / cK0);
    const double phif =
        phi0 + cF1 * std::sin(2 * phi0) + cF2 * std::sin(4 * phi0) + cF3 * std::sin(6 * phi0);
    const double cosf = std::cos(phif);
    const double V = std::sqrt(1 + cE2Strich * cosf * cosf);
    const double a = std::fabs(y) / cPolKruemmung;
    double dl = std::atan(V / (2 * cosf) * (std::exp(a) - std::exp(-a)));
    if (y < 0) dl = -dl;
    return {std::atan(std::tan(phif) * std::cos(V * dl)), GradZuBogen(L0) + dl};
}

void VorwaertsGaussKrueger(Geographisch g, double L0, double& Rechts, double& Hoch) {
    const double dl = g.lambda - GradZuBogen(L0);
    const double cosp = std::cos(g.phi);
    const double V = std::sqrt(1 + cE2Strich * cosp * cosp);
    const double phiS = std::atan(std::tan(g.phi) / std::cos(dl * V));
    const double cosS = std::cos(phiS);
    const double VS = std::sqrt(1 + cE2Strich * cosS * cosS);
    const double l = std::tan(dl) * cosS / VS;
    Rechts = cPolKruemmung * std::asinh(l); // ln(l + sqrt(l^2 + 1))
    Hoch = cK0 * BogenZuGrad(phiS) - cK1 * std::sin(2 * phiS) + cK2 * std::sin(4 * phiS) -
           cK3 * std::sin(6 * phiS) - cNordReduktion;
}

double LambertRadius(double phi) {
    const double es = cE * std::sin(phi);
    const double psi =
        std::log(std::pow((1 - es) / (1 + es), cE / 2) * std::tan(phi / 2 + cPi / 4));
    return cLambertC * std::exp(-cLambertN * psi);
}

// Radius of the origin latitude 47.5 degrees, computed at the first Lambert conversion.
double LambertRho0() {
    static const double rho0 = LambertRadius(GradZuBogen(47.5));
    return rho0;
}

// The Lambert pair on the circle of radius rho at longitude lambda.
void LambertAusRadius(double rho, double lambda, double& Rechts, double& Hoch) {
    const double theta = (lambda - GradZuBogen(cLambertMeridian)) * cLambertN;
    Hoch = LambertRho0() - rho * std::cos(theta) + cLambertUrsprung;
    Rechts = rho * std::sin(theta) + cLambertUrsprung;
}

void VorwaertsLambert(Geographisch g, double& Rechts, double& Hoch) {
    LambertAusRadius(LambertRadius(g.phi), g.lambda, Rechts, Hoch);
}

// Exact inverse of VorwaertsLambert: the isometric latitude from the radius, then the
// latitude by fixed-point iteration on the eccentricity term.
Geographisch InversLambert(double Rechts, double Hoch) {
    const double dx = Rechts - cLambertUrsprung;
    const double dy = LambertRho0() - (Hoch - cLambertUrsprung);
    const double rho = std::hypot(dx, dy);
    if (rho == 0) ArithmetikFehler("TransformiereKoordinate");
    const double theta = std::atan2(dx, dy);
    const double psi = -std::log(rho / cLambertC) / cLambertN;
    const double t = std::exp(psi);
    double phi = 2 * std::atan(t) - cPi / 2;
    for (int i = 0; i < 30; ++i) {
        const double es = cE * std::sin(phi);
        const double neu = 2 * std::atan(t * std::pow((1 + es) / (1 - es), cE / 2)) - cPi / 2;
        const bool fertig = std::fabs(neu - phi) < 1e-15;
        phi = neu;
        if (fertig) break;
    }
    return {phi, GradZuBogen(cLambertMeridian) + theta / cLambertN};
}

// Rounds to Komma decimals the way a fixed-point text of 19 significant digits would,
// independent of any locale.
double Runde(double x, int Komma) {
    if (!std::isfinite(x)) ArithmetikFehler("TransformiereKoordinate");
    return RundeDezimal(x, Komma);
}

} // namespace

bool IstBekanntesSystem(std::uint8_t Code) {
    switch (Code) {
    case 28:
    case 31:
    case 34:
    case 128:
    case 131:
    case 134:
    case 47: return true;
    default: return false;
    }
}

namespace {

void PruefeCode(std::uint8_t Code) {
    if (!IstBekanntesSystem(Code))
        throw Error("Unbekanntes Koordinatensystem " + std::to_string(Code));
}

// Rechts without the false easting of the strip.
Geographisch Invers(double r, double h, int Projektion) {
    if (!std::isfinite(r) || !std::isfinite(h)) ArithmetikFehler("TransformiereKoordinate");
    return Projektion == cLambert ? InversLambert(r, h) : InversGaussKrueger(r, h, Projektion);
}

void Vorwaerts(Geographisch g, int Projektion, double& r, double& h) {
    if (Projektion == cLambert)
        VorwaertsLambert(g, r, h);
    else
        VorwaertsGaussKrueger(g, Projektion, r, h);
}

// The fast path of TransformiereKoordinate. Around Austria the formulas above are computed
// without the mathematical library: every angle and logarithm that varies there by a few
// tenths at most is expanded by its series around a fixed value (the latitude 47.5 degrees,
// the strip's meridian, the Lambert radius of 47.5 degrees), the latitude travels as its
// tangent, and the inverse Lambert gets the latitude from the conformal one by its series
// and one Newton step. Only sums, products, quotients and square roots remain, so one code
// serves one pair and two pairs at once (a vector of two lanes). The results differ from
// the formulas above in the last bits only; see cSchnellFehler.

// Upper bound, in metres, of the difference between the fast path and the formulas above
// within ImSchnellbereich: the largest difference over two million random pairs of every
// pair of projections, spread over the whole region, was below 7e-9 m (most of it the
// rounding of the formulas themselves), and the tests hold it to 2e-8 m; this keeps a
// margin of fifty over that.
constexpr double cSchnellFehler = 1e-6;

// Radians per degree, for the fast path (GradZuBogen is not inlined across units).
constexpr double cBogenProGrad = cPi / 180;
// The latitude the series start from.
constexpr double cMitteGrad = 47.5;
constexpr double cPhiMitte = cMitteGrad * cBogenProGrad;
constexpr double cE2 = cE * cE;

// Sine and cosine of the difference of two strips' meridians (0 or 3 or 6 degrees either
// way), computed once.
void MeridianDifferenz(int Grad, double& s, double& c) {
    static const auto tabelle = [] {
        std::array<std::array<double, 2>, 5> t{};
        for (int i = 0; i < 5; ++i) ::sincos((3 * i - 6) * cBogenProGrad, &t[i][0], &t[i][1]);
        return t;
    }();
    const auto& e = tabelle.at(static_cast<std::size_t>((Grad + 6) / 3));
    s = e[0];
    c = e[1];
}

// Two pairs computed side by side.
using Zwei = double __attribute__((vector_size(16)));

inline double Wurzel(double x) {
    return std::sqrt(x);
}
inline Zwei Wurzel(Zwei x) {
#if defined(__SSE2__)
    return _mm_sqrt_pd(x);
#else
    return Zwei{std::sqrt(x[0]), std::sqrt(x[1])};
#endif
}

// c[Anfang] + c[Anfang + 1] x + ... + c[Anfang + Anzahl - 1] x^(Anzahl - 1) by Estrin's
// scheme (halves joined by a power of x), which keeps the chain of dependent operations
// short; potenz[k] is x^(2^k).
template <std::size_t Anfang, std::size_t Anzahl, class Z, std::size_t N>
[[gnu::always_inline]] inline Z Estrin(const Z* potenz, const std::array<double, N>& c) {
    if constexpr (Anzahl == 1) {
        return Z{} + c[Anfang];
    } else if constexpr (Anzahl == 2) {
        return potenz[0] * c[Anfang + 1] + c[Anfang];
    } else {
        constexpr std::size_t haelfte = std::bit_floor(Anzahl - 1);
        return Estrin<Anfang, haelfte>(potenz, c) +
               potenz[std::countr_zero(haelfte)] *
                   Estrin<Anfang + haelfte, Anzahl - haelfte>(potenz, c);
    }
}
template <class Z, std::size_t N>
[[gnu::always_inline]] inline Z Polynom(Z x, const std::array<double, N>& c) {
    static_assert(N >= 2 && N <= 32);
    Z potenz[5];
    potenz[0] = x;
    for (int k = 1; k < 5; ++k) potenz[k] = potenz[k - 1] * potenz[k - 1];
    return Estrin<0, N>(potenz, c);
}

constexpr double Fakultaet(int n) {
    double f = 1;
    for (int i = 2; i <= n; ++i) f *= i;
    return f;
}

// The series below, with the bound of their argument in the fast region and the number of
// terms that leaves the first term left out below 1e-18 of the sum there.
// atan x = x (1 - x^2/3 + x^4/5 - ...), |x| <= 0.2.
constexpr auto cAtan = [] {
    std::array<double, 13> c{};
    for (int k = 0; k < 13; ++k) c[k] = (k % 2 ? -1.0 : 1.0) / (2 * k + 1);
    return c;
}();
// atanh x = x (1 + x^2/3 + x^4/5 + ...), |x| <= 0.16; for |x| <= e < 0.082 fewer terms.
constexpr auto cAtanh = [] {
    std::array<double, 12> c{};
    for (int k = 0; k < 12; ++k) c[k] = 1.0 / (2 * k + 1);
    return c;
}();
constexpr auto cAtanhKlein = [] {
    std::array<double, 9> c{};
    for (int k = 0; k < 9; ++k) c[k] = 1.0 / (2 * k + 1);
    return c;
}();
// asinh x = x (1 - x^2/6 + 3 x^4/40 - ...), |x| <= 0.25.
constexpr auto cAsinh = [] {
    std::array<double, 15> c{};
    double b = 1; // (2k)! / (4^k k!^2)
    for (int k = 0; k < 15; ++k) {
        c[k] = (k % 2 ? -b : b) / (2 * k + 1);
        b *= (2.0 * k + 1) / (2.0 * k + 2);
    }
    return c;
}();
// sinh x = x (1 + x^2/3! + x^4/5! + ...), |x| <= 0.11.
constexpr auto cSinh = [] {
    std::array<double, 7> c{};
    for (int k = 0; k < 7; ++k) c[k] = 1 / Fakultaet(2 * k + 1);
    return c;
}();
// e^x - 1 = x (1 + x/2! + x^2/3! + ...), |x| <= 0.16.
constexpr auto cExpm1 = [] {
    std::array<double, 13> c{};
    for (int k = 0; k < 13; ++k) c[k] = 1 / Fakultaet(k + 1);
    return c;
}();
// sin x = x (1 - x^2/3! + ...) and cos x - 1 = x^2 (-1/2! + x^2/4! - ...), |x| <= 0.3.
constexpr auto cSin = [] {
    std::array<double, 8> c{};
    for (int k = 0; k < 8; ++k) c[k] = (k % 2 ? -1 : 1) / Fakultaet(2 * k + 1);
    return c;
}();
constexpr auto cCosMinus1 = [] {
    std::array<double, 8> c{};
    for (int k = 0; k < 8; ++k) c[k] = (k % 2 ? 1 : -1) / Fakultaet(2 * k + 2);
    return c;
}();

template <class Z> [[gnu::always_inline]] inline Z AtanReihe(Z x) {
    return x * Polynom(x * x, cAtan);
}
template <class Z> [[gnu::always_inline]] inline Z AtanhReihe(Z x) {
    return x * Polynom(x * x, cAtanh);
}
template <class Z> [[gnu::always_inline]] inline Z AtanhKlein(Z x) {
    return x * Polynom(x * x, cAtanhKlein);
}
template <class Z> [[gnu::always_inline]] inline Z AsinhReihe(Z x) {
    return x * Polynom(x * x, cAsinh);
}
template <class Z> [[gnu::always_inline]] inline Z SinhReihe(Z x) {
    return x * Polynom(x * x, cSinh);
}
template <class Z> [[gnu::always_inline]] inline Z Expm1Reihe(Z x) {
    return x * Polynom(x, cExpm1);
}
template <class Z> [[gnu::always_inline]] inline void SinCosReihe(Z x, Z& s, Z& cMinus1) {
    const Z x2 = x * x;
    s = x * Polynom(x2, cSin);
    cMinus1 = x2 * Polynom(x2, cCosMinus1);
}

// Sine and cosine of a small angle (|x| < 4e-3) by their series; the first term left out
// is below 1e-26.
template <class Z> [[gnu::always_inline]] inline void SinCosKlein(Z x, Z& s, Z& c) {
    const Z x2 = x * x;
    s = x * (1.0 + x2 * (-1.0 / 6 + x2 * (1.0 / 120 + x2 * (-1.0 / 5040))));
    c = 1.0 + x2 * (-0.5 + x2 * (1.0 / 24 + x2 * (-1.0 / 720 + x2 * (1.0 / 40320))));
}

// sqrt(1 + u) - 1 for 0 <= u <= e'^2 by its binomial series; the first term left out is
// below 1e-21.
constexpr auto cWurzelEinsPlus = [] {
    std::array<double, 7> c{};
    double b = 0.5; // binomial(1/2, k + 1)
    for (int k = 0; k < 7; ++k) {
        c[k] = b;
        b *= (0.5 - (k + 1)) / (k + 2);
    }
    return c;
}();
template <class Z> [[gnu::always_inline]] inline Z WurzelEinsPlusMinus1(Z u) {
    return u * Polynom(u, cWurzelEinsPlus);
}

// cos(a + d) from sin a, cos a and a d below 1e-3, by the series of sin d and cos d; the
// first terms left out are below 1e-20.
template <class Z> [[gnu::always_inline]] inline Z CosPlusKlein(Z sinA, Z cosA, Z d) {
    const Z d2 = d * d;
    const Z sd = d * (1.0 + d2 * (-1.0 / 6 + d2 * (1.0 / 120)));
    const Z cdMinus1 = d2 * (-0.5 + d2 * (1.0 / 24));
    return cosA + (cosA * cdMinus1 - sinA * sd);
}

// sin 2x, sin 4x, sin 6x from sin 2x and cos 2x.
template <class Z> struct Vielfache { Z s2, s4, s6; };
template <class Z> [[gnu::always_inline]] inline Vielfache<Z> SinusVielfache(Z s2, Z c2) {
    const Z s4 = 2.0 * s2 * c2, c4 = 1.0 - 2.0 * s2 * s2;
    return {s2, s4, s4 * c2 + c4 * s2};
}

// Values of the latitude 47.5 degrees the series start from, computed once.
struct Mittelwerte {
    double sinPhi, cosPhi, tanPhi;
    double eAtanh; // e atanh(e sin phi), the eccentricity's part of the isometric latitude
    double t;      // e^psi of the isometric latitude psi
    double rho0, rho0Quadrat;
    // Taylor coefficients of the sine and cosine of the footpoint latitude
    // phi0 + f1 sin 2phi0 + f2 sin 4phi0 + f3 sin 6phi0 in phi0 - 47.5 degrees, for up to
    // 0.09 (the first terms left out are below 1e-19).
    std::array<double, 13> sinFuss, cosFuss;
};

const Mittelwerte& Mitte() {
    static const Mittelwerte w = [] {
        Mittelwerte m{};
        ::sincos(cPhiMitte, &m.sinPhi, &m.cosPhi);
        m.tanPhi = m.sinPhi / m.cosPhi;
        m.eAtanh = cE * AtanhKlein(cE * m.sinPhi);
        m.t = std::exp(std::atanh(m.sinPhi) - m.eAtanh);
        m.rho0 = LambertRho0();
        m.rho0Quadrat = m.rho0 * m.rho0;
        // The footpoint latitude as a power series in phi0 - 47.5 degrees:
        // d^k/dx^k sin(a x) = a^k sin(a x + k pi/2).
        constexpr std::size_t n = std::tuple_size_v<decltype(m.sinFuss)>;
        std::array<double, n> phi{};
        phi[0] = cPhiMitte;
        phi[1] = 1;
        const double f[] = {cF1, cF2, cF3};
        for (int j = 1; j <= 3; ++j) {
            const double a = 2.0 * j;
            double sinA, cosA;
            ::sincos(a * cPhiMitte, &sinA, &cosA);
            const double ableitung[] = {sinA, cosA, -sinA, -cosA};
            for (std::size_t k = 0; k < n; ++k)
                phi[k] += f[j - 1] * std::pow(a, static_cast<double>(k)) * ableitung[k % 4] /
                          Fakultaet(static_cast<int>(k));
        }
        // Its sine S and cosine C from S' = C phi', C' = -S phi', term by term.
        ::sincos(phi[0], &m.sinFuss[0], &m.cosFuss[0]);
        for (std::size_t k = 0; k + 1 < n; ++k) {
            double s = 0, c = 0;
            for (std::size_t j = 0; j <= k; ++j) {
                const double ableitung = static_cast<double>(k + 1 - j) * phi[k + 1 - j];
                s += m.cosFuss[j] * ableitung;
                c -= m.sinFuss[j] * ableitung;
            }
            m.sinFuss[k + 1] = s / static_cast<double>(k + 1);
            m.cosFuss[k + 1] = c / static_cast<double>(k + 1);
        }
        return m;
    }();
    return w;
}

// A latitude and longitude as the fast path carries them.
template <class Z> struct Lage {
    Z tanPhi; // tangent of the latitude
    // Longitude from the source's meridian (the Lambert projection's: 31), its sine and
    // cosine.
    Z dl, sinDl, cosDl;
};

template <class Z>
[[gnu::always_inline]] inline Lage<Z> InversGaussKruegerSchnell(Z y, Z x, const Mittelwerte& m) {
    // Sine and cosine of the footpoint latitude, polynomials in phi0 - 47.5 degrees.
    const Z d = (x + cNordReduktion) * (cBogenProGrad / cK0) - cPhiMitte;
    const Z sinf = Polynom(d, m.sinFuss), cosf = Polynom(d, m.cosFuss);
    const Z VMinus1 = WurzelEinsPlusMinus1(cE2Strich * cosf * cosf);
    // tan dl = V / (2 cos f) (e^a - e^-a) = V sinh(a) / cos f, odd in the easting.
    const Z kehrwert = 1.0 / cosf;
    const Z z = (1.0 + VMinus1) * SinhReihe(y * (1 / cPolKruemmung)) * kehrwert;
    const Z cosDl = 1.0 / Wurzel(1.0 + z * z);
    const Z sinDl = z * cosDl;
    const Z dl = AtanReihe(z);
    // cos(V dl) = cos(dl + (V - 1) dl), with (V - 1) dl below 1e-3.
    const Z cosVdl = CosPlusKlein(sinDl, cosDl, VMinus1 * dl);
    return {sinf * kehrwert * cosVdl, dl, sinDl, cosDl};
}

// The target strip's meridian seen from the source's: the angle from it to the source's
// and that angle's sine and cosine.
struct Drehung {
    double winkel = 0, sin = 0, cos = 1;
};

template <class Z>
[[gnu::always_inline]] inline void VorwaertsGaussKruegerSchnell(const Lage<Z>& g, const Drehung& d,
                                                                const Mittelwerte& m, Z& Rechts,
                                                                Z& Hoch) {
    const Z dl = g.dl + d.winkel;
    const Z sinDl = g.sinDl * d.cos + g.cosDl * d.sin;
    const Z cosDl = g.cosDl * d.cos - g.sinDl * d.sin;
    const Z t2 = g.tanPhi * g.tanPhi;
    const Z VMinus1 = WurzelEinsPlusMinus1(cE2Strich / (1.0 + t2));
    const Z c = CosPlusKlein(sinDl, cosDl, VMinus1 * dl); // cos(V dl)
    // tan S = tan phi / c; its cos^2 S, sin 2S and cos 2S share one quotient.
    const Z c2 = c * c;
    const Z kehrwert = 1.0 / (c2 + t2);
    const Vielfache<Z> v = SinusVielfache(2.0 * g.tanPhi * c * kehrwert, (c2 - t2) * kehrwert);
    // tan dl cos S / V_S = sin dl c / (cos dl sqrt(c^2 (1 + e'^2) + tan^2 phi)), with c and
    // cos dl above 0 in the domain.
    const Z l = sinDl * c / (cosDl * Wurzel(c2 * (1 + cE2Strich) + t2));
    Rechts = cPolKruemmung * AsinhReihe(l);
    // phiS - 47.5 degrees = atan(tan(phiS - 47.5 degrees)).
    const Z dS = AtanReihe((g.tanPhi - m.tanPhi * c) / (c + g.tanPhi * m.tanPhi));
    Hoch = (cK0 * cMitteGrad - cNordReduktion) + (cK0 / cBogenProGrad) * dS - cK1 * v.s2 +
           cK2 * v.s4 - cK3 * v.s6;
}

// Isometric latitude of sin phi less that of 47.5 degrees:
// atanh s - atanh s0 = atanh((s - s0) / (1 - s s0)), and the eccentricity's part.
template <class Z>
[[gnu::always_inline]] inline Z IsometrischeDifferenz(Z s, const Mittelwerte& m) {
    return AtanhReihe((s - m.sinPhi) / (1.0 - s * m.sinPhi)) - (cE * AtanhKlein(cE * s) - m.eAtanh);
}

// winkel: the source's meridian less the Lambert projection's, in radians.
template <class Z>
[[gnu::always_inline]] inline void
VorwaertsLambertSchnell(const Lage<Z>& g, double winkel, const Mittelwerte& m, Z& Rechts, Z& Hoch) {
    const Z s = g.tanPhi / Wurzel(1.0 + g.tanPhi * g.tanPhi);
    // rho = rho0 e^(-n (psi - psi0)), kept as rho0 and rho / rho0 - 1.
    const Z rhoMinus1 = Expm1Reihe(IsometrischeDifferenz(s, m) * -cLambertN);
    const Z rho = m.rho0 + m.rho0 * rhoMinus1;
    Z st, ctMinus1;
    SinCosReihe((g.dl + winkel) * cLambertN, st, ctMinus1);
    // rho0 - rho cos theta without subtracting the large radii.
    Hoch = cLambertUrsprung - (m.rho0 * rhoMinus1 + rho * ctMinus1);
    Rechts = rho * st + cLambertUrsprung;
}

// Coefficients of the latitude from the conformal latitude chi:
// phi = chi + c2 sin 2chi + c4 sin 4chi + c6 sin 6chi + c8 sin 8chi, accurate to e^10.
constexpr double cE4 = cE2 * cE2, cE6 = cE4 * cE2, cE8 = cE4 * cE4;
constexpr double cChi2 = cE2 / 2 + 5 * cE4 / 24 + cE6 / 12 + 13 * cE8 / 360;
constexpr double cChi4 = 7 * cE4 / 48 + 29 * cE6 / 240 + 811 * cE8 / 11520;
constexpr double cChi6 = 7 * cE6 / 120 + 81 * cE8 / 1120;
constexpr double cChi8 = 4279 * cE8 / 161280;

template <class Z>
[[gnu::always_inline]] inline Lage<Z> InversLambertSchnell(Z Rechts, Z Hoch, const Mittelwerte& m) {
    const Z dx = Rechts - cLambertUrsprung;
    const Z dy = m.rho0 - (Hoch - cLambertUrsprung);
    const Z rho2 = dx * dx + dy * dy;
    // psi - psi0 = -ln(rho / rho0) / n, ln(rho / rho0) = atanh((rho^2 - rho0^2) / (rho^2 +
    // rho0^2)).
    const Z dPsi = AtanhReihe((rho2 - m.rho0Quadrat) / (rho2 + m.rho0Quadrat)) * (-1 / cLambertN);
    // The conformal latitude from t = e^psi: sin chi = tanh psi, cos chi = 1 / cosh psi.
    const Z t = m.t + m.t * Expm1Reihe(dPsi);
    const Z t2 = t * t;
    const Z k = 1.0 / (t2 + 1.0);
    const Z sinChi = (t2 - 1.0) * k, cosChi = 2.0 * t * k;
    const Z s2 = 2.0 * sinChi * cosChi, c2 = 1.0 - 2.0 * sinChi * sinChi;
    const Z s4 = 2.0 * s2 * c2, c4 = 1.0 - 2.0 * s2 * s2;
    const Z s6 = s4 * c2 + c4 * s2, s8 = 2.0 * s4 * c4;
    Z sd, cd;
    SinCosKlein(cChi2 * s2 + cChi4 * s4 + cChi6 * s6 + cChi8 * s8, sd, cd);
    Z s = sinChi * cd + cosChi * sd;
    // One step of Newton's method on the isometric latitude takes the series' error of about
    // 1e-11 to below 1e-20. The derivative is (1 - e^2) / ((1 - s^2)(1 - e^2 s^2)).
    const Z f = IsometrischeDifferenz(s, m) - dPsi;
    s = s - f * (1.0 - s * s) * (1.0 - cE2 * s * s) * (1 / (1 - cE2));
    // dy is above 5e6 in the domain, so atan2(dx, dy) is atan(dx / dy).
    const Z dl = AtanReihe(dx / dy) * (1 / cLambertN);
    Z sinDl, cosDlMinus1;
    SinCosReihe(dl, sinDl, cosDlMinus1);
    return {s / Wurzel(1.0 - s * s), dl, sinDl, 1.0 + cosDlMinus1};
}

// Where the series above keep their bounds: latitudes of about 42 to 53 degrees, up to
// about 9 degrees either side of the source's meridian (strips, without the false easting)
// or of the Lambert projection's (Lambert).
bool ImSchnellbereich(double r, double h, int Projektion) {
    if (Projektion == cLambert)
        return std::fabs(r - cLambertUrsprung) <= 7e5 && std::fabs(h - cLambertUrsprung) <= 6e5;
    return std::fabs(r) <= 6.5e5 &&
           std::fabs((h + cNordReduktion) * (cBogenProGrad / cK0) - cPhiMitte) <= 0.09;
}

// A change of projection, prepared once for any number of pairs.
struct Auftrag {
    int von, nach; // projections: the strip's meridian or cLambert
    const Mittelwerte* mitte;
    Drehung drehung;          // into a strip
    double lambertWinkel = 0; // into Lambert
    Dezimalrundung rundung{0, 0};
};

// Meridian of a projection (the Lambert projection's is 31).
int MeridianVon(int Projektion) {
    return Projektion == cLambert ? static_cast<int>(cLambertMeridian) : Projektion;
}

Auftrag Vorbereiten(int von, int Komma, int nach) {
    // Prepared once for every pair of projections (the index: meridian / 3 - 9 of 28, 31,
    // 34, and 3 for Lambert).
    static const auto vorlagen = [] {
        std::array<std::array<Auftrag, 4>, 4> t{};
        constexpr int projektionen[] = {28, 31, 34, cLambert};
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                Auftrag& a = t[i][j];
                a.von = projektionen[i];
                a.nach = projektionen[j];
                a.mitte = &Mitte();
                const int grad = MeridianVon(a.von) - MeridianVon(a.nach);
                a.drehung.winkel = grad * cBogenProGrad;
                MeridianDifferenz(grad, a.drehung.sin, a.drehung.cos);
                a.lambertWinkel = (MeridianVon(a.von) - cLambertMeridian) * cBogenProGrad;
            }
        return t;
    }();
    const auto index = [](int p) {
        return static_cast<std::size_t>(p == cLambert ? 3 : p / 3 - 9);
    };
    Auftrag a = vorlagen[index(von)][index(nach)];
    a.rundung = Dezimalrundung(Komma, cSchnellFehler);
    return a;
}

template <class Z> void Schnell(const Auftrag& a, Z& r, Z& h) {
    const Lage<Z> g = a.von == cLambert ? InversLambertSchnell(r, h, *a.mitte)
                                        : InversGaussKruegerSchnell(r, h, *a.mitte);
    if (a.nach == cLambert)
        VorwaertsLambertSchnell(g, a.lambertWinkel, *a.mitte, r, h);
    else
        VorwaertsGaussKruegerSchnell(g, a.drehung, *a.mitte, r, h);
}

// The fast result rounded, when rounding it cannot differ from rounding the formulas'.
inline bool RundeSchnell(const Auftrag& a, double rs, double hs, double& r, double& h) {
    double rr, hh;
    if (!a.rundung.Runde(rs, rr) || !a.rundung.Runde(hs, hh)) return false;
    r = rr;
    h = hh;
    return true;
}

// Converts (r, h) from projection a.von to a.nach by the formulas above and rounds.
void ProjiziereGeschlossen(double& r, double& h, const Auftrag& a) {
    Vorwaerts(Invers(r, h, a.von), a.nach, r, h);
    r = Runde(r, a.rundung.Komma());
    h = Runde(h, a.rundung.Komma());
}

// Converts (r, h) from projection a.von to a.nach and rounds, exactly as
// ProjiziereGeschlossen.
void Projiziere(double& r, double& h, const Auftrag& a) {
    if (ImSchnellbereich(r, h, a.von)) {
        double rs = r, hs = h;
        Schnell(a, rs, hs);
        if (RundeSchnell(a, rs, hs, r, h)) return;
    }
    ProjiziereGeschlossen(r, h, a);
}

// Projiziere over pairs i of [von, bis), two at a time where both lie in the fast region.
void ProjiziereFolge(const double* Rechts, const double* Hoch, double* RechtsNeu, double* HochNeu,
                     std::size_t von, std::size_t bis, double ostwertVon, double ostwertNach,
                     const Auftrag& a) {
    std::size_t i = von;
    for (; i + 1 < bis; i += 2) {
        double r0 = Rechts[i] - ostwertVon, h0 = Hoch[i];
        double r1 = Rechts[i + 1] - ostwertVon, h1 = Hoch[i + 1];
        if (ImSchnellbereich(r0, h0, a.von) && ImSchnellbereich(r1, h1, a.von)) {
            Zwei r{r0, r1}, h{h0, h1};
            Schnell(a, r, h);
            if (!RundeSchnell(a, r[0], h[0], r0, h0)) ProjiziereGeschlossen(r0, h0, a);
            if (!RundeSchnell(a, r[1], h[1], r1, h1)) ProjiziereGeschlossen(r1, h1, a);
        } else {
            Projiziere(r0, h0, a);
            Projiziere(r1, h1, a);
        }
        RechtsNeu[i] = r0 + ostwertNach;
        HochNeu[i] = h0;
        RechtsNeu[i + 1] = r1 + ostwertNach;
        HochNeu[i + 1] = h1;
    }
    if (i < bis) {
        double r = Rechts[i] - ostwertVon, h = Hoch[i];
        Projiziere(r, h, a);
        RechtsNeu[i] = r + ostwertNach;
        HochNeu[i] = h;
    }
}

} // namespace

namespace {

// Removes the source strip's false easting, lets projiziere change the projection where
// the codes differ in it, adds the target strip's false easting.
template <class Projektion>
void Umrechnen(double& Rechts, double& Hoch, std::uint8_t Ursprung, std::uint8_t Ziel,
               Projektion projiziere) {
    if (Ursprung == Ziel) return;
    PruefeCode(Ursprung);
    PruefeCode(Ziel);
    double r = Rechts - FalscherOstwert(Ursprung);
    double h = Hoch;
    if (Ursprung % 100 != Ziel % 100) projiziere(r, h, Ursprung % 100, Ziel % 100);
    Rechts = r + FalscherOstwert(Ziel);
    Hoch = h;
}

} // namespace

void TransformiereKoordinate(double& Rechts, double& Hoch, std::uint8_t Ursprung,
                             std::uint8_t Komma, std::uint8_t Ziel) {
    Umrechnen(Rechts, Hoch, Ursprung, Ziel, [Komma](double& r, double& h, int von, int nach) {
        Projiziere(r, h, Vorbereiten(von, Komma, nach));
    });
}

void TransformiereKoordinateUngerundet(double& Rechts, double& Hoch, std::uint8_t Ursprung,
                                       std::uint8_t Ziel) {
    Umrechnen(Rechts, Hoch, Ursprung, Ziel, [](double& r, double& h, int von, int nach) {
        Vorwaerts(Invers(r, h, von), nach, r, h);
    });
}

bool TransformiereKoordinateSchnell(double& Rechts, double& Hoch, std::uint8_t Ursprung,
                                    std::uint8_t Ziel) {
    const double r0 = Rechts, h0 = Hoch;
    bool schnell = true;
    Umrechnen(Rechts, Hoch, Ursprung, Ziel, [&schnell](double& r, double& h, int von, int nach) {
        if (!ImSchnellbereich(r, h, von)) {
            schnell = false;
            return;
        }
        Schnell(Vorbereiten(von, 0, nach), r, h);
    });
    if (!schnell) {
        Rechts = r0;
        Hoch = h0;
    }
    return schnell;
}

void TransformiereKoordinaten(const double* Rechts, const double* Hoch, double* RechtsNeu,
                              double* HochNeu, std::size_t Anzahl, std::uint8_t Ursprung,
                              std::uint8_t Komma, std::uint8_t Ziel) {
    PruefeCode(Ursprung);
    PruefeCode(Ziel);
    const double ostwertVon = FalscherOstwert(Ursprung), ostwertNach = FalscherOstwert(Ziel);
    const int projektionVon = Ursprung % 100, projektionNach = Ziel % 100;
    const Auftrag auftrag = Vorbereiten(projektionVon, Komma, projektionNach);
    // As TransformiereKoordinate pair by pair.
    const auto teil = [&](std::size_t von, std::size_t bis) {
        if (Ursprung == Ziel) {
            std::copy(Rechts + von, Rechts + bis, RechtsNeu + von);
            std::copy(Hoch + von, Hoch + bis, HochNeu + von);
        } else if (projektionVon == projektionNach) {
            for (std::size_t i = von; i < bis; ++i) {
                RechtsNeu[i] = Rechts[i] - ostwertVon + ostwertNach;
                HochNeu[i] = Hoch[i];
            }
        } else {
            ProjiziereFolge(Rechts, Hoch, RechtsNeu, HochNeu, von, bis, ostwertVon, ostwertNach,
                            auftrag);
        }
    };
    // Below this a second thread costs more than it saves.
    constexpr std::size_t cParallelAb = 20000;
    if (Anzahl < cParallelAb || std::thread::hardware_concurrency() < 2) {
        teil(0, Anzahl);
        return;
    }
    const std::size_t mitte = Anzahl / 2;
    std::exception_ptr fehlerHinten;
    std::thread hinten([&] {
        try {
            teil(mitte, Anzahl);
        } catch (...) {
            fehlerHinten = std::current_exception();
        }
    });
    try {
        teil(0, mitte);
    } catch (...) {
        hinten.join();
        throw; // the earlier pair's error
    }
    hinten.join();
    if (fehlerHinten) std::rethrow_exception(fehlerHinten);
}

void SystemZuGeographisch(double Rechts, double Hoch, std::uint8_t Code, double& Breite,
                          double& Laenge) {
    PruefeCode(Code);
    const Geographisch g = Invers(Rechts - FalscherOstwert(Code), Hoch, Code % 100);
    Breite = BogenZuGrad(g.phi);
    Laenge = BogenZuGrad(g.lambda);
}

void GeographischZuSystem(double Breite, double Laenge, std::uint8_t Code, double& Rechts,
                          double& Hoch) {
    PruefeCode(Code);
    Vorwaerts({GradZuBogen(Breite), GradZuBogen(Laenge)}, Code % 100, Rechts, Hoch);
    Rechts += FalscherOstwert(Code);
}

} // namespace kv
