# Linear algebra throughput: the matrix product over the element types and
# over a transposed operand, least squares by QR, both singular value
# decompositions and the straight-line fit.
source [file join [file dirname [info script]] common.tcl]
proc report {label seconds flops} {
    puts [format "%-34s %9.3f ms  %6.2f GFLOP/s" $label [expr {$seconds * 1e3}] \
              [expr {$flops / $seconds / 1e9}]]
}

expr {srand(1)}
set n 400
set a [matrix $n $n {expr {rand() - 0.5}}]
set b [matrix $n $n {expr {rand() - 0.5}}]
set ia [matrix $n $n {expr {int(rand() * 100) - 50}}]
set ca [matrix 200 200 {format %.6f%+.6fi [expr {rand() - 0.5}] [expr {rand() - 0.5}]}]
set v [lindex [matrix 1 $n {expr {rand()}}] 0]
set nn [expr {double($n) * $n * $n}]

report "* double ${n}x$n" [best {numarray * $a $b}] [expr {2 * $nn}]
report "* int ${n}x$n" [best {numarray * $ia $ia}] [expr {2 * $nn}]
report "* double x int ${n}x$n" [best {numarray * $a $ia}] [expr {2 * $nn}]
report "* complex 200x200" [best {numarray * $ca $ca}] [expr {8.0 * 200 * 200 * 200}]
report "* double ${n}x$n times vector" [best {numarray * $a $v} 20] [expr {2.0 * $n * $n}]
if {[llength [info commands ::numarray::transpose]]} {
    set t [numarray transpose $b]
    report "* double, transposed right" [best {numarray * $a $t}] [expr {2 * $nn}]
}

set tall [matrix 800 200 {expr {rand() - 0.5}}]
set rhs [lindex [matrix 1 800 {expr {rand()}}] 0]
# Householder QR of m x n: 2 n^2 (m - n/3) flops.
report "\\ 800x200" [best {numarray \\ $tall $rhs} 3] [expr {2.0 * 200 * 200 * (800 - 200 / 3.0)}]
report "qreco 800x200" [best {numarray qreco $tall} 3] [expr {2.0 * 200 * 200 * (800 - 200 / 3.0)}]

set sq [matrix 200 200 {expr {rand() - 0.5}}]
# Nominal count only, to compare the two: 4 n^3 for the values alone.
report "svd (LAPACK) 200x200" [best {numarray svd $sq} 3] [expr {4.0 * 200 * 200 * 200}]
report "svd1 200x200" [best {numarray svd1 $sq} 3] [expr {4.0 * 200 * 200 * 200}]

set x [numarray constfill 1.0 1000000]
set y [numarray constfill 2.0 1000000]
report "linreg 10^6 points" [best {numarray linreg $x $y}] [expr {7.0e6}]
