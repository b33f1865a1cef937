#!/usr/bin/env bash
# Runs one journey program in a Wine prefix of its own whose kernel host has
# the shipped driver (dist/qxwkmdrv.sys) loaded for the program's length; no
# other test sees that driver. Afterwards the driver is unloaded and the
# prefix's wineserver ended, so no service or process is left.
#   real_driver_run.sh <prefix dir> <test.exe> [arguments]
set -uo pipefail
prefix=$1
shift
root=$(cd "$(dirname "$0")/../.." && pwd)
export QX_WINEPREFIX=$prefix
source "$root/tools/wine-env"
qx_prepare_prefix
cleanup() {
    "$root/tools/qxdriver" unload --quiet
    wineserver -k 2>/dev/null
    wineserver -w 2>/dev/null
}
trap cleanup EXIT
"$root/tools/qxdriver" load || exit 1
timeout -k 10 840 wine "$@" </dev/null
rc=$?
exit "$rc"
