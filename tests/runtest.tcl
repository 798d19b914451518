# Runs one tcltest file against the library in the build tree and exits non-zero
# when a test fails, the file errors out, or it ran no test at all.
if {[llength $argv] != 1} {
    puts stderr "usage: tclsh runtest.tcl file.test"
    exit 2
}
set libdir [expr {[info exists env(MORLIX_LIBDIR)] ? $env(MORLIX_LIBDIR)
                  : [file join [file dirname [file dirname [file normalize [info script]]]] build]}]
set auto_path [linsert $auto_path 0 $libdir]
package require tcltest 2
tcltest::configure -testdir [file dirname [file normalize [lindex $argv 0]]]

set ::morlixTotals {0 0 0}
rename ::tcltest::cleanupTests ::tcltest::_morlixCleanupTests
proc ::tcltest::cleanupTests {args} {
    variable numTests
    lassign $::morlixTotals t p f
    set ::morlixTotals [list [incr t $numTests(Total)] [incr p $numTests(Passed)] \
                            [incr f $numTests(Failed)]]
    uplevel 1 [list ::tcltest::_morlixCleanupTests {*}$args]
}

set file [lindex $argv 0]
if {[catch {uplevel #0 [list source $file]} msg opts]} {
    puts stderr "error while running $file: [dict get $opts -errorinfo]"
    exit 1
}
lassign $::morlixTotals total passed failed
puts "$passed passed, $failed failed"
exit [expr {($failed > 0 || $total == 0) ? 1 : 0}]
