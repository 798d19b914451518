# Readers of the manual for the tests that keep it true (doc.test, cext.test):
# the doctools sources in doc/, their [call] entries and [example] blocks, and
# a runner of the example transcripts.

set docdir [file join [file dirname [file dirname [file normalize [info script]]]] doc]

# Reads a doctools source the way the formatter does (markup commands in
# brackets, plain text untouched) and returns a dict with the methods named
# by [call [cmd numarray] [method ...]], the terms of [def ...] and the texts
# of the [example] blocks.
proc readManual {file} {
    set f [open $file]
    set text [read $f]
    close $f
    set i [interp create -safe]
    $i eval {
        set ::calls {}
        set ::examples {}
        set ::defs {}
        proc unknown {args} {return [join [lrange $args 1 end] " "]}
        proc comment {args} {return ""}
        proc call {args} {
            if {[lindex $args 0] eq "numarray"} {lappend ::calls [lindex $args 1]}
            return ""
        }
        # A line of blanks is an empty line: the pages write the empty lines
        # of an example as one space, which the HTML formatter keeps.
        proc example {text} {
            regsub -all -line {^[ \t]+$} $text {} text
            lappend ::examples $text
            return ""
        }
        proc def {text} {lappend ::defs $text; return ""}
        foreach c {cmd method arg const term emph package fun type var sectref} {
            proc $c {args} {return [join $args " "]}
        }
        proc opt {args} {return "?[join $args { }]?"}
    }
    $i eval [list subst -novariables -nobackslashes $text]
    set result [dict create calls [$i eval {set ::calls}] examples [$i eval {set ::examples}] \
                    defs [$i eval {set ::defs}]]
    interp delete $i
    return $result
}

# Splits an example transcript into {command expected} pairs: a line that
# begins with "% " starts a command, which goes on while it is incomplete;
# the lines up to the next command are the expected result.
proc transcript {text} {
    set pairs {}
    set cmd ""
    set expected {}
    set incmd 0
    foreach line [split [string trim $text \n] \n] {
        if {[string match "% *" $line]} {
            if {$cmd ne ""} {lappend pairs $cmd [join $expected \n]}
            set cmd [string range $line 2 end]
            set expected {}
            set incmd [expr {![info complete $cmd]}]
        } elseif {$incmd} {
            append cmd \n $line
            set incmd [expr {![info complete $cmd]}]
        } else {
            lappend expected $line
        }
    }
    if {$cmd ne ""} {lappend pairs $cmd [join $expected \n]}
    return $pairs
}

# Runs every transcript of a page in one fresh interpreter with the library
# loaded; returns the commands whose result or error message differs.
# Folders in libDirs go first on the interpreter's auto_path.
proc runExamples {examples {libDirs {}}} {
    set i [interp create]
    $i eval [list set auto_path [concat $libDirs $::auto_path]]
    set bad {}
    foreach ex $examples {
        foreach {cmd want} [transcript $ex] {
            # As in tclsh, an error shows as its message.
            catch {$i eval $cmd} got
            if {$got ne $want} {lappend bad "$cmd\n  got:  $got\n  want: $want"}
        }
    }
    interp delete $i
    return [join $bad \n]
}

