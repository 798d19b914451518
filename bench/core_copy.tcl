# Copies of a 1000 x 1000 double matrix through NumArrayCopy (via the test
# extension) from a canonical and from a transposed view, against fastcopy
# (one block copy of the storage); then get and set of single elements,
# whose cost must not grow with the array (no hidden copy in set).
source [file join [file dirname [info script]] common.tcl]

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
    set loop [best {for {set k 0} {$k < $calls} {incr k} {numarray set a $i $k}} 1]
    puts [format "elements %7d: set %.0f ns, get %.0f ns, loop of %d sets %.1f ms" \
              $len [expr {$tset * 1e9}] [expr {$tget * 1e9}] $calls [expr {$loop * 1e3}]]
}
