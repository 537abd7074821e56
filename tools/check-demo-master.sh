#!/usr/bin/env bash
# Checks that a command of `./kv run` that saves leaves the demo master as it is: the saved
# GeoWorkspace is the copy in out/work/, and the next run starts from the master again.
# Needs a built tree (./kv build); run by .ci/run after the suite.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
WS=$ROOT/out/demo/demo.gws
run() { "$ROOT/tools/run-demo.sh" "$@"; }

run info -q >/dev/null # makes the master when it is missing
before=$(sha256sum "$WS" "$ROOT"/out/demo/*.gpkg)
run sql DKM "DELETE FROM AZ" --write -q >/dev/null
run legend-copy --from Kataster --entries Vermessungspunkte --connection Adressen \
    --feature GWR_ADRESSEN --scale 2 --save -q >/dev/null
after=$(sha256sum "$WS" "$ROOT"/out/demo/*.gpkg)
if [ "$before" != "$after" ]; then
    echo "check-demo-master: the demo master changed" >&2
    diff <(echo "$before") <(echo "$after") >&2 || true
    exit 1
fi
# The copy holds what was saved.
! cmp -s "$ROOT/out/work/demo.gws" "$WS" || {
    echo "check-demo-master: the working copy out/work/demo.gws was not saved" >&2
    exit 1
}
echo "check-demo-master: the demo master stayed as it was; the saves went to out/work/"
