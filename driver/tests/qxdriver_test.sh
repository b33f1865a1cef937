#!/usr/bin/env bash
# tools/qxdriver against bad input and repeated calls, in a prefix of its own:
#   qxdriver_test.sh <qxwkmdrv.sys> <a 32-bit program> <a 64-bit program> <prefix dir>
# Each bad case must end with exit 1, one line saying why, and no service and
# no copied image left in the prefix.
set -uo pipefail
sys=$1 image32=$2 user64=$3 prefix=$4
here=$(cd "$(dirname "$0")" && pwd)
qxdriver=$here/../../tools/qxdriver
export QX_WINEPREFIX=$prefix
source "$here/../../tools/wine-env"
work=$(mktemp -d)
cleanup() { "$qxdriver" unload --quiet >/dev/null 2>&1; wineserver -k 2>/dev/null; wineserver -w 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
failures=0
check() {  # check NAME CONDITION...: one line per case
    local name=$1; shift
    if "$@"; then echo "ok    $name"; else echo "FAIL  $name"; failures=$((failures + 1)); fi
}
installed=$prefix/drive_c/windows/system32/drivers/qxwkmdrv.sys
nothing_left() {
    [ ! -e "$installed" ] || return 1
    [ ! -f "$prefix/system.reg" ] && return 0
    ! timeout 60 "$QX_WINE64_LOADER" sc query qxwkmdrv </dev/null 2>/dev/null | grep -q qxwkmdrv
}

# Bad images. A damaged image keeps its headers and loses its sections, so
# only the kernel host itself can refuse it.
printf 'this is no driver' >"$work/text.sys"
head -c 40 "$sys" >"$work/short.sys"
head -c 1024 "$sys" >"$work/damaged.sys"
cases=(
    "missing image|$work/none.sys|no driver image"
    "not an image|$work/text.sys|no MZ header"
    "truncated header|$work/short.sys|truncated header"
    "32-bit image|$image32|not a 64-bit image"
    "user-mode image|$user64|not a kernel-mode image"
    "damaged image|$work/damaged.sys|kernel host did not start"
)
for c in "${cases[@]}"; do
    IFS='|' read -r name img want <<<"$c"
    out=$("$qxdriver" load --quiet --image "$img" 2>&1 >/dev/null); rc=$?
    check "$name: exit 1" [ "$rc" -eq 1 ]
    check "$name: one line: $out" [ "$(printf '%s\n' "$out" | wc -l)" -eq 1 ]
    check "$name: says why" grep -q -- "$want" <<<"$out"
    check "$name: nothing left" nothing_left
done

# Prefixes whose kernel host cannot run the driver.
mkdir -p "$work/p32"
printf 'WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win32\n' >"$work/p32/system.reg"
touch "$work/afile"
for c in "32-bit prefix|$work/p32|32-bit prefix" "prefix is a file|$work/afile/p|cannot create the prefix"; do
    IFS='|' read -r name pfx want <<<"$c"
    out=$("$qxdriver" load --quiet --prefix "$pfx" --image "$sys" 2>&1 >/dev/null); rc=$?
    check "$name: exit 1" [ "$rc" -eq 1 ]
    check "$name: one line: $out" [ "$(printf '%s\n' "$out" | wc -l)" -eq 1 ]
    check "$name: says why" grep -q -- "$want" <<<"$out"
    check "$name: untouched" [ ! -e "$pfx/drive_c" ]
done

# Repeated calls: each answer, and the state after it.
steps=(
    "unload|0|not loaded|3"
    "load|0|loaded in|0"
    "load|0|already loaded|0"
    "unload|0|unloaded from|3"
    "unload|0|not loaded|3"
)
for s in "${steps[@]}"; do
    IFS='|' read -r verb want_rc want_out want_status <<<"$s"
    out=$("$qxdriver" "$verb" --image "$sys" 2>&1); rc=$?
    check "$verb: exit $want_rc ($out)" [ "$rc" -eq "$want_rc" ]
    check "$verb: says '$want_out'" grep -q -- "$want_out" <<<"$out"
    "$qxdriver" status --quiet; st=$?
    check "$verb: status $want_status after" [ "$st" -eq "$want_status" ]
done
check "unloaded: nothing left" nothing_left

[ "$failures" -eq 0 ] && echo "qxdriver: every case behaves"
exit $((failures > 0))
