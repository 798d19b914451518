# Thin wrapper around CMake: prerequisites, build, demo, test, bench, install.
#   make demo     build and run examples/demo.tcl
#   make test     build and run every test, then the Tcl suite under ASan+UBSan
#   make bench    build and run the benchmarks
#   make install  install into $(DESTDIR)$(PREFIX)/lib/tcltk/morlix0.1
PREFIX ?= /usr/local
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc 2>/dev/null || echo 4)
TCLSH ?= tclsh
CMAKE_FLAGS ?=

.PHONY: all build demo test test-main asan bench install prereqs test-prereqs clean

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

test-main: test-prereqs $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)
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
