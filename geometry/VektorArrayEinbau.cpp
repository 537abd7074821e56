// The segment array's insertion: snapping new end points onto segments, splitting
// new segments at existing points, intersecting crossing segments, arcs stroked
// into segments, and the marking of points without a bend.
#include "geometry/VektorArray.h"

#include "geometry/BogenSchritte.h"
#include "geometry/Geometrie.h"
#include "platform/base/Error.h"
#include "platform/base/ScopeGuard.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace kv {

bool ZwischenNachWinkel(const TPunktArrayPunkt& p, const TPunktArrayPunkt& a,
                        const TPunktArrayPunkt& b) {
    const double d = std::abs(Winkel(p.Rechts, p.Hoch, a.Rechts, a.Hoch) -
                              Winkel(p.Rechts, p.Hoch, b.Rechts, b.Hoch));
    return d > 90 && d < 270;
}

bool Zwischen(const TPunktArrayPunkt& p, const TPunktArrayPunkt& a, const TPunktArrayPunkt& b) {
    // The angles come from the same differences, each within far less than 1e-10
    // degrees of the true direction; a dot product beyond the margin below puts the
    // two directions more than 5e-8 degrees away from a right angle, so the angles
    // cannot decide otherwise. Zero, tiny, huge and non-finite differences fall
    // through to the angles.
    const double ur = a.Rechts - p.Rechts, uh = a.Hoch - p.Hoch;
    const double vr = b.Rechts - p.Rechts, vh = b.Hoch - p.Hoch;
    const double rand = 1e-9 * ((std::abs(ur) + std::abs(uh)) * (std::abs(vr) + std::abs(vh)));
    if (rand > 1e-280 && rand < 1e280) {
        const double skalar = ur * vr + uh * vh;
        if (skalar < -rand) return true;
        if (skalar > rand) return false;
    }
    return ZwischenNachWinkel(p, a, b);
}

// ---------------------------------------------------------------- insertion

void TVektorArray::VektorEinbauen(TVektorArrayVektor V, std::int8_t cArt) {
    ++FProtokollTiefe;
    ScopeExit ende([&] { ProtokollEnde(); });
    Einbauen(V, cArt, nullptr);
}

void TVektorArray::Einbauen(TVektorArrayVektor V, std::int8_t cArt, TErbListe* Erbe) {
    if (!FKannSchneiden) cArt = cEinbauWieGegeben;
    if (V.Pkt1 == V.Pkt2) return;
    int vorhanden = VorhandenerVektor(V.Pkt1, V.Pkt2);
    if (vorhanden > 0) {
        ++VektorRef(vorhanden).Zaehler;
        FDidSnap = true;
        return;
    }
    bool nochmals = false;
    if (cArt != cEinbauWieGegeben) {
        Rechteck(V);
        const TRechteck r{V.RechtsMin - FSnapToleranz, V.HochMin - FSnapToleranz,
                          V.RechtsMax + FSnapToleranz, V.HochMax + FSnapToleranz};
        if (Erbe == nullptr || !ErbeAntreten(*Erbe, r))
            SucheBereich(r.RechtsMin, r.RechtsMax, r.HochMin, r.HochMax);
    }
    if (cArt >= cEinbauFangen && !FNurSchneiden) PunktZuLinie(V, cArt, nochmals);
    if (cArt == cEinbauTeilen && !LinieZuPunkt(V, cArt)) return;
    if (cArt != cEinbauWieGegeben && !Verschneiden(V, cArt)) return;
    if (nochmals) {
        if (V.Pkt1 == V.Pkt2) return;
        vorhanden = VorhandenerVektor(V.Pkt1, V.Pkt2);
        if (vorhanden > 0) {
            ++VektorRef(vorhanden).Zaehler;
            return;
        }
        InsertVektor(V); // an end point has moved: the rectangle with it
        return;
    }
    if (cArt == cEinbauWieGegeben) Rechteck(V);
    InsertItem(V);
}

void TVektorArray::VektorEinbauenPkt(std::int32_t Pkt1, std::int32_t Pkt2, std::int32_t BogenIndex,
                                     std::int8_t cArt) {
    TVektorArrayVektor v{};
    v.Pkt1 = Pkt1;
    v.Pkt2 = Pkt2;
    v.BogenIndex = BogenIndex;
    v.StrukturFlag = cSeitenFrei;
    v.Zaehler = 1;
    v.UserFlag = FUserFlag;
    VektorEinbauen(v, cArt);
}

std::int32_t TVektorArray::NeuerPunkt(double Rechts, double Hoch) {
    if (FPunktArray == nullptr) throw Error("Dem Vektor-Array ist kein Punkt-Array zugewiesen!");
    TPunktArrayPunkt p{};
    p.Rechts = Rechts;
    p.Hoch = Hoch;
    p.UserFlag = FUserFlag;
    p.Zaehler = 1;
    const int k = FPunktArray->InsertItem(p);
    if (k > 0) FDidSnap = true;
    return std::abs(k);
}

void TVektorArray::VektorEinbauenRechtsHoch(double Rechts1, double Hoch1, double Rechts2,
                                            double Hoch2, std::int32_t BogenIndex,
                                            std::int8_t cArt) {
    const std::int32_t k1 = NeuerPunkt(Rechts1, Hoch1);
    const std::int32_t k2 = NeuerPunkt(Rechts2, Hoch2);
    VektorEinbauenPkt(k1, k2, BogenIndex, cArt);
}

void TVektorArray::VektorEinbauenGMOracleBogen(double Rechts1, double Hoch1, double Rechts2,
                                               double Hoch2, double Radius, bool GreaterThanPi,
                                               std::int8_t Normal3, std::int8_t cArt) {
    double mr = 0, mh = 0;
    if (FSnapToleranz / 2 >= Radius ||
        BogenMittelpunkt(Rechts1, Hoch1, Rechts2, Hoch2, Radius, 5 * FSnapToleranz, GreaterThanPi,
                         Normal3, mr, mh) == 0) {
        VektorEinbauenRechtsHoch(Rechts1, Hoch1, Rechts2, Hoch2, 0, cArt);
        return;
    }
    // Stroked like the loader strokes arcs, with the snap tolerance as chord tolerance.
    double a0 = Winkel(mr, mh, Rechts1, Hoch1);
    const double sweep = BogenSweep(a0, Winkel(mr, mh, Rechts2, Hoch2), Normal3, false);
    const int n = BogenSchritte(sweep, Radius, FSnapToleranz, "VektorEinbauenGMOracleBogen");
    FBogenTab.Add(TBogenTabEintrag{Radius, mr, mh, GreaterThanPi, false, Normal3});
    const std::int32_t b = FBogenTab.NumItems();
    double schritt = sweep / (n + 1);
    if (Normal3 < 0) schritt = -schritt;
    std::int32_t k = NeuerPunkt(Rechts1, Hoch1);
    for (int j = 1; j <= n; ++j) {
        a0 += schritt;
        double dx = 0, dy = 0;
        PolarZuXY(a0, Radius, dx, dy);
        const std::int32_t k2 = NeuerPunkt(mr + dx, mh + dy);
        VektorEinbauenPkt(k, k2, b, cArt);
        k = k2;
    }
    VektorEinbauenPkt(k, NeuerPunkt(Rechts2, Hoch2), b, cArt);
}

void TVektorArray::Teile(int s, std::int32_t k) {
    // Splitting at an end would leave a segment of length 0, which no face walk expects.
    assert(k != Vektor(s).Pkt1 && k != Vektor(s).Pkt2);
    TVektorArrayVektor teil1 = Vektor(s), teil2 = Vektor(s);
    teil1.Pkt2 = k;
    teil2.Pkt1 = k;
    SetVektor(teil1, s);
    InsertVektor(teil2);
}

void TVektorArray::BaueTeileEin(const TVektorArrayVektor& V, std::int32_t k, std::int8_t cArt) {
    ++FProtokollTiefe;
    TErbListe* erbe = FErbe;
    bool eigene = false;
    ScopeExit ende([&] {
        if (eigene) GibErbListe(erbe);
        ProtokollEnde();
    });
    // The longer piece takes over V's search result (the shorter one searches its
    // own small rectangle), so that a line split at one crossing after the other
    // does not search and sort the crossings left again for every piece.
    if (erbe == nullptr && FErgebnisWeitergeben && FSuBereichOffen && FSucheProtokolliert &&
        cArt != cEinbauWieGegeben) {
        erbe = NeueErbListe();
        eigene = true;
    }
    auto ausdehnung = [&](std::int32_t a, std::int32_t b) {
        const auto &p = Punkt(a), &q = Punkt(b);
        return std::max(std::abs(p.Rechts - q.Rechts), std::abs(p.Hoch - q.Hoch));
    };
    const bool ersterErbt = ausdehnung(V.Pkt1, k) >= ausdehnung(k, V.Pkt2);
    TVektorArrayVektor teil = V;
    teil.Pkt2 = k;
    Einbauen(teil, cArt, ersterErbt ? erbe : nullptr);
    teil = V;
    teil.Pkt1 = k;
    Einbauen(teil, cArt, ersterErbt ? nullptr : erbe);
}

void TVektorArray::PunktEinbauen(std::int32_t Pkt, std::int8_t cArt) {
    if (cArt < cEinbauFangen || !FKannSchneiden) return;
    const auto& p = Punkt(Pkt);
    SucheBereich(p.Rechts - FSnapToleranz, p.Rechts + FSnapToleranz, p.Hoch - FSnapToleranz,
                 p.Hoch + FSnapToleranz);
    bool nochmals = false;
    DoPunktZuLinie(Pkt, nochmals);
}

void TVektorArray::DoPunktZuLinie(std::int32_t Pkt, bool& bNochmalsPruefen) {
    if (HatVektoren(Pkt)) return;
    const TPunktArrayPunkt p = Punkt(Pkt);
    const TPunktArray& punkte = *FPunktArray; // Punkt() has checked it
    TErgebnisLauf lauf;
    for (int s; (s = NaechstesErgebnis(lauf)) != 0;) {
        const TVektorArrayVektor& S = Vektor(s);
        const TPunktArrayPunkt& q1 = punkte.Punkt(S.Pkt1);
        const TPunktArrayPunkt& q2 = punkte.Punkt(S.Pkt2);
        if (AbstandPunktLinie(p.Rechts, p.Hoch, q1.Rechts, q1.Hoch, q2.Rechts, q2.Hoch) >
                FSnapToleranz ||
            !Zwischen(p, q1, q2))
            continue;
        // The foot point: the line meets the perpendicular through P.
        const double dr = q2.Rechts - q1.Rechts, dh = q2.Hoch - q1.Hoch;
        double fr, fh;
        if (!SchnittGerade(q1.Rechts, q1.Hoch, dr, dh, p.Rechts, p.Hoch, -dh, dr, fr, fh)) continue;
        TPunktArrayPunkt neu = p;
        neu.Rechts = fr;
        neu.Hoch = fh;
        neu.StrukturFlag = SetzeBit(neu.StrukturFlag, cBitAufLinie);
        neu.Zaehler = static_cast<std::uint8_t>(neu.Zaehler + S.Zaehler);
        FPunktArray->SetItem(neu, Pkt);
        Teile(s, Pkt);
        bNochmalsPruefen = true;
        FDidSnap = true;
        return;
    }
}

void TVektorArray::PunktZuLinie(TVektorArrayVektor& VektorNeu, std::int8_t,
                                bool& bNochmalsPruefen) {
    DoPunktZuLinie(VektorNeu.Pkt1, bNochmalsPruefen);
    DoPunktZuLinie(VektorNeu.Pkt2, bNochmalsPruefen);
}

bool TVektorArray::LinieZuPunkt(const TVektorArrayVektor& VektorNeu, std::int8_t cArt) {
    const std::int32_t p1 = VektorNeu.Pkt1, p2 = VektorNeu.Pkt2;
    const TPunktArrayPunkt& A = Punkt(p1);
    const TPunktArrayPunkt& B = Punkt(p2);
    const TPunktArray& punkte = *FPunktArray; // Punkt() has checked it
    // AbstandPunktLinie to the line AB, term by term, with the line's parts worked
    // out once.
    const double dr = B.Rechts - A.Rechts, dh = B.Hoch - A.Hoch;
    const double laenge = std::sqrt((A.Rechts - B.Rechts) * (A.Rechts - B.Rechts) +
                                    (A.Hoch - B.Hoch) * (A.Hoch - B.Hoch));
    auto abstand = [&](const TPunktArrayPunkt& Q) {
        const double c = std::fabs((Q.Hoch - A.Hoch) * dr - (Q.Rechts - A.Rechts) * dh);
        return c <= cEpsilon ? 0.0 : c / laenge;
    };
    TErgebnisLauf lauf;
    for (int s; (s = NaechstesErgebnis(lauf)) != 0;) {
        const TVektorArrayVektor& S = Vektor(s);
        for (const std::int32_t q : {S.Pkt1, S.Pkt2}) {
            if (q == p1 || q == p2) continue;
            const TPunktArrayPunkt& Q = punkte.Punkt(q);
            if (abstand(Q) > FSnapToleranz / 2 || !Zwischen(Q, A, B)) continue;
            FDidSnap = true;
            FPunktArray->ErhoeheZaehler(q, 1);
            FPunktArray->SetStrukturBit(q, cBitGeteilt);
            BaueTeileEin(VektorNeu, q, cArt);
            return false;
        }
    }
    return true;
}

bool TVektorArray::Verschneiden(const TVektorArrayVektor& VektorNeu, std::int8_t cArt) {
    const std::int32_t p1 = VektorNeu.Pkt1, p2 = VektorNeu.Pkt2;
    // Copies: a crossing inserted below may move the points' storage, and a crossing
    // that turns out to be an end point counts on that point's record.
    TPunktArrayPunkt A = Punkt(p1), B = Punkt(p2);
    TErgebnisLauf lauf;
    for (int s; (s = NaechstesErgebnis(lauf)) != 0;) {
        const TVektorArrayVektor S = Vektor(s);
        if (S.Pkt1 == p1 || S.Pkt1 == p2 || S.Pkt2 == p1 || S.Pkt2 == p2) continue;
        const TPunktArray& punkte = *FPunktArray; // Punkt() has checked it
        const TPunktArrayPunkt& Q1 = punkte.Punkt(S.Pkt1);
        const TPunktArrayPunkt& Q2 = punkte.Punkt(S.Pkt2);
        const double o1 = KreuzProdukt(A.Rechts, A.Hoch, B.Rechts, B.Hoch, Q1.Rechts, Q1.Hoch);
        const double o2 = KreuzProdukt(A.Rechts, A.Hoch, B.Rechts, B.Hoch, Q2.Rechts, Q2.Hoch);
        if (!(o1 * o2 < 0)) continue;
        const double o3 = KreuzProdukt(Q1.Rechts, Q1.Hoch, Q2.Rechts, Q2.Hoch, A.Rechts, A.Hoch);
        const double o4 = KreuzProdukt(Q1.Rechts, Q1.Hoch, Q2.Rechts, Q2.Hoch, B.Rechts, B.Hoch);
        if (!(o3 * o4 < 0)) continue;
        double xr, xh;
        if (!SchnittGerade(A.Rechts, A.Hoch, B.Rechts - A.Rechts, B.Hoch - A.Hoch, Q1.Rechts,
                           Q1.Hoch, Q2.Rechts - Q1.Rechts, Q2.Hoch - Q1.Hoch, xr, xh))
            continue;
        TPunktArrayPunkt x = A;
        x.Rechts = xr;
        x.Hoch = xh;
        x.Zaehler = static_cast<std::uint8_t>(x.Zaehler + S.Zaehler);
        x.StrukturFlag = SetzeBit(x.StrukturFlag, cBitSchnitt);
        std::int32_t k;
        {
            // The crossing must become a point of its own, however close others lie.
            const double toleranz = FPunktArray->SnapToleranz();
            ScopeExit zurueck([&] { FPunktArray->SetSnapToleranz(toleranz); });
            FPunktArray->SetSnapToleranz(0);
            k = std::abs(FPunktArray->InsertItem(x));
        }
        // A crossing that rounds onto an end point would make a segment of length 0.
        if (k == S.Pkt1 || k == S.Pkt2 || k == p1 || k == p2) {
            A = Punkt(p1);
            B = Punkt(p2);
            continue;
        }
        FDidSnap = true;
        Teile(s, k);
        Vorlaeufig<bool> nurSchneiden(FNurSchneiden, true);
        BaueTeileEin(VektorNeu, k, cArt);
        return false;
    }
    return true;
}

void TVektorArray::SetzeStrukturBitFuerPunkteOhneKnick(double MaxKnick, bool CheckStrukturBit) {
    if (FPunktArray == nullptr) return;
    std::vector<int> seg, weiter;
    // The end of the chain of bend-free points that starts at Von and leaves it by
    // segment s: the first point that is not such a point.
    auto anker = [&](std::int32_t von, int s) {
        std::int32_t vor = von;
        std::int32_t p = Vektor(s).Pkt1 == von ? Vektor(s).Pkt2 : Vektor(s).Pkt1;
        for (int schritte = 0; schritte < FArrayGr; ++schritte) {
            const auto& pt = Punkt(p);
            if (!IstBitGesetzt(pt.StrukturFlag, cBitOhneKnick) || pt.Zaehler >= 3) break;
            Nachbarn(p, CheckStrukturBit, weiter);
            if (weiter.size() != 2 || Vektor(weiter[0]).BogenIndex != 0 ||
                Vektor(weiter[1]).BogenIndex != 0)
                break;
            const int naechster = Vektor(weiter[0]).Pkt1 == vor || Vektor(weiter[0]).Pkt2 == vor
                                      ? weiter[1]
                                      : weiter[0];
            vor = p;
            p = Vektor(naechster).Pkt1 == p ? Vektor(naechster).Pkt2 : Vektor(naechster).Pkt1;
        }
        return p;
    };
    for (std::int32_t p = 1; p <= FPunktArray->ArrayGr(); ++p) {
        if (Punkt(p).Zaehler > 2) continue;
        Nachbarn(p, CheckStrukturBit, seg);
        if (seg.size() != 2 || Vektor(seg[0]).BogenIndex != 0 || Vektor(seg[1]).BogenIndex != 0)
            continue;
        const int s0 = seg[0], s1 = seg[1];
        const auto& a = Punkt(anker(p, s0));
        const auto& b = Punkt(anker(p, s1));
        const auto& pt = Punkt(p);
        if (AbstandPunktLinie(pt.Rechts, pt.Hoch, a.Rechts, a.Hoch, b.Rechts, b.Hoch) <= MaxKnick)
            FPunktArray->SetStrukturBit(p, cBitOhneKnick);
    }
}

} // namespace kv
