#pragma once
// Generated maps of straight segments for the tests and benchmarks of insertion and
// polygon building: parcel maps (square, jittered, or real-looking blocks along
// streets), given as noded segments, and long lines crossing each other.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace kv::geostest {

struct TStrecke {
    double r1, h1, r2, h2;
};

struct TParzellenKarte {
    std::vector<TStrecke> Strecken;
    int Parzellen = 0;
    int Inseln = 0;
    int Fliegende = 0;
    double RechtsMin = 0, HochMin = 0, RechtsMax = 0, HochMax = 0;
};

// Grid coordinates of a national grid, so that large numbers are met.
constexpr double cKarteR0 = 500000, cKarteH0 = 5300000;

// Quantised to a millimetre, as surveyed coordinates are.
inline double AufMillimeter(double x) {
    return std::round(x * 1000) / 1000;
}

// nx * ny parcels of 10 m, their corners moved by up to Jitter (0: an axis-aligned
// grid of squares, whose columns share one easting), with a building of 2 m x 2 m
// in every tenth parcel and a line from the corner towards the middle in some others.
inline TParzellenKarte ErzeugeParzellenKarte(int nx, int ny, unsigned seed = 42,
                                             double Jitter = 2) {
    constexpr double a = 10;
    const double r0 = cKarteR0, h0 = cKarteH0;
    std::mt19937 zufall(seed);
    std::uniform_real_distribution<double> j(-1, 1);
    std::vector<double> vr((nx + 1) * (ny + 1)), vh(vr.size());
    auto v = [&](int i, int k) { return static_cast<std::size_t>(k) * (nx + 1) + i; };
    for (int k = 0; k <= ny; ++k)
        for (int i = 0; i <= nx; ++i) {
            vr[v(i, k)] = r0 + AufMillimeter(i * a + Jitter * j(zufall));
            vh[v(i, k)] = h0 + AufMillimeter(k * a + Jitter * j(zufall));
        }
    TParzellenKarte karte;
    karte.Parzellen = nx * ny;
    karte.RechtsMin = r0 - Jitter;
    karte.HochMin = h0 - Jitter;
    karte.RechtsMax = r0 + nx * a + Jitter;
    karte.HochMax = h0 + ny * a + Jitter;
    auto& s = karte.Strecken;
    for (int k = 0; k <= ny; ++k)
        for (int i = 0; i <= nx; ++i) {
            if (i < nx) s.push_back({vr[v(i, k)], vh[v(i, k)], vr[v(i + 1, k)], vh[v(i + 1, k)]});
            if (k < ny) s.push_back({vr[v(i, k)], vh[v(i, k)], vr[v(i, k + 1)], vh[v(i, k + 1)]});
        }
    for (int k = 0; k < ny; ++k)
        for (int i = 0; i < nx; ++i) {
            const double mr = r0 + i * a + a / 2, mh = h0 + k * a + a / 2;
            if ((i * 7 + k * 13) % 10 == 0) {
                // A building of 2 m x 2 m in the middle of the parcel.
                const double q[5][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
                for (int e = 0; e < 4; ++e)
                    s.push_back({mr + q[e][0], mh + q[e][1], mr + q[e + 1][0], mh + q[e + 1][1]});
                ++karte.Inseln;
            } else if ((i * 3 + k * 5) % 17 == 0) {
                // A line from the parcel's corner two metres towards its middle.
                const double cr = vr[v(i, k)], ch = vh[v(i, k)];
                const double l = std::hypot(mr - cr, mh - ch);
                s.push_back({cr, ch, cr + 2 * (mr - cr) / l, ch + 2 * (mh - ch) / l});
                ++karte.Fliegende;
            }
        }
    return karte;
}

// About `Parzellen` parcels in blocks between streets, as a cadastral map looks: each
// block of about 120 m x 70 m is split by a crooked middle line into two rows of
// parcels of 8 to 25 m frontage whose side lines run slanted from the block's edge
// to the middle line (so that block edges and middle lines carry T-junctions), with
// buildings in some parcels. The segments come noded: every edge is cut at the
// junctions on it.
inline TParzellenKarte ErzeugeStadtKarte(int Parzellen, unsigned seed = 17) {
    constexpr double blockB = 120, blockH = 70, strasse = 14;
    std::mt19937 zufall(seed);
    std::uniform_real_distribution<double> eins(0, 1);
    auto zwischen = [&](double a, double b) { return a + (b - a) * eins(zufall); };
    // About 2 * 120 / 16 parcels per block.
    const int bloecke = std::max(1, Parzellen / 15);
    const int nx = std::max(1, static_cast<int>(std::lround(std::sqrt(bloecke * 1.6))));
    const int ny = std::max(1, (bloecke + nx - 1) / nx);
    TParzellenKarte karte;
    auto& s = karte.Strecken;
    auto punkt = [](double r, double h) { return std::pair{AufMillimeter(r), AufMillimeter(h)}; };
    // A polyline through the given points, one segment per pair.
    auto linie = [&](const std::vector<std::pair<double, double>>& p) {
        for (std::size_t i = 1; i < p.size(); ++i)
            s.push_back({p[i - 1].first, p[i - 1].second, p[i].first, p[i].second});
    };
    for (int by = 0; by < ny; ++by)
        for (int bx = 0; bx < nx; ++bx) {
            const double r0 = cKarteR0 + bx * (blockB + strasse) + zwischen(-3, 3);
            const double h0 = cKarteH0 + by * (blockH + strasse) + zwischen(-3, 3);
            const double b = blockB + zwischen(-10, 10), h = blockH + zwischen(-8, 8);
            // Middle line: a few bends between the west and the east edge.
            std::vector<std::pair<double, double>> mitte;
            const int knicke = 3;
            for (int k = 0; k <= knicke; ++k)
                mitte.push_back(punkt(r0 + b * k / knicke,
                                      h0 + h / 2 + (k == 0 || k == knicke ? 0 : zwischen(-4, 4))));
            // Height of the middle line at easting r.
            auto mitteBei = [&](double r) {
                for (std::size_t k = 1; k < mitte.size(); ++k)
                    if (r <= mitte[k].first) {
                        const double t =
                            (r - mitte[k - 1].first) / (mitte[k].first - mitte[k - 1].first);
                        return mitte[k - 1].second + t * (mitte[k].second - mitte[k - 1].second);
                    }
                return mitte.back().second;
            };
            // Frontages along the south and the north edge; side lines reach the
            // middle line shifted by up to 3 m.
            std::vector<std::pair<double, double>> sued{punkt(r0, h0)}, nord{punkt(r0, h0 + h)};
            std::vector<std::pair<double, double>> mitteAlle = mitte;
            int parzellen = 0;
            for (int seite = 0; seite < 2; ++seite) {
                auto& kante = seite == 0 ? sued : nord;
                const double hKante = seite == 0 ? h0 : h0 + h;
                for (double r = r0 + zwischen(8, 25); r < r0 + b - 8; r += zwischen(8, 25)) {
                    const double rm = std::clamp(r + zwischen(-3, 3), r0 + 1, r0 + b - 1);
                    const auto a = punkt(r, hKante), m = punkt(rm, mitteBei(rm));
                    kante.push_back(a);
                    mitteAlle.push_back(m);
                    s.push_back({a.first, a.second, m.first, m.second});
                    ++parzellen;
                }
                kante.push_back(punkt(r0 + b, hKante));
                ++parzellen;
            }
            linie(sued);
            linie(nord);
            linie({punkt(r0, h0), punkt(r0, mitte.front().second), punkt(r0, h0 + h)});
            linie({punkt(r0 + b, h0), punkt(r0 + b, mitte.back().second), punkt(r0 + b, h0 + h)});
            // The middle line cut at every side line's end, in order of easting.
            std::sort(mitteAlle.begin(), mitteAlle.end());
            mitteAlle.erase(std::unique(mitteAlle.begin(), mitteAlle.end()), mitteAlle.end());
            linie(mitteAlle);
            karte.Parzellen += parzellen;
            // Buildings: a rectangle of 6 m x 8 m behind some frontages.
            for (std::size_t k = 1; k + 1 < sued.size(); k += 3) {
                const double r = (sued[k].first + sued[k + 1].first) / 2, hb = h0 + 4;
                if (sued[k + 1].first - sued[k].first < 12) continue;
                linie({punkt(r - 3, hb), punkt(r - 3, hb + 8), punkt(r + 3, hb + 8),
                       punkt(r + 3, hb), punkt(r - 3, hb)});
                ++karte.Inseln;
            }
            karte.RechtsMax = std::max(karte.RechtsMax, r0 + b);
            karte.HochMax = std::max(karte.HochMax, h0 + h);
        }
    karte.RechtsMin = cKarteR0 - 3;
    karte.HochMin = cKarteH0 - 3;
    return karte;
}

// n lines from west to east and n from south to north over a square of n * 10 m,
// at irregular spacing: n * n crossings, none at a line's end. Schraeg tilts each
// line slightly, so that no two pieces of lines share an easting.
inline std::vector<TStrecke> ErzeugeKreuzendeLinien(int n, unsigned seed = 5, bool Schraeg = true) {
    std::mt19937 zufall(seed);
    std::uniform_real_distribution<double> j(-2, 2);
    const double l = n * 10.0;
    std::vector<TStrecke> s;
    auto versatz = [&](int i, double& a, double& b) {
        a = AufMillimeter(i * 10 + 5 + j(zufall));
        b = Schraeg ? AufMillimeter(i * 10 + 5 + j(zufall)) : a;
    };
    double a = 0, b = 0;
    for (int i = 0; i < n; ++i) {
        versatz(i, a, b);
        s.push_back({cKarteR0 - 5, cKarteH0 + a, cKarteR0 + l + 5, cKarteH0 + b});
    }
    for (int i = 0; i < n; ++i) {
        versatz(i, a, b);
        s.push_back({cKarteR0 + a, cKarteH0 - 5, cKarteR0 + b, cKarteH0 + l + 5});
    }
    return s;
}

} // namespace kv::geostest
