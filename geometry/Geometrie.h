#pragma once
// Plane-geometry primitives of the engine and the Austrian grid transformations.
// A point is (Rechts, Hoch) = (easting, northing); angles are in degrees, direction
// angles counter-clockwise from the easting axis in 0 <= w < 360.
#include "platform/base/Error.h"

#include <cstddef>
#include <cstdint>

namespace kv {

// An arithmetic failure of the engine: a division by a zero length, a value outside
// a function's domain, a count that is not finite or too large. Floating-point
// failures do not trap, so the engine tests for them and throws this; callers that
// answer such a failure with "not found" catch this type and nothing wider.
class RechenFehler : public Error {
public:
    using Error::Error;
};

// Tolerance of Gleich, KreuzProdukt and the degenerate cases of the primitives.
constexpr double cEpsilon = 1e-7;
// Written to both outputs of a failed intersection.
constexpr double cLeereKoordinate = 999999999.0;

// Coordinate system codes understood by TransformiereKoordinate.
constexpr std::uint8_t cGK_M28 = 28, cGK_M31 = 31, cGK_M34 = 34;
constexpr std::uint8_t cBMN_M28 = 128, cBMN_M31 = 131, cBMN_M34 = 134;
constexpr std::uint8_t cLambert = 47;

// |a - b| <= cEpsilon.
bool Gleich(double a, double b);

double GradZuBogen(double x);
double BogenZuGrad(double x);
double SinGrad(double x);
double CosGrad(double x);
double ArcTanGrad(double x);
// Throws RechenFehler for |x| > 1 (no real arccosine).
double ArcCosGrad(double x);

// Bit 0..31 of a structure flag; other bit numbers throw kv::Error.
bool IstBitGesetzt(std::int32_t Wert, int Bit);
std::int32_t SetzeBit(std::int32_t Wert, int Bit);

double Abstand(double R1, double H1, double R2, double H2);
// Direction angle of (R1, H1) -> (R2, H2); 90 for a zero vector.
double Winkel(double R1, double H1, double R2, double H2);
// Positive when (R2, H2) lies left of (R0, H0) -> (R1, H1); 0 within cEpsilon.
double KreuzProdukt(double R0, double H0, double R1, double H1, double R2, double H2);
// Distance of (R, H) from the infinite line through (R1, H1) and (R2, H2).
double AbstandPunktLinie(double R, double H, double R1, double H1, double R2, double H2);
// Intersection of (R1, H1) + t(dR1, dH1) and (R2, H2) + s(dR2, dH2); false and
// cLeereKoordinate in both outputs for parallel or degenerate lines.
bool SchnittGerade(double R1, double H1, double dR1, double dH1, double R2, double H2, double dR2,
                   double dH2, double& Rechts, double& Hoch);
// (X, Y) rotated counter-clockwise by W degrees; multiples of 90 are exact.
void DreheVektor(double X, double Y, double W, double& XNeu, double& YNeu);
// (X, Y) scaled to length L; a zero vector throws RechenFehler (division by zero length).
void SetzeLaenge(double X, double Y, double L, double& XNeu, double& YNeu);
// (L cos W, L sin W); multiples of 90 are exact.
void PolarZuXY(double W, double L, double& X, double& Y);
// Centre of a circle of radius r through (R1, H1) and (R2, H2): 0 none (outputs
// unchanged), 1 the midpoint (2r equals the chord within t), 2 a proper centre.
int BogenMittelpunkt(double R1, double H1, double R2, double H2, double r, double t,
                     bool GreaterThanPi, std::int8_t Normal3, double& Rechts, double& Hoch);
// Whether Code is one of the systems above.
bool IstBekanntesSystem(std::uint8_t Code);
// Converts one pair from system Ursprung to system Ziel (codes 28, 31, 34, 128, 131,
// 134, 47), rounding a change of projection to Komma decimals. An unknown code throws
// kv::Error.
void TransformiereKoordinate(double& Rechts, double& Hoch, std::uint8_t Ursprung,
                             std::uint8_t Komma, std::uint8_t Ziel);
// TransformiereKoordinate without the rounding, by the closed formulas. Into a Gauss-Krueger
// strip or Lambert, its result rounded by RundeDezimal (geometry/Rundung.h) is exactly
// TransformiereKoordinate's (into a Bundesmeldenetz strip the rounding comes before the
// false easting).
void TransformiereKoordinateUngerundet(double& Rechts, double& Hoch, std::uint8_t Ursprung,
                                       std::uint8_t Ziel);
// The fast computation behind TransformiereKoordinate, unrounded, for measuring how far it
// is from TransformiereKoordinateUngerundet: false (pair unchanged) outside the region
// around Austria where it applies. Unknown codes throw kv::Error.
bool TransformiereKoordinateSchnell(double& Rechts, double& Hoch, std::uint8_t Ursprung,
                                    std::uint8_t Ziel);
// TransformiereKoordinate over Anzahl pairs, from (Rechts, Hoch) into (RechtsNeu, HochNeu)
// (which may be the same arrays); long arrays are split over two threads. On an error the
// error of the first failing pair is thrown and the outputs are partly written.
void TransformiereKoordinaten(const double* Rechts, const double* Hoch, double* RechtsNeu,
                              double* HochNeu, std::size_t Anzahl, std::uint8_t Ursprung,
                              std::uint8_t Komma, std::uint8_t Ziel);

// Geographic latitude and longitude (degrees on the Bessel ellipsoid, longitude east of
// Ferro) of a pair in system Code, and back; unrounded. Unknown codes throw kv::Error.
void SystemZuGeographisch(double Rechts, double Hoch, std::uint8_t Code, double& Breite,
                          double& Laenge);
void GeographischZuSystem(double Breite, double Laenge, std::uint8_t Code, double& Rechts,
                          double& Hoch);

} // namespace kv
