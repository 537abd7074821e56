#!/usr/bin/env bash
# The main job.
#   ./kv run                 the demo municipality: its overview and map, a session with the
#                            viewer tools (parcel search, zoning, address, data status) and
#                            the legend manager (a legend copy at scale factor 2, symbol
#                            paths re-pointed), the toolkit demo; lists the pictures
#   ./kv run --server [...]  the same with cadastre and zoning on a private PostgreSQL server
#   ./kv run COMMAND ARGS    kvhost COMMAND on the demo GeoWorkspace, e.g.
#                            ./kv run search --kg 45101 --gst '3?/*' --map out/m.svg
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BIN=$ROOT/build/default/bin
OUT=$ROOT/out
# ./kv run --server: cadastre and zoning on the private PostgreSQL cluster it started.
SERVER=${KV_DEMO_SERVER:-}
[ -n "$SERVER" ] && OUT=$ROOT/out/server
DEMO=$OUT/demo
WS=$DEMO/demo.gws
# The registry of the run stays with its output, not in the user's data folder.
REGISTRY=$OUT/registry
mkdir -p "$OUT"

# A demo folder of an older build has no legends and symbol files yet: made anew.
if [ -n "$SERVER" ]; then
    # The cluster may be a fresh one: loaded anew each time (a few seconds).
    echo "== generating the demo GeoWorkspace into $DEMO and the server ($SERVER)"
    "$BIN/kvdemogen" --out "$DEMO" --postgres "$SERVER"
elif [ ! -f "$WS" ] || [ ! -d "$DEMO/C/Orvana/Symbols" ]; then
    echo "== generating the demo GeoWorkspace into $DEMO"
    "$BIN/kvdemogen" --out "$DEMO"
fi
# The symbol paths of the demo's styles ("C:\Orvana\Symbols\...", "D:\Symbole\...") lie here.
DRIVES=(--drive "C=$DEMO/C" --drive "D=$DEMO/D")

if [ $# -gt 0 ]; then
    cmd=$1
    shift
    for module in libKVViewerTools.so libKVLegendManager.so; do
        if [ -e "$BIN/$module" ]; then
            "$BIN/kvhost" --registry "$REGISTRY" register "$BIN/$module" >/dev/null
        fi
    done
    case "$cmd" in
        -h | --help | help | register | unregister) exec "$BIN/kvhost" --registry "$REGISTRY" "$cmd" "$@" ;;
        *) exec env LC_ALL=de_AT.UTF-8 "$BIN/kvhost" --registry "$REGISTRY" "${DRIVES[@]}" "$cmd" "$WS" "$@" ;;
    esac
fi

echo "== kvhost info"
"$BIN/kvhost" --registry "$REGISTRY" "${DRIVES[@]}" info "$WS"
echo
echo "== kvhost render"
"$BIN/kvhost" --registry "$REGISTRY" "${DRIVES[@]}" render "$WS" "$OUT/demo-map.svg"
echo
"$ROOT/tools/demo-session.sh" "$BIN" "$OUT"
echo
echo "== kvdemo (the window toolkit on its own)"
"$BIN/kvdemo" --out "$OUT"
echo
echo "Pictures:"
find "$OUT" -name '*.svg' -newer "$WS" -o -name 'demo-map.svg' | sort | sed 's/^/  /'
