// The complex functions against a table of correctly rounded values
// (complex_reference.h, made by complex_reference_gen.py): every part within
// 4 ulps over a grid from 1e-300 to 1e300 in both parts, the axes, the cuts
// and the poles; and on random ordinary arguments a result differs from the
// written formula's only where that one was off, and is no worse.
//
// MORLIX_ULP_REPORT=1 prints the worst errors of the formulas and of the
// library per function.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "morlixInt.h"
#include "complex_formulas.h"
#include "complex_reference.h"

namespace {

using namespace formulas;
using Fn = Cx (*)(Cx);

Cx Sqrt(Cx z) { return morlix::ComplexSqrt(z); }

struct Function {
    const char *name;
    Fn ours, formula;
};

// In the table's order.
const Function kFns[] = {
    {"exp", NumArray_ComplexExp, FExp},       {"log", NumArray_ComplexLog, FLog},
    {"sqrt", Sqrt, FSqrt},                    {"sin", NumArray_ComplexSin, FSin},
    {"cos", NumArray_ComplexCos, FCos},       {"tan", NumArray_ComplexTan, FTan},
    {"sinh", NumArray_ComplexSinh, FSinh},    {"cosh", NumArray_ComplexCosh, FCosh},
    {"tanh", NumArray_ComplexTanh, FTanh},    {"asin", NumArray_ComplexAsin, FAsin},
    {"acos", NumArray_ComplexAcos, FAcos},    {"atan", NumArray_ComplexAtan, FAtan},
    {"asinh", NumArray_ComplexAsinh, FAsinh}, {"acosh", NumArray_ComplexAcosh, FAcosh},
    {"atanh", NumArray_ComplexAtanh, FAtanh},
};
static_assert(sizeof kFns / sizeof kFns[0] == complexref::kFunctionCount, "table and functions differ");

double FromBits(uint64_t b) {
    double d;
    std::memcpy(&d, &b, sizeof d);
    return d;
}
uint64_t ToBits(double d) {
    uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

// Position on the line of doubles: neighbours differ by 1, both zeros are
// 0, the infinities follow the largest doubles; so the distance counts
// ulps, and units of the smallest subnormal below DBL_MIN.
int64_t Ordinal(double d) {
    int64_t i;
    std::memcpy(&i, &d, sizeof i);
    return i < 0 ? -(i & INT64_MAX) : i;
}
double Ulps(double got, double want) {
    if (std::isnan(want)) return std::isnan(got) ? 0 : 1e300;
    if (std::isnan(got)) return 1e300;
    const int64_t a = Ordinal(got), b = Ordinal(want);
    // Apart by more than 2^63 when the signs differ: counted unsigned.
    return static_cast<double>(a > b ? static_cast<uint64_t>(a) - static_cast<uint64_t>(b)
                                     : static_cast<uint64_t>(b) - static_cast<uint64_t>(a));
}
double Worse(Cx got, Cx want) { return std::fmax(Ulps(got.re, want.re), Ulps(got.im, want.im)); }

std::string Show(Cx z) {
    char buf[96];
    snprintf(buf, sizeof buf, "(%.17g, %.17g)", z.re, z.im);
    return buf;
}

Cx Arg(int i) { return {FromBits(complexref::kArgs[i][0]), FromBits(complexref::kArgs[i][1])}; }

const int kArgCount = complexref::kGridCount + complexref::kOrdinaryCount;

// The true value of function f at argument i.  On a cut the written
// formula decides the side: of the two one-sided values, the one nearer
// its result (they differ in the sign of a whole part).
bool Reference(int f, int i, Cx *want) {
    const uint64_t *v = complexref::kValues[f][i];
    if (v[0] == complexref::kPole) return false;
    *want = Cx{FromBits(v[0]), FromBits(v[1])};
    for (const complexref::OtherSide &o : complexref::kOtherSide) {
        if (o.f != f || o.arg != i) continue;
        const Cx other{FromBits(o.re), FromBits(o.im)};
        // Where the formula overflows to NaN, its side shows at the argument scaled down
        // (the same side of the same cut).
        Cx z = Arg(i), formula = kFns[f].formula(z);
        for (int k = 0; k < 3 && (std::isnan(formula.re) || std::isnan(formula.im)); k++) {
            z = {std::ldexp(z.re, -512), std::ldexp(z.im, -512)};
            formula = kFns[f].formula(z);
        }
        // A NaN part of the formula's result tells nothing about the side.
        auto part = [](double f, double c) { return std::isnan(f) ? 0.0 : Ulps(f, c); };
        auto gap = [&](Cx c) { return part(formula.re, c.re) + part(formula.im, c.im); };
        if (gap(other) < gap(*want)) *want = other;
    }
    return true;
}

TEST(ComplexAccuracy, EveryPartWithinFourUlpsOfTheTable) {
    for (int f = 0; f < complexref::kFunctionCount; f++) {
        int failures = 0;
        for (int i = 0; i < kArgCount; i++) {
            Cx want;
            if (!Reference(f, i, &want)) continue;
            const Cx z = Arg(i), got = kFns[f].ours(z);
            if (Worse(got, want) > 4 && failures++ < 6) {
                ADD_FAILURE() << kFns[f].name << Show(z) << " gives " << Show(got) << ", true " << Show(want);
            }
        }
        EXPECT_EQ(failures, 0) << kFns[f].name;
    }
}

// Where the library's result differs from the written formula's, it is no
// further off in its worse part than the formula, or within the 4 ulps of
// the table test.  (The report counts the changed results whose formula was
// within 2 ulps, and those that got worse.)
TEST(ComplexAccuracy, ChangedResultsOnlyWhereTheFormulaWasOff) {
    for (int f = 0; f < complexref::kFunctionCount; f++) {
        int failures = 0, changed = 0;
        for (int i = complexref::kGridCount; i < kArgCount; i++) {
            Cx want;
            if (!Reference(f, i, &want)) continue;
            const Cx z = Arg(i), got = kFns[f].ours(z), old = kFns[f].formula(z);
            if (ToBits(got.re) == ToBits(old.re) && ToBits(got.im) == ToBits(old.im)) continue;
            changed++;
            // A sound form has up to 4 ulps of its own: where the formula was as close, either may win.
            if (!(Worse(got, want) <= std::fmax(Worse(old, want), 4)) && failures++ < 6) {
                ADD_FAILURE() << kFns[f].name << Show(z) << " gives " << Show(got) << ", formula " << Show(old)
                              << ", true " << Show(want);
            }
        }
        EXPECT_EQ(failures, 0) << kFns[f].name << ": " << changed << " changed";
    }
}

// The worst errors, for the record of a change: formula and library, on the
// grid (with the axes, cuts and poles) and on ordinary arguments.
TEST(ComplexAccuracy, Report) {
    if (!std::getenv("MORLIX_ULP_REPORT")) GTEST_SKIP() << "set MORLIX_ULP_REPORT=1 to print";
    printf("%-6s %14s %14s %14s %14s %8s %8s %8s\n", "", "formula grid", "ours grid", "formula ord", "ours ord",
           "changed", "was<=2", "worse");
    for (int f = 0; f < complexref::kFunctionCount; f++) {
        double w[4] = {0, 0, 0, 0};
        int changed = 0, fine = 0, worse = 0;
        for (int i = 0; i < kArgCount; i++) {
            Cx want;
            if (!Reference(f, i, &want)) continue;
            const Cx z = Arg(i), got = kFns[f].ours(z), old = kFns[f].formula(z);
            const int k = i < complexref::kGridCount ? 0 : 2;
            w[k] = std::fmax(w[k], Worse(old, want));
            w[k + 1] = std::fmax(w[k + 1], Worse(got, want));
            if (k == 2 && (ToBits(got.re) != ToBits(old.re) || ToBits(got.im) != ToBits(old.im))) {
                changed++;
                if (Worse(old, want) <= 2) fine++;
                if (Ulps(got.re, want.re) > Ulps(old.re, want.re) || Ulps(got.im, want.im) > Ulps(old.im, want.im))
                    worse++;
            }
        }
        printf("%-6s %14.4g %14.4g %14.4g %14.4g %8d %8d %8d\n", kFns[f].name, w[0], w[1], w[2], w[3], changed,
               fine, worse);
    }
}

/* ---- The cases that were wrong, with their true values ---- */

struct Case {
    Fn f;
    Cx z, want;
};

TEST(ComplexAccuracy, CasesWhereTheFormulasCancelled) {
    const Case cases[] = {
        {Sqrt, {1, 1e-10}, {1.0, 5e-11}},
        {Sqrt, {4, 1e-7}, {2.0, 2.4999999999999996e-08}},
        {Sqrt, {1e10, 1}, {100000.0, 5e-06}},
        {Sqrt, {-4, 1e-7}, {2.4999999999999996e-08, 2.0}},
        {NumArray_ComplexAsin, {1e-5, 1e5}, {9.999999999500001e-11, 12.206072645555174}},
        {NumArray_ComplexAsin, {1, 1e4}, {9.999999916666668e-05, 9.903487560036128}},
        {NumArray_ComplexAsin, {1e-10, 1e-10}, {1e-10, 1e-10}},
        {NumArray_ComplexAsin, {1e-200, 1}, {7.071067811865475e-201, 0.881373587019543}},
        {NumArray_ComplexAcos, {0.5, 1e6}, {1.5707958267948967, -14.508657738524594}},
        {NumArray_ComplexAsinh, {1e5, 1e-5}, {12.206072645555174, 9.999999999500001e-11}},
        {NumArray_ComplexAtanh, {1e-5, 1e5}, {9.999999999000001e-16, 1.570786326794897}},
        {NumArray_ComplexAtan, {1e10, 1e10}, {1.5707963267448966, 5e-11}},
        {NumArray_ComplexLog, {1, 1e-10}, {5.0000000000000005e-21, 1e-10}},
        {NumArray_ComplexLog, {0.6, 0.8000000001}, {8.000002882229018e-11, 0.9272952180616123}},
        {NumArray_ComplexLog, {5e-324, 5e-324}, {-744.0934983311013, 0.7853981633974483}},
        {NumArray_ComplexTanh, {360, 1}, {1.0, 3.69580447874e-313}},
        {NumArray_ComplexTan, {1, 360}, {3.69580447874e-313, 1.0}},
        {NumArray_ComplexTanh, {1e-10, 3 * kHalfPi}, {9999999999.966255, 18369.70198714831}},
    };
    for (const Case &c : cases) {
        const Cx got = c.f(c.z);
        EXPECT_LE(Worse(got, c.want), 4) << Show(c.z) << " gives " << Show(got) << ", true " << Show(c.want);
    }
}

// The defined cases on the cuts: the side each formula takes stays.
TEST(ComplexAccuracy, SidesOnTheCutsStay) {
    const Case cases[] = {
        {NumArray_ComplexAsin, {2, 0}, {kHalfPi, -1.3169578969248166}},
        {NumArray_ComplexAsin, {2, -0.0}, {kHalfPi, -1.3169578969248166}},
        {NumArray_ComplexAsin, {-2, 0}, {-kHalfPi, 1.3169578969248166}},
        {NumArray_ComplexAcos, {2, 0}, {0, 1.3169578969248166}},
        {NumArray_ComplexAcosh, {2, 0}, {1.3169578969248166, 0}},
        {NumArray_ComplexAcosh, {2, -1}, {1.4693517443681852, -0.5073563032171445}},
        {NumArray_ComplexAcosh, {0.5, 0}, {0, 1.0471975511965979}},
        {NumArray_ComplexAsin, {1e200, 0}, {kHalfPi, -461.2101657793691}},
        {Sqrt, {-4, 0}, {0, 2}},
        {Sqrt, {-4, -0.0}, {0, 2}},
        {Sqrt, {-4, -1e-300}, {2.5e-301, -2}},
    };
    for (const Case &c : cases) {
        const Cx got = c.f(c.z);
        EXPECT_LE(Worse(got, c.want), 4) << Show(c.z) << " gives " << Show(got) << ", true " << Show(c.want);
    }
}

/* ---- Complex quotient ---- */

// A real divisor: the true parts are the two real quotients, correctly rounded.
TEST(ComplexAccuracy, QuotientKeepsAPartFarBelowTheOther) {
    const Cx cases[][2] = {
        {{1e-300, 1e100}, {1e-100, 0}}, {{1e-200, 1e200}, {1e-200, 0}}, {{1e200, 1e-200}, {1e-200, 0}},
        {{-1e-300, 1e300}, {1e100, 0}}, {{5e-324, 1e300}, {0.5, 0}},     {{1e300, -1e-310}, {4e-300, 0}},
    };
    for (const auto &c : cases) {
        const Cx a = c[0], b = c[1], got = morlix::ComplexQuotient(a, b);
        const Cx want{a.re / b.re, a.im / b.re};
        EXPECT_LE(Worse(got, want), 2) << Show(a) << " / " << Show(b) << " gives " << Show(got);
    }
    // The same through i * b: a / (i b) = -i (a / b).
    for (const auto &c : cases) {
        const Cx a = c[0], b{0, c[1].re}, got = morlix::ComplexQuotient(a, b);
        const Cx want{a.im / b.im, -(a.re / b.im)};
        EXPECT_LE(Worse(got, want), 2) << Show(a) << " / " << Show(b) << " gives " << Show(got);
    }
}

} // namespace
