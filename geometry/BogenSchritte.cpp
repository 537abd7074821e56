#include "geometry/BogenSchritte.h"

#include "geometry/Geometrie.h"

#include <string>

namespace kv {

double BogenSweep(double& Von, double Nach, int Richtung, bool Voll) {
    if (Richtung >= 0) {
        if (Von > Nach || Voll) Nach += 360;
        return Nach - Von;
    }
    if (Von < Nach || Voll) Von += 360;
    return Von - Nach;
}

int BogenSchritte(double Sweep, double Radius, double Toleranz, const char* Wo) {
    // Largest step whose sagitta stays within half the tolerance.
    double delta = 360;
    const double c = 1 - Toleranz / (2 * Radius);
    if (Radius > 0 && c >= -1) delta = 2 * ArcCosGrad(c);
    // A radius so large that c rounds to 1 leaves a step of 0: no count at all.
    if (!(delta > 0)) throw RechenFehler(std::string("Ungültige Gleitkommaoperation in ") + Wo);
    const double teile = Sweep / delta;
    if (!(teile >= 0)) throw RechenFehler(std::string("Ungültige Gleitkommaoperation in ") + Wo);
    if (!(teile <= cMaxBogenSchritte))
        throw RechenFehler(std::string("Bogen in ") + Wo + " bräuchte mehr als " +
                           std::to_string(cMaxBogenSchritte) +
                           " Stützpunkte (Radius zu groß für die Toleranz)");
    return static_cast<int>(teile);
}

} // namespace kv
