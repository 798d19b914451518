# Shared by the benchmark scripts: loads the library from the build tree and
# times scripts.
set libdir [expr {[info exists env(MORLIX_LIBDIR)] ? $env(MORLIX_LIBDIR) : "build"}]
lappend auto_path $libdir
package require morlix

# Best of several runs (::benchRuns, default 5), in seconds per execution of
# the script; each run executes it iters times.
proc best {script {iters 1}} {
    set runs [expr {[info exists ::benchRuns] ? $::benchRuns : 5}]
    set t Inf
    for {set i 0} {$i < $runs} {incr i} {
        set t [expr {min($t, [lindex [uplevel 1 [list time $script $iters]] 0])}]
    }
    expr {$t / 1e6}
}

# An m x n array of values of gen (a script run in the caller), made by a
# computation so that only the variable that takes it holds its storage.
proc matrix {m n gen} {
    set rows {}
    for {set i 0} {$i < $m} {incr i} {
        set row {}
        for {set j 0} {$j < $n} {incr j} {lappend row [uplevel 1 $gen]}
        lappend rows $row
    }
    numarray + $rows 0
}
