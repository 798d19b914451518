#!/usr/bin/env python3
"""Writes complex_reference.h: the complex functions at a grid of arguments,
computed with mpmath at twice a precision whose result
it repeats (60 digits at least), each part correctly
rounded to a double.  Run by hand when the argument set changes:

    python3 tests/capi/complex_reference_gen.py > tests/capi/complex_reference.h

The tests read only the header.  On an axis the functions with a branch cut
there have two one-sided values; both are written, and the test takes the
side the library's formulas take.
"""

import math
import random
import struct
import sys

from mpmath import mp, mpc, mpf

FUNCTIONS = ["exp", "log", "sqrt", "sin", "cos", "tan", "sinh", "cosh", "tanh",
             "asin", "acos", "atan", "asinh", "acosh", "atanh"]


def mpfunc(name):
    return getattr(mp, name)


def round_double(x):
    """x (an mpf) correctly rounded to a double, subnormals included."""
    if x == 0:
        return 0.0
    if mp.isinf(x):
        return math.copysign(math.inf, x)
    sign, man, exp, bc = x._mpf_
    E = exp + bc - 1
    if E < -1076:
        return -0.0 if sign else 0.0
    if E > 1024:
        return -math.inf if sign else math.inf
    q = max(E - 52, -1074)
    if exp < q:
        shift = q - exp
        r, rem = man >> shift, man & ((1 << shift) - 1)
        half = 1 << (shift - 1)
        if rem > half or (rem == half and (r & 1)):
            r += 1
    else:
        r, q = man << (exp - q), q
    if r.bit_length() + q > 1024:
        v = math.inf
    else:
        v = math.ldexp(r, q)
    return -v if sign else v


def value(name, z, dps):
    mp.dps = dps
    w = mpfunc(name)(mpc(z.real, z.imag))
    w = mpc(w)
    return (round_double(w.real), round_double(w.imag)), w


def close(a, b, scale):
    return abs(a - b) <= mpf(10) ** -30 * scale


def exact_value(name, z):
    """The value at a precision where doubling it no longer changes the rounded parts."""
    # mpmath's inverse functions lose digits in a tiny part: start with the digits the
    # parts' magnitudes span.
    span = max([abs(math.log10(abs(p))) for p in (z.real, z.imag) if p != 0] + [0])
    d = 60 + 2 * int(span)
    while d <= 8000:
        lo, _ = value(name, z, d)
        hi, w = value(name, z, 2 * d)
        if lo == hi:
            return hi, w, 2 * d
        d *= 4
    raise SystemExit("no precision enough for %s%r" % (name, z))


def candidates(name, z):
    """The one or two correctly rounded values of the function at z."""
    v, w, dps = exact_value(name, z)
    if z.real != 0 and z.imag != 0:
        return [v]
    # On an axis: the limits from both sides of it, parts that are zero at z kept zero.
    mp.dps = dps
    out = []
    mag = max(abs(z.real), abs(z.imag))
    eps = mpf(10) ** (-dps // 2) * min(mpf(mag), 1)
    for s in (1, -1):
        if z.imag == 0 and z.real != 0:
            p = mpc(z.real, s * eps)
        elif z.real == 0 and z.imag != 0:
            p = mpc(s * eps, z.imag)
        else:
            return [v]
        pw = mpfunc(name)(p)
        parts = []
        for vp, pp in ((w.real, pw.real), (w.imag, pw.imag)):
            scale = max(abs(w.real), abs(w.imag), mpf(1))
            if vp == 0 or abs(vp) < mpf(10) ** -(dps // 4) * scale:
                parts.append(vp)
            elif close(pp, vp, abs(vp)):
                parts.append(vp)
            elif close(pp, -vp, abs(vp)):
                parts.append(-vp)
            else:
                raise SystemExit("no limit for %s%r" % (name, z))
        c = (round_double(parts[0]), round_double(parts[1]))
        if c not in out:
            out.append(c)
    return out


def grid_arguments():
    mags = [0.0, 1e-300, 1e-200, 1e-100, 1e-10, 1e-5, 1e-3, 0.1, 0.5, 1.0, 2.0, 10.0, 100.0, 1e5,
            1e10, 1e100, 1e200, 1e300]
    vals = []
    for m in mags:
        vals += [m, -m]
    args = [complex(a, b) for a in vals for b in vals]
    hp = 1.5707963267948966
    near1 = [1 - 2 ** -53, 1 + 2 ** -52, 1 + 1e-8, 1 - 1e-8]
    special = []
    # Around the branch points and poles +-1, +-i, and the cuts beyond them.
    for a in near1 + [1.0]:
        for b in [0.0, 1e-300, 1e-100, 1e-20, 1e-10, 1e-5]:
            for sa in (1, -1):
                for sb in (1, -1):
                    special.append(complex(sa * a, sb * b))
                    special.append(complex(sb * b, sa * a))
    for a in [1.5, 3.0, 1e8, 1e160]:
        for b in [1e-300, 1e-150, 1e-20, 1e-8]:
            for sa in (1, -1):
                for sb in (1, -1):
                    special.append(complex(sa * a, sb * b))
                    special.append(complex(sb * b, sa * a))
    # |z| close to 1.
    for t in [0.6, 0.28, 0.96, 0.8, 0.1, 1e-3]:
        c = math.sqrt(1 - t * t)
        for d in [0.0, 1e-10, -1e-10, 2 ** -52, -2 ** -52]:
            special.append(complex(t, c + d))
            special.append(complex(-c, t + d))
    special.append(complex(0.6, 0.8000000001))
    # Near the poles of tan and tanh, and large arguments of them.
    for k in (1, 3, 5, 101):
        p = k * hp
        for d in [0.0, 1e-300, 1e-10, 1.0, 20.0]:
            special.append(complex(p, d))
            special.append(complex(d, p))
            special.append(complex(-d, p))
    for big in (360.0, 400.0, 710.0, 1000.0):
        for d in (1e-300, 1.0, 2.0, 1e10):
            special += [complex(big, d), complex(d, big), complex(-big, d), complex(d, -big)]
    # Subnormal parts.
    for a in (5e-324, 1e-310, 2.2250738585072014e-308):
        for b in (0.0, 5e-324, 1e-310, 1.0):
            special += [complex(a, b), complex(b, a), complex(-a, b), complex(b, -a)]
    # The cases of the issue list.
    special += [complex(1, 1e-10), complex(4, 1e-7), complex(1e10, 1), complex(-4, 1e-7),
                complex(1e-5, 1e5), complex(1, 1e4), complex(1e-10, 1e-10), complex(1e-200, 1),
                complex(0.5, 1e6), complex(1e5, 1e-5), complex(1e10, 1e10), complex(360, 1),
                complex(1, 360), complex(1e-5, 1e5)]
    seen, out = set(), []
    for z in args + special:
        key = (struct.pack("<d", z.real), struct.pack("<d", z.imag))
        if key not in seen:
            seen.add(key)
            out.append(z)
    return out


def ordinary_arguments():
    # Parts of magnitude 1e-4 .. 300 with random signs, and parts uniform in [-1, 1].
    rng = random.Random(20270102)
    out = []
    for _ in range(600):
        a = 10 ** rng.uniform(-4, math.log10(300))
        b = 10 ** rng.uniform(-4, math.log10(300))
        out.append(complex(a if rng.random() < 0.5 else -a, b if rng.random() < 0.5 else -b))
    for _ in range(300):
        out.append(complex(rng.uniform(-1, 1), rng.uniform(-1, 1)))
    return out


def bits(x):
    return "0x%016x" % struct.unpack("<Q", struct.pack("<d", x))[0]


def is_pole(name, z):
    if z == 0 and name == "log":
        return True
    if name == "atan" and z.real == 0 and abs(z.imag) == 1:
        return True
    if name == "atanh" and z.imag == 0 and abs(z.real) == 1:
        return True
    return False


def main():
    grid = grid_arguments()
    ordinary = ordinary_arguments()
    args = grid + ordinary
    w = sys.stdout.write
    w("// Generated by complex_reference_gen.py (mpmath %s, 120 digits or more): do not edit.\n"
      % __import__("mpmath").__version__)
    w("// Doubles are given by their bits; a value is each part correctly rounded.\n")
    w("#include <cstdint>\n\nnamespace complexref {\n\n")
    w("const int kGridCount = %d;     // grid, axes, cuts, poles, listed cases\n" % len(grid))
    w("const int kOrdinaryCount = %d;  // random ordinary arguments after them\n" % len(ordinary))
    w("const uint64_t kArgs[][2] = {\n")
    for z in args:
        w("{%s,%s},\n" % (bits(z.real), bits(z.imag)))
    w("};\n\n")
    w("const char *const kFunctions[] = {%s};\n" % ", ".join('"%s"' % f for f in FUNCTIONS))
    w("const int kFunctionCount = %d;\n\n" % len(FUNCTIONS))
    w("// kValues[f][arg]: real and imaginary part; a pole has the marker kPole.  An argument\n")
    w("// on a cut has the value of one side here and the other side's in kOtherSide.\n")
    w("const uint64_t kPole = 0x7ff8000000000001;\n")
    w("const uint64_t kValues[%d][%d][2] = {\n" % (len(FUNCTIONS), len(args)))
    other = []
    for fi, name in enumerate(FUNCTIONS):
        w("{\n")
        for ai, z in enumerate(args):
            if is_pole(name, z):
                w("{kPole,kPole},\n")
                continue
            c = candidates(name, z)
            w("{%s,%s},\n" % (bits(c[0][0]), bits(c[0][1])))
            for o in c[1:]:
                other.append((fi, ai, o))
        w("},\n")
        sys.stderr.write("%s done\n" % name)
    w("};\n\n")
    w("struct OtherSide { int f, arg; uint64_t re, im; };\n")
    w("const OtherSide kOtherSide[] = {\n")
    for fi, ai, o in other:
        w("{%d,%d,%s,%s},\n" % (fi, ai, bits(o[0]), bits(o[1])))
    w("};\n\n} // namespace complexref\n")


if __name__ == "__main__":
    main()
