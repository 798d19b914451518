# A first tour of morlix: run from the project root after `make` (or `make demo`).
lappend auto_path build
package require morlix

proc show {script} {
    set r [uplevel 1 $script]
    puts [format "%-44s -> %s" $script $r]
}

puts "== arrays from nested lists"
show {numarray create {{1 2 3} {4 5 6}}}
show {numarray shape {{1 2 3} {4 5 6}}}
show {numarray info {1.5 2.5}}
show {numarray dimensions {{{1} {2}}}}

puts "== construction and element access"
show {numarray eye 2 3}
show {numarray constfill 0.5 2 2}
set m {{1 2 3} {4 5 6}}
show {numarray get $m 1 -1}
show {numarray set m 0 0 10}

puts "== views"
show {numarray transpose {{1 2 3} {4 5 6}}}
show {numarray slice {10 11 12 13 14} {{0 -1 -1}}}
show {numarray reshape {1 2 3 4 5 6} 3 2}

puts "== element-wise arithmetic with scalar broadcasting"
show {numarray + {1 2 3} 2.5}
show {numarray .* {{1 2} {3 4}} {{10 20} {30 40}}}
show {numarray ./ {7 -7} 2}
show {numarray > {1 5 3} 2}
show {numarray binarymax {1 5 3} {4 2 6}}

puts "== complex numbers"
show {numarray + {1+2i 3-1i} 1}
show {numarray .* 1i 1i}
show {numarray .^ -1 0.5}

puts "== Fourier transform"
show {numarray fft {1 0 0 0}}
show {numarray fft {0 1 0}}
show {numarray ifft [numarray fft {1 2 3 4}]}

puts "== the vector-language parser"
morlix::VMParser p
show {p parset {x = 1 + 2*y}}
p destroy
