# Thin wrapper around CMake: prerequisites, build, demo, test, bench, install.
#   make demo     build and run examples/demo.tcl
#   make test     build and run every test, then the Tcl suite under ASan+UBSan
#   make bench    build and run the benchmarks
#   make doc      render the manual (doc/*.man) into build/doc/man and build/doc/html
#   make install  install into $(DESTDIR)$(PREFIX)/lib/tcltk/morlix0.1, the header
#                 into include/ and the manual pages into share/man
PREFIX ?= /usr/local
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc 2>/dev/null || echo 4)
TCLSH ?= tclsh
CMAKE_FLAGS ?=

.PHONY: all build demo doc test test-main asan bench install prereqs test-prereqs clean

all: build

prereqs:
	@sh tools/prereqs.sh build

test-prereqs:
	@sh tools/prereqs.sh test

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=$(PREFIX) $(CMAKE_FLAGS)

build: prereqs $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

demo: build
	cd $(CURDIR) && $(TCLSH) examples/demo.tcl

# Configures again so that a dtplite installed after the first configure is found.
doc: prereqs $(BUILD)/CMakeCache.txt
	cmake -S . -B $(BUILD) > /dev/null
	cmake --build $(BUILD) --target doc

test-main: test-prereqs $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)
	@if command -v dtplite > /dev/null 2>&1; then $(MAKE) --no-print-directory doc; fi
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

$(ASAN_BUILD)/CMakeCache.txt:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORLIX_SANITIZE=ON $(CMAKE_FLAGS)

asan: test-prereqs $(ASAN_BUILD)/CMakeCache.txt
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

test: test-main asan

bench: prereqs
	cmake -S . -B $(BUILD) -DMORLIX_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS)
	sh bench/run.sh $(BUILD)

install: build
	DESTDIR=$(DESTDIR) cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
