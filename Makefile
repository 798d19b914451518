# Thin wrapper around CMake: prerequisites, build, demo, test, bench, install.
#   make demo       build and run examples/demo.tcl
#   make test       build and run every test, then the suite again under ASan+UBSan;
#                   REPR_TRIALS=500 make test searches the representation check deeper
#   make test-clang build everything with clang and run the tests there
#   make bench      build and run the benchmarks
#   make doc        render the manual (doc/*.man) into build/doc/man and build/doc/html
#   make install    install into $(DESTDIR)$(PREFIX)/lib/tcltk/morlix0.1, the header
#                   into include/ and the manual pages into share/man
PREFIX ?= /usr/local
BUILD ?= build
ASAN_BUILD ?= build-asan
CLANG_BUILD ?= build-clang
JOBS ?= $(shell nproc 2>/dev/null || echo 4)
TCLSH ?= tclsh
CMAKE_FLAGS ?=
# Every test build has the C-level tests and fails on a warning in our own sources.
TEST_FLAGS = -DMORLIX_TESTS=ON -DMORLIX_WERROR=ON

.PHONY: all build demo doc test test-main asan test-clang bench install prereqs test-prereqs clean

all: build

prereqs:
	@sh tools/prereqs.sh build

test-prereqs:
	@sh tools/prereqs.sh test

# A plain build needs no GoogleTest; the test targets turn the tests on.
$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=$(PREFIX) \
	    -DMORLIX_TESTS=OFF $(CMAKE_FLAGS)

build: prereqs $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

demo: build
	cd $(CURDIR) && $(TCLSH) examples/demo.tcl

doc: prereqs $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) --target doc

# Configured each time, so that the test settings hold whatever built the tree before.
# The main test build also renders the manual (a doctools error fails it) and
# compiles the benchmarks, which only `make bench` runs.
test-main: test-prereqs
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=$(PREFIX) \
	    $(TEST_FLAGS) -DMORLIX_DOC=ON -DMORLIX_BENCH=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The manual was rendered by the main build; here it is the sanitizers' turn.
asan: test-prereqs
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORLIX_SANITIZE=ON \
	    $(TEST_FLAGS) -DMORLIX_DOC=OFF $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

test-clang:
	@sh tools/prereqs.sh clang
	cmake -S . -B $(CLANG_BUILD) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	    -DCMAKE_BUILD_TYPE=Release $(TEST_FLAGS) -DMORLIX_BENCH=ON -DMORLIX_DOC=OFF $(CMAKE_FLAGS)
	cmake --build $(CLANG_BUILD) -j $(JOBS)
	ctest --test-dir $(CLANG_BUILD) --output-on-failure -j $(JOBS)

test: test-main asan

bench: prereqs $(BUILD)/CMakeCache.txt
	cmake -S . -B $(BUILD) -DMORLIX_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS)
	sh bench/run.sh $(BUILD)

install: build
	DESTDIR=$(DESTDIR) cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(CLANG_BUILD)
