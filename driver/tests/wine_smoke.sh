#!/usr/bin/env bash
# Loads the real qxwkmdrv.sys in Wine's kernel host, in a prefix of its own
# (so no other test ever sees a control device), and has the smoke clients
# run the golden request vectors against it: smoke32.exe through WOW64 where
# 32-bit programs run, smoke64.exe everywhere.
#   wine_smoke.sh <qxwkmdrv.sys> <prefix dir> <client.exe>...
set -uo pipefail
sys=$1 prefix=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
qxdriver=$here/../../tools/qxdriver
export QX_WINEPREFIX=$prefix
source "$here/../../tools/wine-env"

# This prefix's wineserver and services only; nothing else is touched.
cleanup() { "$qxdriver" unload --quiet; wineserver -k 2>/dev/null; wineserver -w 2>/dev/null; }
trap cleanup EXIT
"$qxdriver" load --image "$sys" || exit 1

ran=0 status=0
for client in "$@"; do
    name=$(basename "$client")
    case $name in
        *32.exe) bits=32-bit
                 if ! qx_runs_win32; then echo "smoke: $name not run: $QX_ARCH_NOTE"; continue; fi ;;
        *) bits=64-bit ;;
    esac
    timeout -k 5 120 wine "$client" </dev/null 2>/dev/null | tr -d '\r' | sed "s/^/$name: /"
    rc=${PIPESTATUS[0]}
    ran=$((ran + 1))
    if [ "$rc" -eq 0 ]; then
        echo "smoke: the real driver answers a $bits program"
    else
        echo "smoke: $name failed (exit $rc)"
        status=1
    fi
done
[ "$ran" -gt 0 ] || { echo "smoke: no client ran"; exit 1; }
exit "$status"
