#!/usr/bin/env bash
# The main job. It grows with the system; for now it shows that the platform works.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BIN=$ROOT/build/default/bin
OUT=$ROOT/out
mkdir -p "$OUT"
if [ -x "$BIN/kvdemo" ]; then
    exec "$BIN/kvdemo" --out "$OUT" "$@"
fi
echo "kv run: no main job is built yet"
