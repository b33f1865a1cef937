#!/usr/bin/env bash
# Loads the real qxwkmdrv.sys in Wine's kernel host, in a prefix of its own
# (so no other test ever sees a control device), and has a 32-bit program
# run the golden request vectors against it.   wine_smoke.sh <qxwkmdrv.sys> <smoke32.exe> <prefix dir>
set -uo pipefail
sys=$1 probe=$2 prefix=$3
# The probe is a 32-bit program: on a machine that cannot run one, there is
# nothing to check (tools/wine-env tells which trees run here).
source "$(dirname "$0")/../../tools/wine-env"
if ! qx_runs_win32; then
    echo "smoke: skipped: $QX_ARCH_NOTE"
    exit 77
fi
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine64=$(command -v wine64 || echo /usr/lib/wine/wine64)
[ -x "$wine64" ] || { echo "smoke: no wine64"; exit 1; }

# This prefix's wineserver and services only; nothing else is touched.
cleanup() { wineserver -k 2>/dev/null; wineserver -w 2>/dev/null; }
trap cleanup EXIT
if [ ! -f "$prefix/system.reg" ]; then
    mkdir -p "$prefix"
    wineboot -i </dev/null >/dev/null 2>&1
    wineserver -w
fi
wineserver -p
# Services start detached from this script's output (CTest waits for it).
wine cmd /c exit </dev/null >/dev/null 2>&1

cp "$sys" "$prefix/drive_c/windows/system32/drivers/qxwkmdrv.sys" || exit 1
key='HKLM\System\CurrentControlSet\Services\qxwkmdrv'
"$wine64" sc create qxwkmdrv type= kernel start= demand \
    binPath= 'C:\windows\system32\drivers\qxwkmdrv.sys' </dev/null >/dev/null 2>&1
# A 64-bit driver: no WOW64 marker.
"$wine64" reg delete "$key" /v WOW64 /f </dev/null >/dev/null 2>&1
"$wine64" sc start qxwkmdrv </dev/null >/dev/null 2>&1
if ! "$wine64" sc query qxwkmdrv </dev/null 2>/dev/null | grep -q RUNNING; then
    echo "smoke: the driver did not start"
    exit 1
fi

wine "$probe" </dev/null 2>/dev/null | tr -d '\r'
status=${PIPESTATUS[0]}
"$wine64" sc stop qxwkmdrv </dev/null >/dev/null 2>&1
[ "$status" -eq 0 ] && echo "smoke: the real driver answers a 32-bit program"
exit "$status"
