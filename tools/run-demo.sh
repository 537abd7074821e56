#!/usr/bin/env bash
# The main job.
#   ./kv run                 the demo municipality: its overview and map, a session with the
#                            viewer tools (parcel search, zoning, address, data status, a plan
#                            printed to scale) and
#                            the legend manager (a legend copy at scale factor 2, symbol
#                            paths re-pointed), the toolkit demo; lists the pictures
#   ./kv run --server [...]  the same with cadastre and zoning on a private PostgreSQL server
#   ./kv run COMMAND ARGS    kvhost COMMAND on the demo GeoWorkspace, e.g.
#                            ./kv run search --kg 45101 --gst '3?/*' --map out/m.svg
#                            A command that writes (--save, --save-as, --write) works on a
#                            fresh copy in out/work/, so the demo master never changes.
# The demo master out/demo/ is made when missing or when kvdemogen is newer than it;
# rm -r out/demo makes it anew.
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

# A demo folder of an older generator (no legends, no symbol files, older data) is made anew.
if [ -n "$SERVER" ]; then
    # The cluster may be a fresh one: loaded anew each time (a few seconds).
    echo "== generating the demo GeoWorkspace into $DEMO and the server ($SERVER)" >&2
    "$BIN/kvdemogen" --out "$DEMO" --postgres "$SERVER" >&2
elif [ ! -f "$WS" ] || [ ! -d "$DEMO/C/Orvana/Symbols" ] || [ "$BIN/kvdemogen" -nt "$WS" ]; then
    echo "== generating the demo GeoWorkspace into $DEMO" >&2
    rm -rf "$DEMO"
    "$BIN/kvdemogen" --out "$DEMO" >&2
fi
# The symbol paths of the demo's styles ("C:\Orvana\Symbols\...", "D:\Symbole\...") lie here.
DRIVES=(--drive "C=$DEMO/C" --drive "D=$DEMO/D")

if [ $# -gt 0 ]; then
    cmd=$1
    shift
    for module in libKVViewerTools.so libKVLegendManager.so; do
        if [ -e "$BIN/$module" ]; then
            "$BIN/kvhost" --registry "$REGISTRY" register "$BIN/$module" -q
        fi
    done
    case "$cmd" in
        -h | --help | help | register | unregister) exec "$BIN/kvhost" --registry "$REGISTRY" "$cmd" "$@" ;;
        *)
            for a in "$@"; do
                case "$a" in
                    --save | --save-as | --write)
                        # The master stays as generated: the command changes a copy.
                        WORK=$OUT/work
                        rm -rf "$WORK"
                        mkdir -p "$WORK"
                        cp "$WS" "$DEMO"/*.gpkg "$WORK"/
                        echo "kv run: working on a copy, $WORK/demo.gws (the demo master stays as it is)" >&2
                        WS=$WORK/demo.gws
                        break
                        ;;
                esac
            done
            exec env LC_ALL=de_AT.UTF-8 "$BIN/kvhost" --registry "$REGISTRY" "${DRIVES[@]}" "$cmd" "$WS" "$@"
            ;;
    esac
fi

echo "== kvhost info"
"$BIN/kvhost" --registry "$REGISTRY" "${DRIVES[@]}" info "$WS"
echo
echo "== kvhost render"
"$BIN/kvhost" --registry "$REGISTRY" "${DRIVES[@]}" render "$WS" "$OUT/demo-map.svg"
echo
# With the Qt backend built, the session's windows are real ones (offscreen, so no display is
# needed) and each snapshot gets a PNG picture of the real window beside its SVG drawing.
if [ -e "$BIN/libkvuiqt.so" ]; then
    KV_UI=qt QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$ROOT/tools/demo-session.sh" "$BIN" "$OUT"
else
    "$ROOT/tools/demo-session.sh" "$BIN" "$OUT"
fi
# The stand-in host's real windows (offscreen), walked with mouse and keyboard events: the
# viewer tools from the Add-ins menu and a parcel search over the zoomed map, then the legend
# manager copying an entry at scale factor 2; PNG pictures of the screen go to out/pictures.
if [ -e "$BIN/libkvuiqt.so" ] && [ -e "$BIN/libKVLegendManager.so" ]; then
    echo
    echo "== kvhost gui: the real windows, walked with mouse and keyboard (offscreen)"
    for module in libKVViewerTools.so libKVLegendManager.so; do
        "$BIN/kvhost" --registry "$REGISTRY" register "$BIN/$module" -q
    done
    QT_QPA_PLATFORM=offscreen LC_ALL=de_AT.UTF-8 "$BIN/kvhost" --registry "$REGISTRY" \
        "${DRIVES[@]}" gui "$WS" --pictures "$OUT/pictures" 2> >(grep -v '^This plugin does not support\|^QStandardPaths' >&2)
fi
echo
echo "== kvdemo (the window toolkit on its own)"
"$BIN/kvdemo" --out "$OUT"
echo
echo "Pictures:"
find "$OUT" \( -name '*.svg' -o -name '*.png' -o -name '*.pdf' \) -newer "$WS" -o -name 'demo-map.svg' | sort | sed 's/^/  /'
