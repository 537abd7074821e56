#!/usr/bin/env bash
# A short session with the viewer tools on the demo municipality, as a person would click it:
# the tool bar's search button, a parcel search with a wildcard, the zoning of those parcels,
# an address search and the data status; then the legend manager copies legend entries at
# scale factor 2 and the tool bar's legend button re-points the symbol paths.
#   tools/demo-session.sh BIN_DIR OUT_DIR
# BIN_DIR holds kvhost, kvdemogen, libKVViewerTools.so and libKVLegendManager.so; OUT_DIR receives the demo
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
# The windows speak to an Austrian user: decimal comma, dates as dd.MM.yyyy. Symbol paths
# "C:\Orvana\Symbols\..." and "D:\Symbole\..." are found in the demo folder.
kvhost() {
    env LC_ALL=de_AT.UTF-8 "$BIN/kvhost" --registry "$REG" --drive "C=$OUT/demo/C" \
        --drive "D=$OUT/demo/D" "$@"
}

echo "== Registering the viewer tools"
kvhost register "$BIN/libKVViewerTools.so"

echo
echo "== Parcel search: KG $KG, parcel numbers \"$GST\""
kvhost search "$WS" --kg "$KG" --gst "$GST" --map "$OUT/parcels.svg" --snapshots "$OUT/snapshots/search"

echo
echo "== Zoning of those parcels"
kvhost zoning "$WS" --kg "$KG" --gst "$GST" --snapshots "$OUT/snapshots/zoning"

echo
echo "== A list of parcels as an application names them, searched line by line"
LIST=$OUT/parcel-list.csv
# As a spreadsheet with Austrian settings saves it: ';', a header, the community by
# number or by name.
printf 'KG;GStNr;Bemerkung\r\n45101;35/2;Zufahrt\r\nSteindorf;10;\r\n45101;2/1;\r\n45101;35/1;Bestand\r\n45101;.3;Bauflaeche\r\n' >"$LIST"
kvhost search "$WS" --list "$LIST" --map "$OUT/parcel-list.svg" --export "$OUT/hits.gpkg"
echo
echo "== Zoning of the listed parcels, as CSV for a spreadsheet ($OUT/zoning.csv)"
kvhost zoning "$WS" --list "$LIST" --format csv --out "$OUT/zoning.csv"
sed 's/^/  /' "$OUT/zoning.csv"

echo
echo "== Address search: $STREET $NUMBER"
kvhost address "$WS" --street "$STREET" --number "$NUMBER" --map "$OUT/address.svg" \
    --snapshots "$OUT/snapshots/address" --parcel

echo
echo "== Data status"
kvhost stand "$WS" --snapshots "$OUT/snapshots/stand"

echo
echo "== Plan printed to scale: the parcels found, 1:1000 on A4 (PDF, and PNG at 100 dpi)"
for plan in plan.pdf plan.png; do
    kvhost print "$WS" --scale 1:1000 --paper A4 --parcels-from-search "$KG $GST" --dpi 100 \
        --out "$OUT/$plan"
done

# The legend manager and the symbol path updater change legends and save them: they work
# on a copy of the demo GeoWorkspace beside it (its warehouse paths stay valid), made anew
# for every session.
LEGEND=Kataster
NEW_SYMBOLS='D:\Symbole\'
LEGEND_WS=$OUT/demo/legend-session.gws
LEGEND_MAPS=""
if [ ! -e "$BIN/libKVLegendManager.so" ]; then
    echo
    echo "== Legend manager: skipped ($BIN/libKVLegendManager.so is not built)"
# (grep reads the whole listing: stopping early would fail kvhost's output under pipefail)
elif ! kvhost legend "$WS" | grep "^Legend \"$LEGEND\" ([1-9]" >/dev/null; then
    echo
    echo "== Legend manager: skipped (the demo has no legend \"$LEGEND\" with entries)"
else
    echo
    echo "== Registering the legend manager"
    kvhost register "$BIN/libKVLegendManager.so"
    cp "$WS" "$LEGEND_WS"

    echo
    echo "== Legend copy from legend \"$LEGEND\" into the map window, scale factor 2:"
    echo "   parcels by area on the parcels, survey points on the addresses"
    kvhost render "$LEGEND_WS" "$OUT/demo-legend-before.svg"
    kvhost legend-copy "$LEGEND_WS" --from "$LEGEND" --entries 'DKM_GST by FLAECHE' \
        --connection DKM --feature DKM_GST --field FLAECHE --scale 2 --save \
        --snapshots "$OUT/snapshots/legend-copy"
    kvhost legend-copy "$LEGEND_WS" --from "$LEGEND" --entries Vermessungspunkte \
        --connection Adressen --feature GWR_ADRESSEN --scale 2 --save \
        --map "$OUT/demo-legend-after.svg"

    echo
    echo "== Symbol paths: the map window's legend re-pointed to $NEW_SYMBOLS"
    kvhost render "$LEGEND_WS" "$OUT/demo-symbols-before.svg"
    kvhost symbols "$LEGEND_WS" --path "$NEW_SYMBOLS" --save --map "$OUT/demo-symbols-after.svg" \
        --snapshots "$OUT/snapshots/symbols"
    LEGEND_MAPS="
Legends:   $OUT/demo-legend-before.svg  $OUT/demo-legend-after.svg
           $OUT/demo-symbols-before.svg  $OUT/demo-symbols-after.svg (saved in $LEGEND_WS)"
fi

echo
echo "== Pictures"
echo "Maps:      $OUT/parcels.svg  $OUT/address.svg$LEGEND_MAPS"
echo "Plan:      $OUT/plan.pdf  $OUT/plan.png (1:1000 on A4)"
echo "Snapshots: $OUT/snapshots/ (tool bar, search, status, legend manager and path windows)"
