# Assignment operators over 10^6 elements, per element: an unshared variable
# updated in place (scalar value, canonical value, transposed value, strided
# slice target), against the binary operator that makes a fresh result, and
# the copy-on-write cost when another variable shares the value.
source [file join [file dirname [info script]] common.tcl]
set ::benchRuns 7

set side 1000
set n [expr {$side * $side}]

proc report {label seconds count {base {}}} {
    set line [format "%-34s %6.2f ns/element" $label [expr {$seconds / $count * 1e9}]]
    if {$base ne ""} {append line [format " (%.2fx binary)" [expr {$seconds / $base}]]}
    puts $line
}

# Everything runs inside a proc: local variables, and no other holder of the values.
proc main {} {
    global n side
    set a [matrix $side $side {expr {rand() * 2.0 - 1.0}}]
    set b [matrix $side $side {expr {rand() + 0.5}}]
    set ia [matrix $side $side {expr {int(rand() * 2000000) - 1000000}}]
    set ib [matrix $side $side {expr {int(rand() * 1000) + 1}}]
    set c [numarray + $a 1i]
    set cb [numarray + $b 1i]
    set bt [numarray transpose $b]

    set base [best {numarray + $a $b}]
    report "binary + (fresh result)" $base $n
    foreach op {= += .*= ./= .^=} {
        report "double $op double" [best {numarray $op a $b}] $n $base
    }
    foreach op {= += .*= ./=} {
        report "double $op scalar" [best {numarray $op a 1.0}] $n $base
    }
    report "double += int" [best {numarray += a $ib}] $n $base
    report "double += transposed" [best {numarray += a $bt}] $n $base
    report "int += int" [best {numarray += ia $ib}] $n $base
    report "int ./= int" [best {numarray ./= ia $ib}] $n $base
    report "complex .*= complex" [best {numarray .*= c $cb}] $n $base
    report "complex += double" [best {numarray += c $a}] $n $base

    set half [expr {$n / 2}]
    set cols [list [list 0 [expr {$side - 1}] 1] [list 0 [expr {$side - 1}] 2]]
    report "double += scalar, strided slice" [best {numarray += a $cols 1.0}] $half
    report "double = scalar, one column" \
        [best {numarray = a [list [list 0 [expr {$side - 1}] 1] {3 3 1}] 0.0} 21] $side

    # Each run makes the value shared first, so the variable gets a private copy.
    report "double += scalar, shared value" [best {set keep $a; numarray += a 1.0}] $n $base
}
main
