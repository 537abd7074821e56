#pragma once
// The one stroking step of the engine: how many intermediate vertices an arc gets.
// The loader, the segment array and the WKT reader each walk their arcs in their
// own way (closing rules, where the vertices go), but the count comes from here, so
// that the three agree and all refuse an arc that cannot be stroked.

namespace kv {

// Most intermediate vertices one arc may get. Real parcel arcs (radii up to some
// kilometres, millimetre tolerance) need a few thousand; beyond this the arc is
// either not meant (three nearly collinear points read the long way round) or
// would take minutes and gigabytes to store.
constexpr int cMaxBogenSchritte = 1000000;

// Sweep in degrees of the arc from direction angle Von to Nach (both in [0, 360)),
// counter-clockwise for Richtung >= 0, else clockwise. Where the clockwise sweep
// needs it Von is moved up by 360, since the stroke walks on from Von. Voll: the arc
// is closed (Von = Nach) and sweeps the whole circle.
double BogenSweep(double& Von, double Nach, int Richtung, bool Voll);

// Number n of intermediate vertices of an arc of Sweep degrees on radius Radius,
// cut into n + 1 equal steps so that each chord's sagitta stays within half of
// Toleranz. An arc too small for the tolerance (the arccosine has no value) is one
// step. Throws RechenFehler naming Wo when the step is not positive or the count
// is not finite, negative or above cMaxBogenSchritte.
int BogenSchritte(double Sweep, double Radius, double Toleranz, const char* Wo);

} // namespace kv
