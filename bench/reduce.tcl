# Reductions of a 1000 x 1000 matrix along each axis, per element, and the
# ratio of axis 1 (contiguous lines, folded several at a time) to axis 0
# (lines strided by a whole row, folded in blocks of positions) in the same
# run.  Target: at most 1.5.
source [file join [file dirname [info script]] common.tcl]
set ::benchRuns 15

set rows 1000
set cols 1000
set n [expr {$rows * $cols}]
set doubles [matrix $rows $cols {expr {rand() * 1e3}}]
set ints [matrix $rows $cols {expr {int(rand() * 1.01)}}]

set worst 0
foreach {cmd m} [list sum $doubles mean $doubles std $doubles std1 $doubles \
                     axismin $doubles axismax $doubles all $ints any $ints] {
    set t0 [best {numarray $cmd $m 0}]
    set t1 [best {numarray $cmd $m 1}]
    set ratio [expr {$t1 / $t0}]
    set worst [expr {max($worst, $ratio)}]
    puts [format "%-8s axis 0 %5.2f ns/element, axis 1 %5.2f ns/element, ratio %4.2f" $cmd \
              [expr {$t0 / $n * 1e9}] [expr {$t1 / $n * 1e9}] $ratio]
}
puts [format "worst ratio axis 1 / axis 0: %4.2f (target 1.5)" $worst]
