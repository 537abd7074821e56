// Insertion with snapping, splitting and intersection, and the polygon building
// after it, keep every result and every order: the points and segments with their
// numbers, the order of the point and easting indexes, the faces and their vertices.
// Each case is reduced to a fingerprint of all of that; the expected values were
// taken from the engine when its indexes were plain sorted record arrays, so any
// change of an index's inner workings that moves one entry shows here.
#include "geometry/PolyArray.h"
#include "geometry/PunktArray.h"
#include "geometry/VektorArray.h"
#include "tests/geometry/KartenGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

using namespace kv;
using namespace kv::geostest;

namespace {

// Folds the raw bytes of each value fed to it into one 64-bit state. A change in any value, or in
// the order of the values, changes the result.
class Fingerabdruck {
public:
    template <class T> void operator()(const T& wert) {
        unsigned char b[sizeof(T)];
        // The value's object bytes are copied as they are, so doubles count by their bit pattern:
        // 0.0 and -0.0 give different fingerprints.
        std::memcpy(b, &wert, sizeof(T));
        for (unsigned char c : b) {
            // Each byte is XORed into the state, which is then multiplied by a fixed constant,
            // wrapping modulo 2^64.
            FWert ^= c;
            FWert *= 0x100000001b3ULL;
        }
    }
    std::uint64_t Wert() const { return FWert; }

private:
    std::uint64_t FWert = 0xcbf29ce484222325ULL;
};

// Fingerprints the arrays right after insertion. It covers the point count, then every point,
// 1-based, with the easting index entry at the same position. Then come both snap flags and every
// segment with its bounding box, its two end-point index entries and, where intersection is on,
// its easting index entry.
std::uint64_t NachEinbau(const TPunktArray& punkte, const TVektorArray& vektoren) {
    Fingerabdruck f;
    f(punkte.ArrayGr());
    for (int i = 1; i <= punkte.ArrayGr(); ++i) {
        const auto& p = punkte.Punkt(i);
        f(p.Rechts), f(p.Hoch), f(p.StrukturFlag), f(p.Zaehler), f(p.UserFlag);
        // GetItem(i) is the i-th entry in index order, not the entry for point i, so this captures
        // the order of the index.
        const auto e = punkte.RechtsIndexArray().GetItem(i);
        f(e.Index), f(e.Rechts);
    }
    f(punkte.DidSnap()), f(vektoren.DidSnap());
    f(vektoren.ArrayGr());
    for (int i = 1; i <= vektoren.ArrayGr(); ++i) {
        const auto& v = vektoren.Vektor(i);
        f(v.Pkt1), f(v.Pkt2), f(v.BogenIndex), f(v.Zaehler), f(v.UserFlag);
        f(v.RechtsMin), f(v.HochMin), f(v.RechtsMax), f(v.HochMax);
        const auto a = vektoren.Pkt1Eintrag(i), b = vektoren.Pkt2Eintrag(i);
        f(a.Vektor), f(a.Pkt), f(b.Vektor), f(b.Pkt);
        // The segment easting index is fingerprinted only when the array was built with
        // intersection on.
        if (vektoren.KannSchneiden()) {
            const auto e = vektoren.RechtsIndexArray().GetItem(i);
            f(e.Index), f(e.Rechts);
        }
    }
    return f.Wert();
}

// Fingerprints polygon building: each segment's left and right faces and structure flag, the face
// count and error state, then each face's fields and every vertex in its range Anfang..Ende of the
// point table.
std::uint64_t NachPolygonen(const TVektorArray& vektoren, const TPolyArray& polys) {
    Fingerabdruck f;
    for (int i = 1; i <= vektoren.ArrayGr(); ++i) {
        const auto& v = vektoren.Vektor(i);
        f(v.Links), f(v.Rechts), f(v.StrukturFlag);
    }
    f(polys.ArrayGr()), f(polys.Fehler());
    for (int i = 1; i <= polys.ArrayGr(); ++i) {
        const auto& p = polys.Poly(i);
        f(p.Anfang), f(p.Ende), f(p.LochIndex), f(p.MutterIndex), f(p.Flaeche);
        for (int k = p.Anfang; k <= p.Ende; ++k) {
            const auto& e = polys.PunktTab().Item<TPunktTabEintrag>(k);
            f(e.Pkt), f(e.BogenIndex);
        }
    }
    return f.Wert();
}

// Short segments scattered over a small field on a 1 cm lattice: many equal
// eastings, ends within the tolerance of each other and of other segments, and
// points equally near a searched position.
std::vector<TStrecke> Gewirr(int n, unsigned seed) {
    // The seed is fixed, so each call with the same n and seed yields the same segments.
    std::mt19937 zufall(seed);
    // Positions run from 0 to 6000 cm (a 60 m field) and ends move up to 300 cm either way.
    // Dividing by 100 puts every coordinate on a 1 cm lattice; for example, r = 1234 gives
    // cKarteR0 + 12.34.
    std::uniform_int_distribution<int> ort(0, 6000), schritt(-300, 300);
    std::vector<TStrecke> s;
    for (int i = 0; i < n; ++i) {
        const int r = ort(zufall), h = ort(zufall);
        s.push_back({cKarteR0 + r / 100.0, cKarteH0 + h / 100.0,
                     cKarteR0 + (r + schritt(zufall)) / 100.0,
                     cKarteH0 + (h + schritt(zufall)) / 100.0});
    }
    return s;
}

// Art is the insertion mode. When it is 0, the segment array is built without intersection. Einbau
// and Polygone are the expected results of NachEinbau and NachPolygonen.
struct Fall {
    const char* Name;
    std::function<std::vector<TStrecke>()> Strecken;
    std::int8_t Art;
    double Toleranz;
    std::uint64_t Einbau, Polygone; // expected fingerprints
};

// Lets gtest print a case by its name instead of dumping the bytes of a struct holding a
// std::function.
void PrintTo(const Fall& fall, std::ostream* os) {
    *os << fall.Name;
}

class EinbauFolge : public ::testing::TestWithParam<Fall> {};

TEST_P(EinbauFolge, EveryResultAndOrderStaysAsItWas) {
    const Fall& fall = GetParam();
    // Points and segments share one tolerance. The segment array must be linked to its point array
    // before any insertion.
    TPunktArray punkte(sizeof(TPunktArrayPunkt), 10, fall.Toleranz);
    TVektorArray vektoren(sizeof(TVektorArrayVektor), 10, fall.Toleranz, fall.Art != 0);
    vektoren.SetPunktArray(&punkte);
    for (const auto& s : fall.Strecken())
        vektoren.VektorEinbauenRechtsHoch(s.r1, s.h1, s.r2, s.h2, 0, fall.Art);
    // Taken before polygon building, so a change shows up as either an insertion or a polygon
    // fault.
    const std::uint64_t einbau = NachEinbau(punkte, vektoren);
    TPolyArray polys(sizeof(TPolyArrayPoly), 10);
    vektoren.BildePolygon(&polys, /*ResetFlag=*/true, /*BereinigeBogen=*/false, /*OpenGIS=*/true,
                          /*BereinigeFliegende=*/2, /*PruefeAufSchnittPunkt=*/false);
    const std::uint64_t polygone = NachPolygonen(vektoren, polys);
    polys.SetPunktArray(nullptr);
    polys.SetBogenTab(nullptr);
    // Prints both actual fingerprints in the literal form of the table below, so new values can be
    // copied in after an intended change.
    char text[64];
    std::snprintf(text, sizeof text, "0x%016llxULL, 0x%016llxULL",
                  static_cast<unsigned long long>(einbau),
                  static_cast<unsigned long long>(polygone));
    EXPECT_EQ(einbau, fall.Einbau) << text;
    EXPECT_EQ(polygone, fall.Polygone) << text;
}

// Quadrate and QuadrateOhneFangen insert the same map with modes 3 and 0. Their insertion
// fingerprints differ but their polygon fingerprints are equal.
INSTANTIATE_TEST_SUITE_P(
    Karten, EinbauFolge,
    ::testing::Values(Fall{"Quadrate", [] { return ErzeugeParzellenKarte(34, 30, 3, 0).Strecken; },
                           3, 0.001, 0xc13b0076cbca7aecULL, 0x67ea3117ab472aa3ULL},
                      Fall{"QuadrateOhneFangen",
                           [] { return ErzeugeParzellenKarte(34, 30, 3, 0).Strecken; }, 0, 0.001,
                           0x946f501414cfcb6aULL, 0x67ea3117ab472aa3ULL},
                      Fall{"Verrueckt", [] { return ErzeugeParzellenKarte(35, 31, 9).Strecken; }, 3,
                           0.001, 0xba2a76d293ed3425ULL, 0x7bd85a2d792941feULL},
                      Fall{"Stadt", [] { return ErzeugeStadtKarte(2500).Strecken; }, 3, 0.001,
                           0xf1894352e1ff1021ULL, 0xf7a61ffa80a86225ULL},
                      Fall{"KreuzendeLinien", [] { return ErzeugeKreuzendeLinien(45); }, 1, 0.001,
                           0x1f0da15adae434d0ULL, 0x7178f298fd20feebULL},
                      Fall{"KreuzendeLinienArt3", [] { return ErzeugeKreuzendeLinien(30, 8); }, 3,
                           0.001, 0x36913d724aaff06eULL, 0xa4ab2fd6037b9f40ULL},
                      Fall{"GewirrArt2", [] { return Gewirr(3000, 1); }, 2, 0.05,
                           0x72747857d3ffe09fULL, 0x4630312977779934ULL},
                      Fall{"GewirrArt3", [] { return Gewirr(3000, 2); }, 3, 0.05,
                           0x3860ad05799b44a8ULL, 0x38b405c2ef0fdfaeULL},
                      Fall{"GewirrOhneToleranz", [] { return Gewirr(2000, 3); }, 3, 0,
                           0xe7eb6b2e61f4f028ULL, 0x9e31a4909142871aULL}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace

namespace {

// Lines through one centre at random angles, and long lines across them: crossings
// that round onto each other and onto points already there.
std::vector<TStrecke> Stern(int n, unsigned seed) {
    std::mt19937 zufall(seed);
    // Angles span half a turn, and each line reaches 50 to 300 on both sides of the centre, so
    // every line passes through it.
    std::uniform_real_distribution<double> winkel(0, 3.14159265358979), laenge(50, 300);
    std::vector<TStrecke> s;
    for (int i = 0; i < n; ++i) {
        const double w = winkel(zufall), a = laenge(zufall), b = laenge(zufall);
        s.push_back({cKarteR0 - a * std::cos(w), cKarteH0 - a * std::sin(w),
                     cKarteR0 + b * std::cos(w), cKarteH0 + b * std::sin(w)});
    }
    // The extra lines are moved 60 down and left before they are added.
    for (const auto& l : ErzeugeKreuzendeLinien(12, seed, true))
        s.push_back({l.r1 - 60, l.h1 - 60, l.r2 - 60, l.h2 - 60});
    return s;
}

// Every line twice, the second time reversed: the pieces of the second are there.
std::vector<TStrecke> Doppelt(std::vector<TStrecke> s) {
    // The size is read once, so only the original lines are reversed and the appended ones are not
    // visited.
    const std::size_t n = s.size();
    for (std::size_t i = 0; i < n; ++i) s.push_back({s[i].r2, s[i].h2, s[i].r1, s[i].h1});
    return s;
}

struct Weitergabe {
    const char* Name;
    std::function<std::vector<TStrecke>()> Strecken;
    std::int8_t Art;
    double Toleranz;
};

void PrintTo(const Weitergabe& fall, std::ostream* os) {
    *os << fall.Name;
}

class ErgebnisWeitergabe : public ::testing::TestWithParam<Weitergabe> {};

// A piece of a split segment that takes over its segment's search result instead of
// searching anew finds the same segments in the same order: every insertion leaves
// the same arrays and the same open search result behind.
TEST_P(ErgebnisWeitergabe, GivesWhatANewSearchGives) {
    const Weitergabe& fall = GetParam();
    // Punkte is declared before Vektoren, so it is built first and the constructor can link the
    // two.
    struct Lauf {
        TPunktArray Punkte;
        TVektorArray Vektoren;
        Lauf(double toleranz, bool schneiden, bool weitergeben)
            : Punkte(sizeof(TPunktArrayPunkt), 10, toleranz),
              Vektoren(sizeof(TVektorArrayVektor), 10, toleranz, schneiden) {
            Vektoren.SetPunktArray(&Punkte);
            Vektoren.SetErgebnisWeitergeben(weitergeben);
        }
    };
    // Both runs get the same lines, mode and tolerance and differ only in whether a split piece
    // takes over its segment's search result.
    Lauf neu(fall.Toleranz, fall.Art != 0, false), weiter(fall.Toleranz, fall.Art != 0, true);
    ASSERT_TRUE(weiter.Vektoren.ErgebnisWeitergeben());
    // An ASSERT inside the lambda only leaves the lambda, so the loop checks HasFatalFailure to
    // stop the test.
    auto gleichesErgebnis = [&](const std::string& wo) {
        ASSERT_EQ(weiter.Vektoren.ArrayGr(), neu.Vektoren.ArrayGr()) << wo;
        ASSERT_EQ(weiter.Vektoren.BereichErgebnisAnzahl(), neu.Vektoren.BereichErgebnisAnzahl())
            << wo;
        for (int pos = 1; pos <= neu.Vektoren.BereichErgebnisAnzahl(); ++pos)
            ASSERT_EQ(weiter.Vektoren.GetErgebnisItemSucheBereich(pos),
                      neu.Vektoren.GetErgebnisItemSucheBereich(pos))
                << wo << ", result " << pos;
    };
    const auto strecken = fall.Strecken();
    // Each line goes into both runs before the comparison, so the first line that makes them
    // differ is named.
    for (std::size_t i = 0; i < strecken.size(); ++i) {
        const auto& s = strecken[i];
        for (Lauf* l : {&neu, &weiter})
            l->Vektoren.VektorEinbauenRechtsHoch(s.r1, s.h1, s.r2, s.h2, 0, fall.Art);
        gleichesErgebnis("line " + std::to_string(i));
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(NachEinbau(weiter.Punkte, weiter.Vektoren), NachEinbau(neu.Punkte, neu.Vektoren));
    // A line split by a direct call after a search of the caller's own, then a
    // search and a plain insertion: the array goes on as before.
    for (Lauf* l : {&neu, &weiter}) {
        TVektorArrayVektor v{};
        // The magnitude of the returned value is used as the segment's point number.
        v.Pkt1 = std::abs(l->Punkte.InsertRechtsHoch(cKarteR0 - 7, cKarteH0 + 3));
        v.Pkt2 = std::abs(l->Punkte.InsertRechtsHoch(cKarteR0 + 500, cKarteH0 + 140));
        v.StrukturFlag = cSeitenFrei;
        v.Zaehler = 1;
        v.UserFlag = -1;
        const double t = fall.Toleranz;
        // The caller's own search covers the segment's bounding box widened by the tolerance on
        // every side, and Verschneiden then works with that open result.
        l->Vektoren.SucheBereich(cKarteR0 - 7 - t, cKarteR0 + 500 + t, cKarteH0 + 3 - t,
                                 cKarteH0 + 140 + t);
        l->Vektoren.Verschneiden(v, fall.Art);
    }
    gleichesErgebnis("direct split");
    EXPECT_EQ(NachEinbau(weiter.Punkte, weiter.Vektoren), NachEinbau(neu.Punkte, neu.Vektoren));
    for (Lauf* l : {&neu, &weiter}) {
        // A fresh search over a 40 by 40 box, then a diagonal inside it inserted with
        // cEinbauWieGegeben, shows whether the earlier direct split left the arrays in a usable
        // state.
        l->Vektoren.SucheBereich(cKarteR0, cKarteR0 + 40, cKarteH0, cKarteH0 + 40);
        l->Vektoren.VektorEinbauenRechtsHoch(cKarteR0 + 1, cKarteH0 + 1, cKarteR0 + 39,
                                             cKarteH0 + 39, 0, cEinbauWieGegeben);
    }
    gleichesErgebnis("after");
}

// The cases mix straight and slanted crossings, every line doubled in reverse, star patterns, a
// town map, dense tangles in modes 1 to 3, and a tangle with zero tolerance.
INSTANTIATE_TEST_SUITE_P(
    Karten, ErgebnisWeitergabe,
    ::testing::Values(Weitergabe{"KreuzendeLinien",
                                 [] { return ErzeugeKreuzendeLinien(40, 3, false); }, 1, 0.001},
                      Weitergabe{"KreuzendeLinienSchraeg",
                                 [] { return ErzeugeKreuzendeLinien(40, 4); }, 1, 0.001},
                      Weitergabe{"KreuzendeLinienArt3",
                                 [] { return ErzeugeKreuzendeLinien(25, 6); }, 3, 0.001},
                      Weitergabe{"DoppelteLinien",
                                 [] { return Doppelt(ErzeugeKreuzendeLinien(15, 7)); }, 1, 0.001},
                      Weitergabe{"DoppelteLinienArt3",
                                 [] { return Doppelt(ErzeugeKreuzendeLinien(15, 9)); }, 3, 0.001},
                      Weitergabe{"Stern", [] { return Stern(40, 2); }, 1, 0.001},
                      Weitergabe{"SternArt3", [] { return Stern(40, 3); }, 3, 0.01},
                      Weitergabe{"Stadt", [] { return ErzeugeStadtKarte(600).Strecken; }, 3, 0.001},
                      Weitergabe{"GewirrArt1", [] { return Gewirr(1500, 4); }, 1, 0.05},
                      Weitergabe{"GewirrArt2", [] { return Gewirr(1500, 5); }, 2, 0.05},
                      Weitergabe{"GewirrArt3", [] { return Gewirr(1500, 6); }, 3, 0.05},
                      Weitergabe{"GewirrOhneToleranz", [] { return Gewirr(1500, 7); }, 3, 0}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
