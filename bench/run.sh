#!/bin/sh
# Runs every benchmark against the build tree given as $1 (default: build).
build=${1:-build}
status=0
for prog in "$build"/bench_*; do
    [ -x "$prog" ] || continue
    echo "== $(basename "$prog")"
    "$prog" || status=1
done
for script in bench/*.tcl; do
    [ "$(basename "$script")" = common.tcl ] && continue
    [ -f "$script" ] || continue
    echo "== $script"
    MORLIX_LIBDIR=$build tclsh "$script" || status=1
done
exit $status
