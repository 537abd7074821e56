// The segment array's face and polyline building: face walks into rings, holes
// assigned to their outer polygons and chained, arc clean-up, dangling segments,
// chains of segments into polylines.
#include "geometry/VektorArray.h"

#include "geometry/Geometrie.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <unordered_map>
#include <vector>

namespace kv {

namespace {

// Angle from direction von to direction nach, counter-clockwise, in [0, 360).
double Gegenuhr(double von, double nach) {
    // Normalises the difference into one turn: von 350 and nach 10 give -340, raised to 20; von 10
    // and nach 370 give 360, lowered to 0.
    double d = nach - von;
    while (d < 0) d += 360;
    while (d >= 360) d -= 360;
    return d;
}

} // namespace

// ---------------------------------------------------------------- polygon building

void TVektorArray::ResetStruktur() {
    // Indices run from 1 to FArrayGr inclusive, here and in every loop over segments below.
    for (int i = 1; i <= FArrayGr; ++i) {
        auto& v = VektorRef(i);
        v.Links = v.Rechts = 0;
        // A segment whose two ends are the same point gets cKeineFlaeche and so bounds no ring;
        // every other segment starts with both sides free and no ring on either side.
        v.StrukturFlag = v.Pkt1 == v.Pkt2 ? cKeineFlaeche : cSeitenFrei;
    }
}

void TVektorArray::BereinigeBoegen() {
    std::vector<int> seg;
    for (int i = 1; i <= FArrayGr; ++i) {
        const std::int32_t b = Vektor(i).BogenIndex;
        // The arc table is indexed by the absolute value, and the sign only records the segment's
        // direction along the arc. Segments already relabelled point at a copy whose Bearbeitet is
        // set and are skipped, so segments reached from one seed share one copy.
        if (b == 0 || FBogenTab.Item<TBogenTabEintrag>(std::abs(b)).Bearbeitet) continue;
        TBogenTabEintrag kopie = FBogenTab.Get<TBogenTabEintrag>(std::abs(b));
        kopie.Bearbeitet = true;
        FBogenTab.Add(kopie);
        // The copy was just appended, so it is the last item; keeping the old sign keeps each
        // segment's direction relative to the arc.
        const std::int32_t neu = b < 0 ? -FBogenTab.NumItems() : FBogenTab.NumItems();
        VektorRef(i).BogenIndex = neu;
        // Follow the chain through points with exactly two segments in both directions.
        std::int32_t enden[2] = {Vektor(i).Pkt1, Vektor(i).Pkt2};
        // p is a reference into enden, so after both walks enden holds the two outer end points of
        // the run sharing this arc. A walk stops at a point with other than two segments or at a
        // segment with another index, which includes segment i itself, already relabelled, when a
        // closed run comes full circle.
        for (std::int32_t& p : enden) {
            int vorher = i;
            for (;;) {
                Nachbarn(p, true, seg);
                if (seg.size() != 2) break;
                const int s = seg[0] == vorher ? seg[1] : seg[0];
                if (Vektor(s).BogenIndex != b) break;
                VektorRef(s).BogenIndex = neu;
                p = Vektor(s).Pkt1 == p ? Vektor(s).Pkt2 : Vektor(s).Pkt1;
                vorher = s;
            }
        }
        const auto& s = Punkt(enden[0]);
        const auto& e = Punkt(enden[1]);
        // The sign of KreuzProdukt from the arc centre to the run's first and last point is
        // compared with the sign of Richtung: opposite signs set GroesserPi on the new entry,
        // while equal signs or a zero product leave it false.
        const double kreuz =
            KreuzProdukt(kopie.MittelRechts, kopie.MittelHoch, s.Rechts, s.Hoch, e.Rechts, e.Hoch);
        FBogenTab.ItemRef<TBogenTabEintrag>(FBogenTab.NumItems()).GroesserPi =
            (kreuz < 0 && kopie.Richtung > 0) || (kreuz > 0 && kopie.Richtung < 0);
    }
}

void TVektorArray::MarkiereFliegende(std::int8_t Art) {
    // Any Art other than 1 or 2 leaves every segment untouched; Art 1 marks one layer of loose
    // ends, Art 2 whole dangling spurs.
    if (FPunktArray == nullptr || (Art != 1 && Art != 2)) return;
    std::int32_t marke = -2;
    std::vector<int> seg;
    auto markiere = [&](int s) {
        auto& v = VektorRef(s);
        v.StrukturFlag = cKeineFlaeche;
        // Each marked segment gets its own negative number in both Links and Rechts, -2, -3 and so
        // on in marking order, together with cKeineFlaeche.
        v.Links = v.Rechts = marke--;
    };
    if (Art == 1) {
        // The ends as they are before marking, so that the order of the points does not matter.
        std::vector<int> lose;
        // Points are numbered 1 to ArrayGr of the point array; only points with exactly one
        // segment count as loose ends.
        for (std::int32_t p = 1; p <= FPunktArray->ArrayGr(); ++p) {
            Nachbarn(p, true, seg);
            if (seg.size() == 1) lose.push_back(seg[0]);
        }
        for (int s : lose)
            if (Vektor(s).StrukturFlag >= 0) markiere(s);
        return;
    }
    // From every point with exactly one segment the walk marks that segment, steps to its far end
    // and repeats while the new point again has exactly one segment; the whole scan is redone
    // until a pass marks nothing.
    bool geaendert = true;
    while (geaendert) {
        geaendert = false;
        for (std::int32_t p = 1; p <= FPunktArray->ArrayGr(); ++p) {
            std::int32_t q = p;
            for (;;) {
                Nachbarn(q, true, seg);
                if (seg.size() != 1) break;
                const int s = seg[0];
                markiere(s);
                geaendert = true;
                q = Vektor(s).Pkt1 == q ? Vektor(s).Pkt2 : Vektor(s).Pkt1;
            }
        }
    }
}

void TVektorArray::FuegeRingEin(const std::vector<TPunktTabEintrag>& Ring, std::int32_t LochIndex) {
    TArray& tab = FPolyArray->PunktTab();
    TPolyArrayPoly p{};
    // The ring's entries are appended at the end of the shared point table; Anfang and Ende are
    // inclusive table positions.
    p.Anfang = tab.NumItems() + 1;
    for (const auto& e : Ring) tab.Add(e);
    p.Ende = tab.NumItems();
    p.RechtsMin = p.HochMin = cMBRLeer;
    // Starting the bounding box inverted lets the first vertex set all four limits.
    p.RechtsMax = p.HochMax = -cMBRLeer;
    // Shoelace relative to the first point keeps the products of grid coordinates small.
    const auto& p0 = Punkt(Ring.front().Pkt);
    // Worked example: relative vertices (0,0), (2,0), (2,1), (0,1) and the repeated start (0,0)
    // give terms 0, 2, 2, 0, 0, so summe is 4 and the area 2; positive means counter-clockwise
    // with easting right and northing up. When the last entry repeats the first point, its
    // wrap-around term is zero.
    double summe = 0;
    for (std::size_t i = 0; i < Ring.size(); ++i) {
        const auto& a = Punkt(Ring[i].Pkt);
        const auto& b = Punkt(Ring[(i + 1) % Ring.size()].Pkt);
        summe += (a.Rechts - p0.Rechts) * (b.Hoch - p0.Hoch) -
                 (b.Rechts - p0.Rechts) * (a.Hoch - p0.Hoch);
        p.RechtsMin = std::min(p.RechtsMin, a.Rechts);
        p.HochMin = std::min(p.HochMin, a.Hoch);
        p.RechtsMax = std::max(p.RechtsMax, a.Rechts);
        p.HochMax = std::max(p.HochMax, a.Hoch);
        p.HatArc = p.HatArc || Ring[i].BogenIndex != 0;
    }
    const double flaeche = summe / 2;
    // A non-zero LochIndex, the error code of a broken walk, is kept as given. Otherwise a
    // clockwise or zero-area ring becomes an outer polygon with 0, and a counter-clockwise ring is
    // marked cLochEnde as a hole still to be attached.
    p.LochIndex = LochIndex != 0 ? LochIndex : (flaeche <= 0 ? 0 : cLochEnde);
    p.Flaeche = std::abs(flaeche);
    // -1 means no outer polygon has been searched yet; SucheMuetter only looks at holes still
    // holding -1.
    p.MutterIndex = -1;
    p.UserFlag = -1;
    FPolyArray->InsertItem(p);
}

void TVektorArray::BildeRing(int Start, std::int32_t RingNr) {
    // Start must still have a free side; the ring number is written into the Links or Rechts of
    // each segment side the walk takes.
    assert(FPolyArray != nullptr && Vektor(Start).StrukturFlag > cKeineSeiteFrei);
    // Takes the side of segment s that faces the ring when it is walked from point
    // von (the right side walking Pkt1 -> Pkt2, the left side the other way).
    auto nimmSeite = [&](int s, std::int32_t von, bool rechtsDesWegs) {
        auto& v = VektorRef(s);
        const bool vorwaerts = v.Pkt1 == von;
        // For example, walking from Pkt2 with the ring on the right of the path takes the
        // segment's Links. Taking a side moves the flag from both free to one free, or from one
        // free to none; a side already taken makes the call return false.
        const bool rechts = vorwaerts == rechtsDesWegs;
        if (rechts) {
            if (v.StrukturFlag != cSeitenFrei && v.StrukturFlag != cRechtsFrei) return false;
            v.Rechts = RingNr;
            v.StrukturFlag = v.StrukturFlag == cSeitenFrei ? cLinksFrei : cKeineSeiteFrei;
        } else {
            if (v.StrukturFlag != cSeitenFrei && v.StrukturFlag != cLinksFrei) return false;
            v.Links = RingNr;
            v.StrukturFlag = v.StrukturFlag == cSeitenFrei ? cRechtsFrei : cKeineSeiteFrei;
        }
        return true;
    };
    auto ferner = [&](int s, std::int32_t p) {
        return Vektor(s).Pkt1 == p ? Vektor(s).Pkt2 : Vektor(s).Pkt1;
    };
    auto eintrag = [&](int s, std::int32_t von) {
        const auto& v = Vektor(s);
        // The entry holds the point the segment is left from and its arc index, negated when the
        // segment is walked from Pkt2 to Pkt1.
        return TPunktTabEintrag{von, v.Pkt1 == von ? v.BogenIndex : -v.BogenIndex, 0};
    };
    // Among the segments at p other than ankunft, the one with the smallest angle from
    // the direction back to vor (counter-clockwise, or clockwise); nurFrei: only those
    // that still have a free side. 0 if none.
    auto waehle = [&](std::int32_t p, std::int32_t vor, int ankunft, bool gegenUhr, bool nurFrei) {
        const auto& pp = Punkt(p);
        const auto& pv = Punkt(vor);
        const double zurueck = Winkel(pp.Rechts, pp.Hoch, pv.Rechts, pv.Hoch);
        int beste = 0;
        double besterWinkel = 0;
        for (int s : FNachbarn) {
            if (s == ankunft || (nurFrei && Vektor(s).StrukturFlag <= 0)) continue;
            const auto& pf = Punkt(ferner(s, p));
            const double w = Winkel(pp.Rechts, pp.Hoch, pf.Rechts, pf.Hoch);
            const double d = gegenUhr ? Gegenuhr(zurueck, w) : Gegenuhr(w, zurueck);
            // With equal angles the first segment in FNachbarn order wins.
            if (beste == 0 || d < besterWinkel) {
                beste = s;
                besterWinkel = d;
            }
        }
        return beste;
    };

    const TVektorArrayVektor erster = Vektor(Start);
    // If the right side is free the walk goes Pkt1 to Pkt2; otherwise it starts at Pkt2, which
    // puts the free left side on the right of the walk, so the ring is always kept on the right.
    const bool vorwaerts = erster.StrukturFlag == cSeitenFrei || erster.StrukturFlag == cRechtsFrei;
    const std::int32_t start = vorwaerts ? erster.Pkt1 : erster.Pkt2;
    nimmSeite(Start, start, true);
    std::vector<TPunktTabEintrag> ring{eintrag(Start, start)};
    std::int32_t vor = start, p = ferner(Start, start);
    int ankunft = Start;
    std::int32_t fehler = 0;
    // Every step takes one side of a segment, so the walk ends.
    for (;;) {
        Nachbarn(p, true, FNachbarn);
        int naechster = 0;
        // Back at the start the ring closes, unless the segment picked there by the angle rule
        // still has its ring-facing side free; then the walk passes through the start and goes on.
        if (p == start) {
            naechster = waehle(p, vor, ankunft, true, false);
            if (naechster == 0) break;
            const auto& v = Vektor(naechster);
            const bool frei = v.Pkt1 == p
                                  ? (v.StrukturFlag == cSeitenFrei || v.StrukturFlag == cRechtsFrei)
                                  : (v.StrukturFlag == cSeitenFrei || v.StrukturFlag == cLinksFrei);
            if (!frei) break;
        } else if (FNachbarn.empty()) {
            fehler = cRingOhneFortsetzung;
        } else if (FNachbarn.size() == 1) {
            fehler = cRingSackgasse;
        } else if (FNachbarn.size() == 2) {
            // At a point with two segments the other one is taken without measuring angles.
            naechster = FNachbarn[0] == ankunft ? FNachbarn[1] : FNachbarn[0];
        } else {
            naechster = waehle(p, vor, ankunft, true, true);
            if (naechster == 0) fehler = cRingOhneFortsetzung;
        }
        // nimmSeite fails when the side facing the ring is already taken.
        if (fehler == 0 && !nimmSeite(naechster, p, true)) fehler = cRingOhneFortsetzung;
        if (fehler != 0) {
            // A broken ring ends with the point where the walk stopped, carrying no arc.
            ring.push_back(TPunktTabEintrag{p, 0, 0});
            break;
        }
        ring.push_back(eintrag(naechster, p));
        // A segment with this ring on both sides has been walked in both directions; the ring is
        // cut off after its far point and marked cRingBeidseitig.
        if (Vektor(naechster).Links == RingNr && Vektor(naechster).Rechts == RingNr) {
            fehler = cRingBeidseitig;
            const std::int32_t f = ferner(naechster, p);
            ring.push_back(TPunktTabEintrag{f, 0, 0});
            break;
        }
        vor = p;
        p = ferner(naechster, p);
        ankunft = naechster;
    }
    if (fehler == 0) {
        // The closing entry repeats the start point, so the ring's last edge leads back to its
        // first vertex.
        ring.push_back(TPunktTabEintrag{start, 0, 0});
        FuegeRingEin(ring, 0);
        return;
    }
    // Complete the broken ring backwards from its start: the same rule, measured
    // clockwise, with the ring on the other hand.
    std::vector<TPunktTabEintrag> zurueck;
    // The backward walk leaves start as if it had arrived from Start's far point, turns clockwise
    // and takes the side on its left, which is the side the forward walk kept on its right.
    vor = ferner(Start, start);
    p = start;
    ankunft = Start;
    // Each segment has two sides, so 2 * FArrayGr steps bound the walk.
    for (int schritte = 0; schritte < 2 * FArrayGr; ++schritte) {
        Nachbarn(p, true, FNachbarn);
        if (FNachbarn.size() < 2) break;
        const int naechster = FNachbarn.size() == 2
                                  ? (FNachbarn[0] == ankunft ? FNachbarn[1] : FNachbarn[0])
                                  : waehle(p, vor, ankunft, false, true);
        if (naechster == 0 || !nimmSeite(naechster, p, false)) break;
        const std::int32_t f = ferner(naechster, p);
        // Entries are recorded from the far point f, so once reversed they run forwards and end
        // just before start, where the forward part begins.
        zurueck.push_back(eintrag(naechster, f));
        if (f == start) break;
        vor = p;
        p = f;
        ankunft = naechster;
    }
    std::vector<TPunktTabEintrag> ganz(zurueck.rbegin(), zurueck.rend());
    ganz.insert(ganz.end(), ring.begin(), ring.end());
    // The error code is stored as LochIndex, and SetFehler flags the whole array.
    FuegeRingEin(ganz, fehler);
    FPolyArray->SetFehler(true);
}

void TVektorArray::TeileRingeOpenGIS() {
    TArray& tab = FPolyArray->PunktTab();
    std::unordered_map<std::int32_t, int> gesehen;
    // Each polygon is split again and again until no vertex repeats; polygons with LochIndex at or
    // below cLochAusgeschlossen are left alone.
    for (int i = 1; i <= FPolyArray->ArrayGr(); ++i) {
        for (;;) {
            TPolyArrayPoly p = FPolyArray->Poly(i);
            if (p.LochIndex <= cLochAusgeschlossen) break;
            gesehen.clear();
            int a = 0, b = 0;
            // The closing entry at Ende is not scanned, since it repeats the start; a is the first
            // occurrence of the first repeated point, b its repeat.
            for (int pos = p.Anfang; pos < p.Ende && b == 0; ++pos) {
                const auto [it, neu] = gesehen.emplace(tab.Item<TPunktTabEintrag>(pos).Pkt, pos);
                if (!neu) a = it->second, b = pos;
            }
            if (b == 0) break;
            // The loop a..b stays; the rest goes round it: Anfang..a-1, b..Ende.
            std::vector<TPunktTabEintrag> rest;
            // Worked example: entries A B C B D A give a at the first B and b at the second; the
            // loop B C B stays in place and the rest becomes A B D A.
            for (int pos = p.Anfang; pos < a; ++pos) rest.push_back(tab.Get<TPunktTabEintrag>(pos));
            for (int pos = b; pos <= p.Ende; ++pos) rest.push_back(tab.Get<TPunktTabEintrag>(pos));
            // rest was copied first, so it keeps the arc leaving b; in place, b is now the loop's
            // closing entry and carries none.
            tab.ItemRef<TPunktTabEintrag>(b).BogenIndex = 0;
            auto neuBerechnen = [&](TPolyArrayPoly& q) {
                const double d = FPolyArray->BerechneFlaecheDrehung(q.Anfang, q.Ende, false);
                // Orientation is recomputed for each part, since either may come out as an outer
                // ring or a hole; both parts start without an outer polygon.
                q.LochIndex = d <= 0 ? 0 : cLochEnde;
                q.MutterIndex = -1;
                q.UserFlag = -1;
                q.Flaeche = std::abs(d);
                q.HatArc = false;
                for (int pos = q.Anfang; pos <= q.Ende; ++pos)
                    q.HatArc = q.HatArc || tab.Item<TPunktTabEintrag>(pos).BogenIndex != 0;
                FPolyArray->BerechneMBR(q.Anfang, q.Ende, q.RechtsMin, q.HochMin, q.RechtsMax,
                                        q.HochMax);
            };
            p.Anfang = a;
            p.Ende = b;
            neuBerechnen(p);
            FPolyArray->SetItem(p, i);
            TPolyArrayPoly q{};
            q.Anfang = tab.NumItems() + 1;
            for (const auto& e : rest) tab.Add(e);
            q.Ende = tab.NumItems();
            neuBerechnen(q);
            FPolyArray->InsertItem(q);
        }
    }
}

void TVektorArray::BildePolygon(TPolyArray* PolyArray, bool ResetFlag, bool BereinigeBogen,
                                bool OpenGIS, std::int8_t BereinigeFliegende,
                                bool PruefeAufSchnittPunkt) {
    if (PolyArray == nullptr) return;
    FPolyArray = PolyArray;
    // The spatial index is off while rings are added and rebuilt once at the end, before
    // SucheMuetter, which asserts that it exists.
    FPolyArray->SetSpatialIndex(false);
    if (ResetFlag) ResetStruktur();
    if (BereinigeBogen) BereinigeBoegen();
    // Always called; it does nothing unless BereinigeFliegende is 1 or 2.
    MarkiereFliegende(BereinigeFliegende);
    FPolyArray->SetIstBereinigt(false);
    FPolyArray->SetFehler(false);
    FPolyArray->SetPunktArray(FPunktArray);
    FPolyArray->SetBogenTab(&FBogenTab);

    // Only polygons added by this call are checked, rotated, searched and chained; polygons
    // already in the array are untouched.
    const int erstesNeues = FPolyArray->ArrayGr() + 1;
    std::int32_t ringNr = 0;
    // The search for the next free segment continues after the last start; a last
    // pass takes up sides left free by broken rings.
    for (int i = 1; i <= FArrayGr; ++i)
        if (Vektor(i).StrukturFlag > 0) BildeRing(i, ++ringNr);
    for (int i = 1; i <= FArrayGr; ++i)
        while (Vektor(i).StrukturFlag > 0) BildeRing(i, ++ringNr);

    if (OpenGIS) TeileRingeOpenGIS();
    if (PruefeAufSchnittPunkt) {
        for (int i = erstesNeues; i <= FPolyArray->ArrayGr(); ++i) {
            TPolyArrayPoly p = FPolyArray->Poly(i);
            double r, h;
            // A ring with an inner self-intersection is marked cRingBeidseitig and the array
            // flagged; rings at or below cLochAusgeschlossen are not tested.
            if (p.LochIndex > cLochAusgeschlossen && FPolyArray->InnererSchnittpunkt(i, r, h)) {
                p.LochIndex = cRingBeidseitig;
                FPolyArray->SetItem(p, i);
                FPolyArray->SetFehler(true);
            }
        }
    }
    FPolyArray->BuildSpatialIndex();

    const TArray& tab = FPolyArray->PunktTab();
    for (int i = erstesNeues; i <= FPolyArray->ArrayGr(); ++i) {
        const TPolyArrayPoly p = FPolyArray->Poly(i);
        if (p.LochIndex <= cLochAusgeschlossen || !p.HatArc) continue;
        const std::int32_t b = tab.Item<TPunktTabEintrag>(p.Anfang).BogenIndex;
        if (b != 0 && p.Ende - p.Anfang >= 2 &&
            tab.Item<TPunktTabEintrag>(p.Ende - 1).BogenIndex == b) {
            // The ring starts inside an arc: start it where the arc starts.
            int anzahl = 0;
            // For example arcs 5, 5, 0, 5 followed by the closing entry give anzahl 2, the leading
            // entries still on the arc that ends the ring; the bound stops the count before the
            // closing entry.
            while (p.Anfang + anzahl < p.Ende &&
                   tab.Item<TPunktTabEintrag>(p.Anfang + anzahl).BogenIndex == b)
                ++anzahl;
            FPolyArray->DrehePoly(i, anzahl);
        }
        FPolyArray->SetzeFlaecheNurObjekt(i);
    }

    // Holes find their outer polygons through the spatial index built above, and chaining needs
    // those MutterIndex values, so this order is required.
    SucheMuetter(erstesNeues);
    KetteLoecher(erstesNeues);
    FPolyArray->SetIstBereinigt(true);
}

// Each new hole (a counter-clockwise ring) finds its outer polygon: the polygon
// under the middle of its first edge whose easting or northing rises by more than
// twice the snap tolerance, or else under its third vertex; -1 when none contains it.
void TVektorArray::SucheMuetter(int ErstesNeues) {
    assert(FPolyArray != nullptr && FPolyArray->SpatialIndex());
    const TArray& tab = FPolyArray->PunktTab();
    // Only MutterIndex changes here, so one snapshot serves every search.
    TPolyArray::TSuchSerie serie(*FPolyArray);
    for (int i = ErstesNeues; i <= FPolyArray->ArrayGr(); ++i) {
        TPolyArrayPoly p = FPolyArray->Poly(i);
        // Only holes of this call whose outer polygon is still unknown are searched.
        if (p.LochIndex != cLochEnde || p.MutterIndex != -1) continue;
        int mutter = -1;
        for (int pos = p.Anfang; pos < p.Ende; ++pos) {
            const auto& a = Punkt(tab.Item<TPunktTabEintrag>(pos).Pkt);
            const auto& b = Punkt(tab.Item<TPunktTabEintrag>(pos + 1).Pkt);
            // Only rises count: for a tolerance of 0.5, an edge from (0,0) to (1.2,0) climbs 1.2 >
            // 1 in easting, so its middle (0.6,0) is searched, while the reverse edge would not
            // qualify.
            if (b.Rechts - a.Rechts > 2 * FSnapToleranz || b.Hoch - a.Hoch > 2 * FSnapToleranz) {
                mutter = FPolyArray->Suche((a.Rechts + b.Rechts) / 2, (a.Hoch + b.Hoch) / 2, false);
                break;
            }
        }
        // Without such an edge the third vertex is tried, which needs at least three entries.
        if (mutter == -1 && p.Anfang + 2 <= p.Ende) {
            const auto& c = Punkt(tab.Item<TPunktTabEintrag>(p.Anfang + 2).Pkt);
            mutter = FPolyArray->Suche(c.Rechts, c.Hoch, false);
        }
        p.MutterIndex = mutter;
        FPolyArray->SetItem(p, i);
    }
}

// Each new hole with an outer polygon joins the end of that polygon's hole chain
// and is subtracted from its area.
void TVektorArray::KetteLoecher(int ErstesNeues) {
    // Holes join the end of their outer polygon's chain; the chain's last hole is remembered.
    std::unordered_map<int, int> letztesLoch;
    for (int i = ErstesNeues; i <= FPolyArray->ArrayGr(); ++i) {
        TPolyArrayPoly loch = FPolyArray->Poly(i);
        // Holes without an outer polygon keep MutterIndex -1 and stay out of every chain.
        if (loch.LochIndex != cLochEnde || loch.MutterIndex <= 0) continue;
        const int m = loch.MutterIndex;
        assert(m <= FPolyArray->ArrayGr() && m != i);
        TPolyArrayPoly mutter = FPolyArray->Poly(m);
        // The outer polygon's Flaeche becomes its net area.
        mutter.Flaeche -= loch.Flaeche;
        auto it = letztesLoch.find(m);
        int letztes = 0;
        if (it != letztesLoch.end()) {
            letztes = it->second;
        } else if (mutter.LochIndex > 0) {
            for (int k = mutter.LochIndex;;) {
                const std::int32_t l = FPolyArray->Poly(k).LochIndex;
                // Values strictly between cLochEnde and 0 link, negated, to the next hole;
                // anything else ends the chain.
                if (l >= 0 || l <= cLochEnde) {
                    letztes = k;
                    break;
                }
                k = -l;
            }
        }
        if (letztes == 0) {
            // Worked example: outer polygon 3 with holes 7 and 9 ends with Poly(3).LochIndex 7,
            // Poly(7).LochIndex -9 and Poly(9) still cLochEnde.
            mutter.LochIndex = i;
        } else {
            TPolyArrayPoly l = FPolyArray->Poly(letztes);
            l.LochIndex = -i;
            FPolyArray->SetItem(l, letztes);
        }
        FPolyArray->SetItem(mutter, m);
        letztesLoch[m] = i;
    }
}

void TVektorArray::BildePolyline(TPolylineArray* PolylineArray, bool UserFlag, bool LinksRechts,
                                 bool ResetFlag) {
    if (PolylineArray == nullptr) return;
    if (ResetFlag) ResetStruktur();
    PolylineArray->SetPunktArray(FPunktArray);
    PolylineArray->SetBogenTab(&FBogenTab);
    TArray& tab = PolylineArray->PunktTab();
    std::vector<int> seg;
    // Each segment whose flag is above zero when reached seeds a polyline; every segment taken is
    // set to cKeineSeiteFrei.
    for (int i = 1; i <= FArrayGr; ++i) {
        if (Vektor(i).StrukturFlag <= 0) continue;
        const TVektorArrayVektor s = Vektor(i);
        TPolylineArrayPolyline l{};
        l.UserFlag = UserFlag ? s.UserFlag : -1;
        l.Links = LinksRechts ? s.Links : -1;
        l.Rechts = LinksRechts ? s.Rechts : -1;
        l.RechtsMin = s.RechtsMin;
        l.HochMin = s.HochMin;
        l.RechtsMax = s.RechtsMax;
        l.HochMax = s.HochMax;
        l.HatArc = s.BogenIndex != 0;
        VektorRef(i).StrukturFlag = cKeineSeiteFrei;
        // Whether the chain may continue from segment s over t.
        auto passt = [&](int t) {
            const auto& v = Vektor(t);
            if (v.StrukturFlag <= 0) return false;
            // Attributes are compared with the seed s; when UserFlag is set only UserFlag is
            // compared, even if LinksRechts is set too, and a pair of sides matches in either
            // order.
            if (UserFlag) return v.UserFlag == l.UserFlag;
            if (LinksRechts)
                return (v.Links == s.Links && v.Rechts == s.Rechts) ||
                       (v.Links == s.Rechts && v.Rechts == s.Links);
            return true;
        };
        // Walks from point p away from segment von; returns the segments and far points met.
        auto verlaengere = [&](std::int32_t p, int von,
                               std::vector<std::pair<int, std::int32_t>>& weg) {
            for (;;) {
                Nachbarn(p, true, seg);
                // The chain stops at a point with other than two segments, so branch points and
                // loose ends end a polyline.
                if (seg.size() != 2) return;
                const int t = seg[0] == von ? seg[1] : seg[0];
                if (!passt(t)) return;
                auto& v = VektorRef(t);
                v.StrukturFlag = cKeineSeiteFrei;
                l.RechtsMin = std::min(l.RechtsMin, v.RechtsMin);
                l.HochMin = std::min(l.HochMin, v.HochMin);
                l.RechtsMax = std::max(l.RechtsMax, v.RechtsMax);
                l.HochMax = std::max(l.HochMax, v.HochMax);
                p = v.Pkt1 == p ? v.Pkt2 : v.Pkt1;
                weg.emplace_back(t, p);
                von = t;
            }
        };
        std::vector<std::pair<int, std::int32_t>> rueckwaerts, vorwaerts;
        verlaengere(s.Pkt1, i, rueckwaerts);
        verlaengere(s.Pkt2, i, vorwaerts);
        // Vertex entries in the polyline's direction; each carries the arc of the
        // segment leaving it (negated when the segment runs the other way).
        auto bogen = [&](int t, std::int32_t von) {
            const auto& v = Vektor(t);
            const std::int32_t b = v.Pkt1 == von ? v.BogenIndex : -v.BogenIndex;
            l.HatArc = l.HatArc || b != 0;
            return b;
        };
        // Worked example: chain C-B-A-D-E with seed A-D (Pkt1 A) gives rueckwaerts B, C and
        // vorwaerts E; the entries become C, B, A, D, E, each carrying the arc of the segment
        // leaving it towards E, the last none.
        l.Anfang = tab.NumItems() + 1;
        for (auto it = rueckwaerts.rbegin(); it != rueckwaerts.rend(); ++it)
            tab.Add(TPunktTabEintrag{it->second, bogen(it->first, it->second), 0});
        tab.Add(TPunktTabEintrag{s.Pkt1, s.BogenIndex, 0});
        std::int32_t von = s.Pkt2;
        for (const auto& [t, p] : vorwaerts) {
            tab.Add(TPunktTabEintrag{von, bogen(t, von), 0});
            von = p;
        }
        tab.Add(TPunktTabEintrag{von, 0, 0});
        l.Ende = tab.NumItems();
        // Laenge is summed over the entries just written.
        l.Laenge = PolylineArray->BerechneSegmentLaenge(l.Anfang, l.Ende);
        PolylineArray->InsertItem(l);
    }
}

void TVektorArray::BereinigeLinksRechts() {
    if (FPolyArray == nullptr) return;
    auto bereinige = [&](std::int32_t& seite) {
        // Side numbers at or below zero or beyond the polygon count are left as they are.
        if (seite <= 0 || seite > FPolyArray->ArrayGr()) return;
        const auto& p = FPolyArray->Poly(seite);
        // A side on a hole moves to the hole's outer polygon; a hole with no outer polygon counts
        // as outside and becomes 0.
        if (p.MutterIndex > 0)
            seite = p.MutterIndex;
        else if (p.LochIndex == cLochEnde)
            seite = 0;
    };
    for (int i = 1; i <= FArrayGr; ++i) {
        auto& v = VektorRef(i);
        if (v.StrukturFlag < 0) continue;
        bereinige(v.Links);
        bereinige(v.Rechts);
    }
}

void TVektorArray::BereinigePolygoneInInseln(TPolyArray* PolyArray) {
    // Side numbers are looked up in FPolyArray to find holes with an outer polygon, while the
    // marks go into PolyArray at the index on the opposite side.
    if (PolyArray == nullptr || FPolyArray == nullptr) return;
    auto markiere = [&](std::int32_t i) {
        if (i < 1 || i > PolyArray->ArrayGr()) return;
        TPolyArrayPoly p = PolyArray->Poly(i);
        p.LochIndex = cPolygonInInsel;
        PolyArray->SetItem(p, i);
    };
    auto hatMutter = [&](std::int32_t i) {
        return i >= 1 && i <= FPolyArray->ArrayGr() && FPolyArray->Poly(i).MutterIndex > 0;
    };
    for (int i = 1; i <= FArrayGr; ++i) {
        const auto& v = Vektor(i);
        // Only segments with a polygon number on both sides are considered; a segment bordering a
        // hole that has an outer polygon marks the polygon across it as cPolygonInInsel.
        if (v.StrukturFlag < 0 || v.Links < 1 || v.Rechts < 1) continue;
        if (hatMutter(v.Links)) markiere(v.Rechts);
        if (hatMutter(v.Rechts)) markiere(v.Links);
    }
}

} // namespace kv
