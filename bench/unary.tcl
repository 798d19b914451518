# Element-wise functions of one array and bcexecute over 10^6 doubles, per
# element, against a plain copy of the same array (real of a double array).
source [file join [file dirname [info script]] common.tcl]

set n 1000000
set a [numarray create [lmap i [lrepeat $n 0] {expr {rand() * 2.0 - 1.0}}]]
set z [numarray complex $a]
# Roots of negative numbers take the maths library's slow path; time sqrt on |a|.
set pos [numarray abs $a]
set base [best {numarray real $a}]
puts [format "copy (real of double)   %6.2f ns/element" [expr {$base / $n * 1e9}]]
foreach {label script} {
    {neg double}      {numarray neg $a}
    {abs double}      {numarray abs $a}
    {sign double}     {numarray sign $a}
    {sqrt double}     {numarray sqrt $pos}
    {sin double}      {numarray sin $a}
    {exp complex}     {numarray exp $z}
    {sqrt complex}    {numarray sqrt $z}
} {
    set t [best $script]
    puts [format "%-22s  %6.2f ns/element (%.1fx copy)" $label [expr {$t / $n * 1e9}] [expr {$t / $base}]]
}

# bcexecute decodes its program afresh for every element.
set b [numarray sqrt $pos]
foreach {label code} {
    {bcexecute x+y}       {1 0 1 2}
    {bcexecute x*x+y*y}   {3 3 1 1 3 4 2 2 1 0 3 4}
} {
    set bc [binary format c* $code]
    set t [best {numarray bcexecute $bc {} $a $b}]
    puts [format "%-22s  %6.2f ns/element (%.1fx copy)" $label [expr {$t / $n * 1e9}] [expr {$t / $base}]]
}
