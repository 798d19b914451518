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
show {numarray .* 1+2i 3-1i}
show {numarray abs 3+4i}

puts "== functions and reductions"
show {numarray sqrt {1 4 9}}
show {numarray sum {{1 2 3} {4 5 6}}}
show {numarray sum {{1 2 3} {4 5 6}} 1}
show {numarray mean {1 2 3 4}}
show {numarray axismax {{1 7} {5 3}} 1}

puts "== updating arrays held in variables"
set v {1 2 3 4}
show {numarray += v 10}
show {numarray = v {{1 2 1}} 0}
show {numarray .*= v 2.5}

puts "== linear algebra"
show {numarray * {{1 2} {3 4}} {{5 6} {7 8}}}
show {numarray * {{1 2} {3 4}} {1 1}}
show {numarray \\ {{2 0} {0 4}} {2 8}}
show {numarray svd1 {{3 0} {0 4}}}
show {numarray linreg {0.0 1 2 3} {1.0 3 5 7}}

puts "== Fourier transform"
show {numarray fft {1 0 0 0}}
show {numarray fft {0 1 0}}
show {numarray ifft [numarray fft {1 2 3 4}]}

puts "== the vector-language parser"
morlix::VMParser p
show {p parset {y = x'}}
p destroy
