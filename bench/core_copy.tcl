# Copies of a 1000 x 1000 double matrix through NumArrayCopy (via the test
# extension) from a canonical and from a transposed view, against fastcopy
# (one block copy of the storage); then get and set of single elements,
# whose cost must not grow with the array (no hidden copy in set).
set libdir [expr {[info exists env(MORLIX_LIBDIR)] ? $env(MORLIX_LIBDIR) : "build"}]
lappend auto_path $libdir
package require morlix

# Best of several runs, in seconds per execution of the script.
proc best {script {iters 1} {runs 5}} {
    set t Inf
    for {set i 0} {$i < $runs} {incr i} {
        set t [expr {min($t, [lindex [uplevel 1 [list time $script $iters]] 0])}]
    }
    expr {$t / 1e6}
}

set n 1000
set count [expr {$n * $n}]
set ext [file join $libdir libmorlixtestext[info sharedlibextension]]
if {[file exists $ext]} {
    load $ext Morlixtestext
    set m [morlixtestext::matrix double $n $n]
    set t [morlixtestext::transpose $m]
    set target [numarray constfill 0 $n $n]
    set block [best {numarray fastcopy target $m}]
    set canon [best {morlixtestext::copy $m double}]
    set trans [best {morlixtestext::copy $t double}]
    set widen [best {morlixtestext::copy $m complex}]
    puts [format "copy %dx%d double: block copy %.2f ms, canonical %.2f ms, transposed %.2f ms (%.2f ns/element), to complex %.2f ms" \
              $n $n [expr {$block * 1e3}] [expr {$canon * 1e3}] [expr {$trans * 1e3}] \
              [expr {$trans * 1e9 / $count}] [expr {$widen * 1e3}]]
    unset m t target
} else {
    puts "copy: $ext not built, skipped"
}

set calls 200000
foreach len {10 1000000} {
    set a [numarray constfill 0 $len]
    set i [expr {$len / 2}]
    set tset [best {numarray set a $i 1.5} 10000]
    set tget [best {numarray get $a $i} 10000]
    set loop [best {for {set k 0} {$k < $calls} {incr k} {numarray set a $i $k}} 1 3]
    puts [format "elements %7d: set %.0f ns, get %.0f ns, loop of %d sets %.1f ms" \
              $len [expr {$tset * 1e9}] [expr {$tget * 1e9}] $calls [expr {$loop * 1e3}]]
}
