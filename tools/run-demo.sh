#!/usr/bin/env bash
# The main job.
#   ./kv run                 the demo municipality: its overview and map, a session with the
#                            viewer tools (parcel search, zoning, address, data status), the
#                            toolkit demo; lists the pictures
#   ./kv run COMMAND ARGS    kvhost COMMAND on the demo GeoWorkspace, e.g.
#                            ./kv run search --kg 45101 --gst '3?/*' --map out/m.svg
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BIN=$ROOT/build/default/bin
OUT=$ROOT/out
DEMO=$OUT/demo
WS=$DEMO/demo.gws
# The registry of the run stays with its output, not in the user's data folder.
REGISTRY=$OUT/registry
mkdir -p "$OUT"

if [ ! -f "$WS" ]; then
    echo "== generating the demo GeoWorkspace into $DEMO"
    "$BIN/kvdemogen" --out "$DEMO"
fi

if [ $# -gt 0 ]; then
    cmd=$1
    shift
    env LC_ALL=de_AT.UTF-8 "$BIN/kvhost" --registry "$REGISTRY" register "$BIN/libKVViewerTools.so" >/dev/null
    case "$cmd" in
        -h | --help | help | register | unregister) exec "$BIN/kvhost" --registry "$REGISTRY" "$cmd" "$@" ;;
        *) exec env LC_ALL=de_AT.UTF-8 "$BIN/kvhost" --registry "$REGISTRY" "$cmd" "$WS" "$@" ;;
    esac
fi

echo "== kvhost info"
"$BIN/kvhost" --registry "$REGISTRY" info "$WS"
echo
echo "== kvhost render"
"$BIN/kvhost" --registry "$REGISTRY" render "$WS" "$OUT/demo-map.svg"
echo
"$ROOT/tools/demo-session.sh" "$BIN" "$OUT"
echo
echo "== kvdemo (the window toolkit on its own)"
"$BIN/kvdemo" --out "$OUT"
echo
echo "Pictures:"
find "$OUT" -name '*.svg' -newer "$WS" -o -name 'demo-map.svg' | sort | sed 's/^/  /'
