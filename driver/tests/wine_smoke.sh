#!/usr/bin/env bash
# Loads the real qxwkmdrv.sys in Wine's kernel host, in a prefix of its own
# (so no other test ever sees a control device), and has a program run the
# golden request vectors against it.   wine_smoke.sh <qxwkmdrv.sys> <probe.exe> <prefix dir>
set -uo pipefail
sys=$1 probe=$2 prefix=$3
here=$(cd "$(dirname "$0")" && pwd)
qxdriver=$here/../../tools/qxdriver
# The probe is a 32-bit program: on a machine that cannot run one, there is
# nothing to check (tools/wine-env tells which trees run here).
export QX_WINEPREFIX=$prefix
source "$here/../../tools/wine-env"
if ! qx_runs_win32; then
    echo "smoke: skipped: $QX_ARCH_NOTE"
    exit 77
fi

# This prefix's wineserver and services only; nothing else is touched.
cleanup() { "$qxdriver" unload --quiet; wineserver -k 2>/dev/null; wineserver -w 2>/dev/null; }
trap cleanup EXIT
"$qxdriver" load --image "$sys" || exit 1

timeout -k 5 120 wine "$probe" </dev/null 2>/dev/null | tr -d '\r'
status=${PIPESTATUS[0]}
[ "$status" -eq 0 ] && echo "smoke: the real driver answers a 32-bit program"
exit "$status"
