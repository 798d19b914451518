# Reading flat lists of 10^6 numbers into arrays and printing them back,
# against the unavoidable work: reading each list element once as a number.
source [file join [file dirname [info script]] common.tcl]

set n 1000000
foreach kind {double int} {
    set text [join [lmap i [lrepeat $n 0] {
        expr {$kind eq "double" ? rand() * 1000 : int(rand() * 1e9)}
    }]]
    # Baseline: split the text into a list and read every element as a number.
    set base [best {
        set l [string range $text 0 end]
        foreach x $l {if {$x == 0.5} {}}
    }]
    set parse [best {numarray create [string range $text 0 end]}]
    set a [numarray create $text]
    # A reshaped duplicate shares the elements but has no string form yet.
    set print [best {string length [numarray reshape $a $n]}]
    puts [format "%-6s parse %.3f s (%.2fx of split+convert %.3f s), print %.3f s (%.0f ns/element)" \
              $kind $parse [expr {$parse / $base}] $base $print [expr {$print / $n * 1e9}]]
}
