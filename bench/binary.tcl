# Element-wise binary operators over 10^6 elements, per element: two
# canonical operands, a scalar operand, a transposed view (when transpose is
# there), ints and a mixed pair, against a plain copy of one operand.
source [file join [file dirname [info script]] common.tcl]
set ::benchRuns 7

set side 1000
set n [expr {$side * $side}]
set a [matrix $side $side {expr {rand() * 2.0 - 1.0}}]
set b [matrix $side $side {expr {rand() + 0.5}}]
set ia [matrix $side $side {expr {int(rand() * 2000000) - 1000000}}]
set ib [matrix $side $side {expr {int(rand() * 1000) + 1}}]

proc report {label seconds {base {}}} {
    global n
    set line [format "%-28s %6.2f ns/element" $label [expr {$seconds / $n * 1e9}]]
    if {$base ne ""} {append line [format " (%.2fx copy)" [expr {$seconds / $base}]]}
    puts $line
}

# The copy: read 8 bytes and write 8 bytes per element into a fresh result.
set base {}
if {[llength [info commands ::numarray::real]]} {
    set base [best {numarray real $a}]
    report "copy (real of double)" $base
}

foreach op {+ .* ./ >} {
    report "double $op double" [best {numarray $op $a $b}] $base
}
foreach op {+ .* ./ >} {
    report "double $op scalar" [best {numarray $op $a 2.5}] $base
}
if {[llength [info commands ::numarray::transpose]]} {
    set t [numarray transpose $b]
    foreach op {+ .* ./ >} {
        report "double $op transposed" [best {numarray $op $a $t}] $base
    }
}
foreach op {+ .* ./ >} {
    report "int $op int" [best {numarray $op $ia $ib}] $base
}
report "int + double" [best {numarray + $ia $b}] $base
set z [numarray + $a 0+1i]
report "complex .* double" [best {numarray .* $z $b}] $base
