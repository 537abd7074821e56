#!/usr/bin/env bash
# kvgeo transform against PROJ's cs2cs on the same 1,000,000 points (M31 to Lambert).
# usage: bench/geometry/kvgeo_vs_cs2cs.sh [BUILD_DIR]   (default build/default)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
kvgeo=${1:-$root/build/default}/bin/kvgeo
[ -x "$kvgeo" ] || { echo "no kvgeo at $kvgeo: build first" >&2; exit 2; }
command -v cs2cs >/dev/null || { echo "cs2cs (proj-bin) is not installed" >&2; exit 2; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# 1,000,000 pseudo-random points over Austria in M31 (easting northing), fixed seed.
awk 'BEGIN { srand(31); for (i = 0; i < 1000000; i++)
             printf "%.3f %.3f\n", -230000 + 460000 * rand(), 150000 + 300000 * rand() }' \
    >"$tmp/in.txt"

laufzeit() { # seconds of the best of three runs of "$@" < in.txt
    local best=""
    for _ in 1 2 3; do
        local s e
        s=$(date +%s.%N)
        "$@" <"$tmp/in.txt" >"$tmp/out.txt"
        e=$(date +%s.%N)
        best=$(awk -v a="$best" -v s="$s" -v e="$e" 'BEGIN { b = e - s; print (a == "" || b < a) ? b : a }')
    done
    echo "$best"
}

k=$(laufzeit "$kvgeo" transform --from 31 --to 47 --decimals 3)
cp "$tmp/out.txt" "$tmp/kvgeo.txt"
# -r -s: EPSG:31255 and EPSG:31287 are northing-first; read and write easting first.
p=$(laufzeit cs2cs -r -s -d 3 EPSG:31255 EPSG:31287)
cp "$tmp/out.txt" "$tmp/cs2cs.txt"

# The two must convert the same points; report how far apart they are.
diff=$(paste -d' ' "$tmp/kvgeo.txt" "$tmp/cs2cs.txt" | awk '
    { d = sqrt(($1 - $3)^2 + ($2 - $4)^2); if (d > m) m = d } END { printf "%.3f", m }')
awk -v k="$k" -v p="$p" -v d="$diff" 'BEGIN {
    printf "kvgeo transform 31->47: %.2f s, %.0f pairs/s\n", k, 1e6 / k
    printf "cs2cs EPSG:31255->31287: %.2f s, %.0f pairs/s\n", p, 1e6 / p
    printf "ratio kvgeo/cs2cs time: %.2f (largest difference %s m)\n", k / p, d }'
