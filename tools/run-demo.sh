#!/usr/bin/env bash
# The main job: the demo municipality in the stand-in host, then the toolkit demo.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BIN=$ROOT/build/default/bin
OUT=$ROOT/out
DEMO=$OUT/demo
mkdir -p "$OUT"
# The registry of the run stays with its output, not in the user's data folder.
REGISTRY=$OUT/registry

if [ -x "$BIN/kvdemogen" ] && [ ! -f "$DEMO/demo.gws" ]; then
    echo "== generating the demo GeoWorkspace into $DEMO"
    "$BIN/kvdemogen" --out "$DEMO"
fi
if [ -x "$BIN/kvhost" ] && [ -f "$DEMO/demo.gws" ]; then
    echo "== kvhost info"
    "$BIN/kvhost" --registry "$REGISTRY" info "$DEMO/demo.gws"
    echo "== kvhost render"
    "$BIN/kvhost" --registry "$REGISTRY" render "$DEMO/demo.gws" "$OUT/demo-map.svg"
fi
if [ -x "$BIN/kvdemo" ]; then
    echo "== kvdemo"
    "$BIN/kvdemo" --out "$OUT" "$@"
fi
echo
echo "Pictures:"
found=0
for f in "$OUT"/*.svg; do
    [ -f "$f" ] || continue
    echo "  $f"
    found=1
done
[ $found -eq 1 ] || echo "  none (nothing is built yet)"
