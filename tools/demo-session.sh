#!/usr/bin/env bash
# A short session with the viewer tools on the demo municipality, as a person would click it:
# the tool bar's search button, a parcel search with a wildcard, the zoning of those parcels,
# an address search and the data status.
#   tools/demo-session.sh BIN_DIR OUT_DIR
# BIN_DIR holds kvhost, kvdemogen and libKVViewerTools.so; OUT_DIR receives the demo
# GeoWorkspace (OUT_DIR/demo, generated when absent), the registry of the session, the map
# pictures and the window snapshots.
set -euo pipefail
if [ $# -ne 2 ]; then
    echo "usage: $0 BIN_DIR OUT_DIR" >&2
    exit 2
fi
BIN=$(cd "$1" && pwd)
mkdir -p "$2"
OUT=$(cd "$2" && pwd)
WS=$OUT/demo/demo.gws
REG=$OUT/registry
for f in kvhost kvdemogen libKVViewerTools.so; do
    [ -e "$BIN/$f" ] || { echo "demo-session: $BIN/$f is missing (build first)" >&2; exit 1; }
done

# The generator's defaults always give the same municipality, so the values below exist.
KG=45101
GST='3?/*'
STREET='Bahnhofgasse'
NUMBER=15a

if [ ! -f "$WS" ]; then
    echo "== Generating the demo municipality into $OUT/demo"
    "$BIN/kvdemogen" --out "$OUT/demo"
fi
# The windows speak to an Austrian user: decimal comma, dates as dd.MM.yyyy.
kvhost() { env LC_ALL=de_AT.UTF-8 "$BIN/kvhost" --registry "$REG" "$@"; }

echo "== Registering the viewer tools"
kvhost register "$BIN/libKVViewerTools.so"

echo
echo "== Parcel search: KG $KG, parcel numbers \"$GST\""
kvhost search "$WS" --kg "$KG" --gst "$GST" --map "$OUT/parcels.svg" --snapshots "$OUT/snapshots/search"

echo
echo "== Zoning of those parcels"
kvhost zoning "$WS" --kg "$KG" --gst "$GST" --snapshots "$OUT/snapshots/zoning"

echo
echo "== Address search: $STREET $NUMBER"
kvhost address "$WS" --street "$STREET" --number "$NUMBER" --map "$OUT/address.svg" \
    --snapshots "$OUT/snapshots/address"

echo
echo "== Data status"
kvhost stand "$WS" --snapshots "$OUT/snapshots/stand"

echo
echo "== Pictures"
echo "Maps:      $OUT/parcels.svg  $OUT/address.svg"
echo "Snapshots: $OUT/snapshots/ (tool bar, search and status windows)"
