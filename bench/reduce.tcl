# Reductions of a 1000 x 1000 double matrix along each axis, per element.
# Along axis 0 the lines are strided by a whole row; along axis 1 they are
# contiguous.
source [file join [file dirname [info script]] common.tcl]
set ::benchRuns 15

set rows 1000
set cols 1000
set m [numarray create [lmap r [lrepeat $rows 0] {
    lmap c [lrepeat $cols 0] {expr {rand() * 1e3}}
}]]
set n [expr {$rows * $cols}]
foreach cmd {sum mean std axismax} {
    set t0 [best {numarray $cmd $m 0}]
    set t1 [best {numarray $cmd $m 1}]
    puts [format "%-8s axis 0 %5.2f ns/element, axis 1 %5.2f ns/element" $cmd \
              [expr {$t0 / $n * 1e9}] [expr {$t1 / $n * 1e9}]]
}
