#!/bin/sh
# Checks the build prerequisites and installs what is missing with apt-get when
# run as root on a Debian-like system; otherwise prints the line to run.
# Usage: prereqs.sh build|test|clang
set -e
what=${1:-build}
missing=""
need() { # need PACKAGE TEST...
    pkg=$1; shift
    if ! "$@" >/dev/null 2>&1; then missing="$missing $pkg"; fi
}
have_file() { for f in "$@"; do [ -e "$f" ] && return 0; done; return 1; }
libdir_has() { # any multiarch or plain lib folder holding the file pattern
    for d in /usr/lib /usr/lib64 /usr/lib/*-linux-gnu /usr/local/lib; do
        for f in $d/$1; do [ -e "$f" ] && return 0; done
    done
    return 1
}

need cmake command -v cmake
need g++ command -v g++
need make command -v make
need tcl command -v tclsh
need tcl-dev have_file /usr/include/tcl/tcl.h /usr/include/tcl8.6/tcl.h /usr/include/tcl.h
need tcl-dev libdir_has 'libtclstub*.a'
need liblapack-dev libdir_has 'liblapack.so'
# CMake requires dtplite unless configured with -DMORLIX_DOC=OFF, which the Makefile
# does only for the extra test builds: so every build made here needs it.
need tcllib command -v dtplite
case $what in
build) ;;
test|clang)
    # Every test build has the C-level tests (CMake refuses to configure without them).
    need libgtest-dev libdir_has 'libgtest.a'
    if [ "$what" = clang ]; then need clang command -v clang++; fi
    ;;
*) echo "usage: prereqs.sh build|test|clang" >&2; exit 2 ;;
esac

[ -z "$missing" ] && exit 0
pkgs=$(echo $missing | tr ' ' '\n' | sort -u | tr '\n' ' ')
if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
    echo "Installing missing build prerequisites: $pkgs"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $pkgs
else
    echo "Missing build prerequisites. Run:" >&2
    echo "  sudo apt-get update && sudo apt-get install -y $pkgs" >&2
    exit 1
fi
