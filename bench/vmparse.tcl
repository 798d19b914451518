# Parse time and memory of the vector-language parser for generated programs
# of 10^3, 10^4 and 10^5 characters (expressions, loops, literals, calls).
#
# A timed parse includes the reset that frees the previous parse's cache, as
# a reused parser object does.  Memory is read from /proc in child processes:
# one parses and reports its peak resident size over the start; another
# builds an equal tree of fresh Tcl values without the engine, so that the
# engine's share is the difference.
lappend auto_path [expr {[info exists env(MORLIX_LIBDIR)] ? $env(MORLIX_LIBDIR) : "build"}]
package require morlix

proc program {n} {
    set parts {}
    set len 0
    for {set i 0} {$len < $n} {incr i} {
        set s [lindex {
            "x%d = a*b + 3.5*(c%d - d)' \n"
            "for i = 1:%d { s .+= i^2 }\n"
            "y%d = {{1 2+3i} {4 5}}\n"
            "if x > %d && y < 2 || z { w = f(x, y\[1:2, :\]) } else { w = -1e-3 }\n"
            "while k <= %d { k += 1 ; m = m ./ k }   # loop\n"
        } [expr {$i % 5}]]
        set s [format $s $i $i]
        lappend parts $s
        incr len [string length $s]
    }
    string range [join $parts ""] 0 $n-1
}

proc status {field} {
    set f [open /proc/self/status]
    set text [read $f]
    close $f
    regexp "$field:\\s+(\\d+) kB" $text -> kb
    expr {$kb * 1024}
}

# Child: parse once; print the peak growth and write the tree in pre-order
# (name start end number-of-children) for the tree-only child.
proc childParse {n flatFile} {
    set text [program $n]
    set p [morlix::VMParser]
    set before [status VmRSS]
    set tree [$p parset $text]
    set peak [expr {[status VmHWM] - $before}]
    set out {}
    set todo [list $tree]
    while {[llength $todo]} {
        set node [lindex $todo end]
        set todo [lrange $todo 0 end-1]
        lappend out [lindex $node 0] [lindex $node 1] [lindex $node 2] [expr {[llength $node] - 3}]
        lappend todo {*}[lreverse [lrange $node 3 end]]
    }
    set f [open $flatFile w]
    puts -nonewline $f $out
    close $f
    puts $peak
}

# Child: the memory of the same tree built from fresh values.
proc childTree {flatFile} {
    set f [open $flatFile]
    set flat [read $f]
    close $f
    llength $flat
    set before [status VmRSS]
    set depth 0
    foreach {name s e nkids} $flat {
        incr depth
        set node($depth) [list [string range $name 0 end] [expr {$s + 0}] [expr {$e + 0}]]
        set left($depth) $nkids
        while {$depth > 0 && $left($depth) == 0} {
            set done $node($depth)
            unset node($depth)
            incr depth -1
            if {$depth == 0} break
            lappend node($depth) $done
            incr left($depth) -1
        }
    }
    puts [expr {[status VmRSS] - $before}]
}

if {[lindex $argv 0] eq "-parse"} {
    childParse [lindex $argv 1] [lindex $argv 2]
    exit
} elseif {[lindex $argv 0] eq "-tree"} {
    childTree [lindex $argv 1]
    exit
}

set flatFile [file join [pwd] vmparse-bench-[pid].txt]
set self [file normalize [info script]]
set tclsh [info nameofexecutable]
set p [morlix::VMParser]
puts [format "%9s %10s %10s %12s %12s %12s" chars "ms" "us/char" "peak B/char" "tree B/char" "engine B/ch"]
foreach n {1000 10000 100000} {
    set text [program $n]
    set runs [expr {$n >= 100000 ? 3 : 10}]
    set best Inf
    for {set i 0} {$i < $runs} {incr i} {
        set best [expr {min($best, [lindex [time {$p parset $text}] 0])}]
    }
    # The generated text parses to its end but for a statement cut short there.
    set end [lindex [$p parset $text] 2]
    if {$end < 0.95 * $n} { error "generated program parsed only to $end of $n" }
    set peak [exec $tclsh $self -parse $n $flatFile]
    set tree [exec $tclsh $self -tree $flatFile]
    puts [format "%9d %10.2f %10.3f %12.0f %12.0f %12.0f" $n [expr {$best / 1e3}] [expr {$best / double($n)}] \
              [expr {$peak / double($n)}] [expr {$tree / double($n)}] [expr {($peak - $tree) / double($n)}]]
}
file delete $flatFile
$p destroy
