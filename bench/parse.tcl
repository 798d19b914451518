# Reading flat lists of 10^6 numbers into arrays and printing them back,
# against the unavoidable work: reading each list element once as a number.
source [file join [file dirname [info script]] common.tcl]

set n 1000000
foreach kind {double int} {
    set text [join [lmap i [lrepeat $n 0] {
        expr {$kind eq "double" ? rand() * 1000 : int(rand() * 1e9)}
    }]]
    set texts($kind) $text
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

# A text of doubles with one NaN in it, against the same text without it
# measured in the same run: the words the printer writes for NaN and the
# infinities are read by the same pass as the numbers.
set words [split $texts(double)]
set nan [join [lreplace $words [expr {$n / 2}] [expr {$n / 2}] NaN]]
set plain [join [lreplace $words [expr {$n / 2}] [expr {$n / 2}] 0.5]]
set tPlain [best {numarray create [string range $plain 0 end]}]
set tNaN [best {numarray create [string range $nan 0 end]}]
puts [format "double text with one NaN: parse %.3f s (%.2fx of the text without it %.3f s)" \
          $tNaN [expr {$tNaN / $tPlain}] $tPlain]
