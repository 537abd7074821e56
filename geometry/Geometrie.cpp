#include "geometry/Geometrie.h"

#include "geometry/Rundung.h"
#include "platform/base/Error.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <numbers>
#include <string>
#include <thread>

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

// The fast path of TransformiereKoordinate: the projections above rearranged so that each
// needs few library calls. The sine series take one sine and cosine, angles that differ by
// less than a few thousandths are turned by short series, the latitude travels as its
// tangent (no arctangent and sine of it again), the isometric latitude is a logarithm
// instead of a power, and the inverse Lambert gets the latitude from the conformal one by
// its series and one Newton step instead of a fixed-point iteration with a power in every
// round. The results differ from the formulas above in the last bits only; see
// cSchnellFehler.

// Upper bound, in metres, of the difference between the fast path and the formulas above
// within ImSchnellbereich: the largest difference over ten million random pairs of every
// pair of projections was below 2e-8 m; this keeps a margin of fifty.
constexpr double cSchnellFehler = 1e-6;

// Where the fast path has been measured against the formulas above (latitudes of about 36
// to 55 degrees, several degrees either side of the central meridians).
bool ImSchnellbereich(double r, double h, int Projektion) {
    if (Projektion == cLambert)
        return std::fabs(r - cLambertUrsprung) < 1e6 && std::fabs(h - cLambertUrsprung) < 1e6;
    return std::fabs(r) < 5e5 && std::fabs(h) < 1e6;
}

// Radians per degree, for the fast path (GradZuBogen is not inlined across units).
constexpr double cBogenProGrad = cPi / 180;

struct Breitenlage {
    double tanPhi, lambda; // tangent of the latitude; longitude in radians from Ferro
    // From a Gauss-Krueger strip: its central meridian (degrees) and the sine and cosine
    // of the longitude from it, so that another strip turns them instead of a new sine.
    // And the footpoint latitude with its tangent, close to the latitude on another strip.
    int meridian = 0;
    double sinDl = 0, cosDl = 1, phiF = 0, tanF = 0;
};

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

// atanh(z) for |z| <= e < 0.082 by its odd series; the first term left out is below
// 1e-20 of the sum.
double AtanhKlein(double z) {
    const double z2 = z * z;
    constexpr double c[] = {1.0,      1.0 / 3,  1.0 / 5,  1.0 / 7, 1.0 / 9,
                            1.0 / 11, 1.0 / 13, 1.0 / 15, 1.0 / 17};
    double summe = c[8];
    for (int i = 7; i >= 0; --i) summe = c[i] + z2 * summe;
    return z * summe;
}

// atan(x) for |x| < 0.1 by its series; the first term left out is below 1e-18 of the sum.
double AtanKlein(double x) {
    const double x2 = x * x;
    constexpr double c[] = {1.0,       -1.0 / 3, 1.0 / 5,   -1.0 / 7, 1.0 / 9,
                            -1.0 / 11, 1.0 / 13, -1.0 / 15, 1.0 / 17};
    double summe = c[8];
    for (int i = 7; i >= 0; --i) summe = c[i] + x2 * summe;
    return x * summe;
}

// sin 2x, sin 4x, sin 6x from sin 2x and cos 2x.
struct Vielfache {
    double s2, s4, s6;
};
Vielfache SinusVielfache(double s2, double c2) {
    const double s4 = 2 * s2 * c2, c4 = 1 - 2 * s2 * s2;
    return {s2, s4, s4 * c2 + c4 * s2};
}

// Sine and cosine of a small angle (|x| < 4e-3) by their series; the first term left out
// is below 1e-26.
void SinCosKlein(double x, double& s, double& c) {
    const double x2 = x * x;
    s = x * (1 + x2 * (-1.0 / 6 + x2 * (1.0 / 120 + x2 * (-1.0 / 5040))));
    c = 1 + x2 * (-0.5 + x2 * (1.0 / 24 + x2 * (-1.0 / 720 + x2 * (1.0 / 40320))));
}

// cos(a + d) from sin a, cos a and a small d.
double CosPlusKlein(double sinA, double cosA, double d) {
    double sd, cd;
    SinCosKlein(d, sd, cd);
    return cosA * cd - sinA * sd;
}

Breitenlage InversGaussKruegerSchnell(double y, double x, double L0) {
    const double phi0 = (x + cNordReduktion) * (cBogenProGrad / cK0);
    double sin0, cos0;
    ::sincos(phi0, &sin0, &cos0);
    const Vielfache v = SinusVielfache(2 * sin0 * cos0, 1 - 2 * sin0 * sin0);
    // The footpoint latitude is phi0 plus less than 3e-3.
    const double phifMinus0 = cF1 * v.s2 + cF2 * v.s4 + cF3 * v.s6;
    double sd, cd;
    SinCosKlein(phifMinus0, sd, cd);
    const double sinf = sin0 * cd + cos0 * sd, cosf = cos0 * cd - sin0 * sd;
    const double V = std::sqrt(1 + cE2Strich * cosf * cosf);
    const double ea = std::exp(std::fabs(y) * (1 / cPolKruemmung));
    // One division serves tan dl = V / (2 cos f) (e^a - e^-a) and tan f.
    const double kehrwert = 1 / (cosf * ea);
    const double z = 0.5 * V * (ea * ea - 1) * kehrwert;
    const double cosDl = 1 / std::sqrt(1 + z * z);
    double dl = std::atan(z);
    // cos(V dl) = cos(dl + (V - 1) dl), with (V - 1) dl below 1e-3.
    const double cosVdl = CosPlusKlein(z * cosDl, cosDl, (V - 1) * dl);
    double sinDl = z * cosDl;
    if (y < 0) {
        dl = -dl;
        sinDl = -sinDl;
    }
    const double tanF = sinf * ea * kehrwert;
    return {tanF * cosVdl,
            L0 * cBogenProGrad + dl,
            static_cast<int>(L0),
            sinDl,
            cosDl,
            phi0 + phifMinus0,
            tanF};
}

void VorwaertsGaussKruegerSchnell(Breitenlage g, double L0, double& Rechts, double& Hoch) {
    const double dl = g.lambda - L0 * cBogenProGrad;
    const double t2p = g.tanPhi * g.tanPhi;
    const double V = std::sqrt(1 + cE2Strich / (1 + t2p));
    double sinDl, cosDl;
    if (g.meridian != 0) {
        double sd, cd;
        MeridianDifferenz(g.meridian - static_cast<int>(L0), sd, cd);
        sinDl = g.sinDl * cd + g.cosDl * sd;
        cosDl = g.cosDl * cd - g.sinDl * sd;
    } else {
        ::sincos(dl, &sinDl, &cosDl);
    }
    const double c = CosPlusKlein(sinDl, cosDl, (V - 1) * dl); // cos(V dl)
    const double tanS = g.tanPhi / c;
    const double cos2S = c * c / (c * c + t2p);
    const Vielfache v = SinusVielfache(2 * tanS * cos2S, (1 - tanS * tanS) * cos2S);
    // tan dl cos S / V_S with one division (cos dl > 0 in the domain).
    const double l = sinDl * std::sqrt(cos2S / ((1 + cE2Strich * cos2S) * cosDl * cosDl));
    // asinh by its logarithm: the library's asinh costs more than a logarithm here.
    const double asinhL = std::log(std::fabs(l) + std::sqrt(1 + l * l));
    Rechts = cPolKruemmung * (l < 0 ? -asinhL : asinhL);
    // From another strip, the latitude phiS differs from the footpoint latitude there by a
    // few thousandths: phiF + atan(tan(phiS - phiF)) by the series.
    const double phiS = g.meridian != 0 ? g.phiF + AtanKlein((tanS - g.tanF) / (1 + tanS * g.tanF))
                                        : std::atan(tanS);
    Hoch = cK0 / cBogenProGrad * phiS - cK1 * v.s2 + cK2 * v.s4 - cK3 * v.s6 - cNordReduktion;
}

// Isometric latitude atanh(sin phi) - e atanh(e sin phi), written with the tangent.
double IsometrischeBreite(double tanPhi) {
    const double q = std::sqrt(1 + tanPhi * tanPhi);
    const double asinhTan = tanPhi >= 0 ? std::log(tanPhi + q) : -std::log(q - tanPhi);
    return asinhTan - cE * AtanhKlein(cE * tanPhi / q);
}

void VorwaertsLambertSchnell(Breitenlage g, double& Rechts, double& Hoch) {
    LambertAusRadius(cLambertC * std::exp(-cLambertN * IsometrischeBreite(g.tanPhi)), g.lambda,
                     Rechts, Hoch);
}

// Coefficients of the latitude from the conformal latitude chi:
// phi = chi + c2 sin 2chi + c4 sin 4chi + c6 sin 6chi + c8 sin 8chi, accurate to e^10.
constexpr double cE2 = cE * cE, cE4 = cE2 * cE2, cE6 = cE4 * cE2, cE8 = cE4 * cE4;
constexpr double cChi2 = cE2 / 2 + 5 * cE4 / 24 + cE6 / 12 + 13 * cE8 / 360;
constexpr double cChi4 = 7 * cE4 / 48 + 29 * cE6 / 240 + 811 * cE8 / 11520;
constexpr double cChi6 = 7 * cE6 / 120 + 81 * cE8 / 1120;
constexpr double cChi8 = 4279 * cE8 / 161280;
constexpr double cLnLambertC = 16.27505019428391; // ln cLambertC

Breitenlage InversLambertSchnell(double Rechts, double Hoch) {
    const double dx = Rechts - cLambertUrsprung;
    const double dy = LambertRho0() - (Hoch - cLambertUrsprung);
    const double rho2 = dx * dx + dy * dy; // no over- or underflow in the domain
    if (rho2 == 0) ArithmetikFehler("TransformiereKoordinate");
    // The isometric latitude from the radius, then the conformal latitude from it:
    // sin chi = tanh psi, cos chi = 1 / cosh psi.
    const double psi = (cLnLambertC - 0.5 * std::log(rho2)) * (1 / cLambertN);
    const double t = std::exp(psi), t2 = t * t;
    const double k = 1 / (t2 + 1);
    const double sinChi = (t2 - 1) * k, cosChi = 2 * t * k;
    const double s2 = 2 * sinChi * cosChi, c2 = 1 - 2 * sinChi * sinChi;
    const double s4 = 2 * s2 * c2, c4 = 1 - 2 * s2 * s2;
    const double s6 = s4 * c2 + c4 * s2, s8 = 2 * s4 * c4;
    double sd, cd;
    SinCosKlein(cChi2 * s2 + cChi4 * s4 + cChi6 * s6 + cChi8 * s8, sd, cd);
    double s = sinChi * cd + cosChi * sd;
    // One step of Newton's method on atanh(s) - e atanh(e s) = psi takes the series' error
    // of about 1e-11 to below 1e-20. The derivative is (1 - e^2) / ((1 - s^2)(1 - e^2 s^2)).
    const double f = 0.5 * std::log((1 + s) / (1 - s)) - cE * AtanhKlein(cE * s) - psi;
    s -= f * (1 - s * s) * (1 - cE2 * s * s) * (1 / (1 - cE2));
    // dy is above 4.9e6 in the domain, so atan2(dx, dy) is atan(dx / dy).
    return {s / std::sqrt(1 - s * s),
            cLambertMeridian * cBogenProGrad + std::atan(dx / dy) * (1 / cLambertN)};
}

// Converts (r, h) from projection von to projection nach and rounds to Komma decimals,
// exactly as Vorwaerts(Invers(...)) followed by Runde: the fast result is used where
// rounding it cannot differ, the formulas above decide the rest.
void Projiziere(double& r, double& h, int von, int Komma, int nach) {
    if (ImSchnellbereich(r, h, von)) {
        const Breitenlage g =
            von == cLambert ? InversLambertSchnell(r, h) : InversGaussKruegerSchnell(r, h, von);
        double rs, hs;
        if (nach == cLambert)
            VorwaertsLambertSchnell(g, rs, hs);
        else
            VorwaertsGaussKruegerSchnell(g, nach, rs, hs);
        if (RundetEindeutig(rs, Komma, cSchnellFehler) &&
            RundetEindeutig(hs, Komma, cSchnellFehler)) {
            r = RundeDezimal(rs, Komma);
            h = RundeDezimal(hs, Komma);
            return;
        }
    }
    Vorwaerts(Invers(r, h, von), nach, r, h);
    r = Runde(r, Komma);
    h = Runde(h, Komma);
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
        Projiziere(r, h, von, Komma, nach);
    });
}

void TransformiereKoordinateUngerundet(double& Rechts, double& Hoch, std::uint8_t Ursprung,
                                       std::uint8_t Ziel) {
    Umrechnen(Rechts, Hoch, Ursprung, Ziel, [](double& r, double& h, int von, int nach) {
        Vorwaerts(Invers(r, h, von), nach, r, h);
    });
}

void TransformiereKoordinaten(const double* Rechts, const double* Hoch, double* RechtsNeu,
                              double* HochNeu, std::size_t Anzahl, std::uint8_t Ursprung,
                              std::uint8_t Komma, std::uint8_t Ziel) {
    PruefeCode(Ursprung);
    PruefeCode(Ziel);
    const auto teil = [&](std::size_t von, std::size_t bis) {
        for (std::size_t i = von; i < bis; ++i) {
            double r = Rechts[i], h = Hoch[i];
            TransformiereKoordinate(r, h, Ursprung, Komma, Ziel);
            RechtsNeu[i] = r;
            HochNeu[i] = h;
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
