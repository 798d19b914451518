// The complex scalar functions, the complex quotient and the SVD at the ends
// of the double range.  Large arguments are checked against the C library's
// C99 complex functions (no NaN where they give a number or an infinity);
// ordinary arguments against a plain transcription of the written formulas,
// bit for bit, so that a fallback that leaks into ordinary results fails.
#include "fixture.h"

#include <dlfcn.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "morlixInt.h"
#include "complex_formulas.h"

extern "C" {
// Declared by hand with the compiler's built-in complex type, which is the C99 double complex
// under another spelling, so the C library's functions can be called from C++ without its complex
// header.
__complex__ double cexp(__complex__ double);
__complex__ double clog(__complex__ double);
__complex__ double cpow(__complex__ double, __complex__ double);
__complex__ double csin(__complex__ double);
__complex__ double ccos(__complex__ double);
__complex__ double ctan(__complex__ double);
__complex__ double csinh(__complex__ double);
__complex__ double ccosh(__complex__ double);
__complex__ double ctanh(__complex__ double);
__complex__ double casin(__complex__ double);
__complex__ double cacos(__complex__ double);
__complex__ double catan(__complex__ double);
__complex__ double casinh(__complex__ double);
__complex__ double cacosh(__complex__ double);
__complex__ double catanh(__complex__ double);
}

namespace {

using namespace formulas;
using Cx = NumArray_Complex;
using Ours = Cx (*)(Cx);
using Ref = __complex__ double (*)(__complex__ double);

__complex__ double ToC99(Cx z) {
    __complex__ double c;
    __real__ c = z.re;
    __imag__ c = z.im;
    return c;
}

// Unlike ==, this tells 0.0 from -0.0 and accepts a NaN that equals another bit for bit. Both
// matter where a result has to be reproduced exactly.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
// Zeros and infinities exactly, with their signs; other numbers to 2 ulp.
bool Close(double a, double b) {
    if (a == 0 || b == 0 || !std::isfinite(a) || !std::isfinite(b)) return SameBits(a, b);
    // The bound is relative to the expected value b and lies just above 2 * DBL_EPSILON, about
    // 4.44e-16.
    return std::fabs(a - b) <= 4.5e-16 * std::fabs(b);
}

// Seventeen digits identify a double uniquely, and a negative zero prints with its sign, so a
// reported argument can be typed in again to repeat the case.
std::string Show(Cx z) {
    char buf[80];
    snprintf(buf, sizeof buf, "(%.17g, %.17g)", z.re, z.im);
    return buf;
}

struct Function {
    // Besides labelling failures, the first letter is used as a filter: the test of the inverse
    // functions takes the entries whose name begins with a.
    const char *name;
    Ours ours;
    Ours formula;
    Ref reference;
};

// A new row is picked up by the grid test and the test of ordinary arguments, and by the inverse
// test if its name begins with a. The power takes two arguments and is therefore checked
// separately.
const Function kFunctions[] = {
    {"exp", NumArray_ComplexExp, FExp, cexp},       {"log", NumArray_ComplexLog, FLog, clog},
    {"sin", NumArray_ComplexSin, FSin, csin},       {"cos", NumArray_ComplexCos, FCos, ccos},
    {"tan", NumArray_ComplexTan, FTan, ctan},       {"sinh", NumArray_ComplexSinh, FSinh, csinh},
    {"cosh", NumArray_ComplexCosh, FCosh, ccosh},   {"tanh", NumArray_ComplexTanh, FTanh, ctanh},
    {"asin", NumArray_ComplexAsin, FAsin, casin},   {"acos", NumArray_ComplexAcos, FAcos, cacos},
    {"atan", NumArray_ComplexAtan, FAtan, catan},   {"asinh", NumArray_ComplexAsinh, FAsinh, casinh},
    {"acosh", NumArray_ComplexAcosh, FAcosh, cacosh}, {"atanh", NumArray_ComplexAtanh, FAtanh, catanh},
};

// Magnitudes around every overflow threshold of the formulas, up to the
// largest double, with both signs.
std::vector<double> LargeGrid() {
    const double mags[] = {0,     1e-300, 0.5,   1,     2,      20,     354,    355,    356,
                           400,   709,    709.8, 710,   710.5,  711,    1000,   1419,   1420,
                           1e8,   1e16,   1e20,  1e100, 1e153,  1e154,  1.4e154, 1e155, 1e200,
                           1e300, 8e307,  9e307, DBL_MAX};
    std::vector<double> v;
    // Both signs are pushed for 0 as well, which gives 0.0 and -0.0. Branch cuts and the signs of
    // infinite results depend on that difference.
    for (double m : mags) {
        v.push_back(m);
        v.push_back(-m);
    }
    return v;
}

// A part of ours that is NaN where the reference has a number or an infinity.
std::string NaNWhereReferenceIsNot(Cx ours, __complex__ double ref) {
    // The check goes one way and looks at the two parts separately. Different numbers pass, and so
    // does a number of ours where the reference is NaN; accuracy is the matter of other tests. An
    // empty string means that nothing is wrong.
    const bool bad = (std::isnan(ours.re) && !std::isnan(__real__ ref)) ||
                     (std::isnan(ours.im) && !std::isnan(__imag__ ref));
    if (!bad) return "";
    char buf[160];
    snprintf(buf, sizeof buf, "ours %s, C library (%.17g, %.17g)", Show(ours).c_str(), __real__ ref,
             __imag__ ref);
    return buf;
}

TEST(ComplexEdges, NoNaNWhereTheCLibraryGivesANumber) {
    const std::vector<double> grid = LargeGrid();
    for (const Function &f : kFunctions) {
        int failures = 0;
        for (double x : grid)
            for (double y : grid) {
                std::string bad = NaNWhereReferenceIsNot(f.ours({x, y}), f.reference(ToC99({x, y})));
                // The counter moves for each bad pair but only the first five are printed, so a
                // broken function does not flood the log with thousands of lines. The final check
                // still reports the full number.
                if (!bad.empty() && failures++ < 5) ADD_FAILURE() << f.name << Show({x, y}) << ": " << bad;
            }
        EXPECT_EQ(failures, 0) << f.name;
    }
}

TEST(ComplexEdges, PowerNoNaNWhereTheCLibraryGivesANumber) {
    const std::vector<double> grid = LargeGrid();
    // A zero base has a table of its own.
    const Cx fixed[] = {{2, 0}, {0.5, 0}, {-1, 0}, {1, 1}, {0, 0.5}, {-3, 2}, {1e-300, 0}, {-1e-300, 1e-310}};
    int failures = 0;
    // Handles one base and exponent, shared by the two uses of the grid below; it stops printing
    // after ten failures but goes on counting.
    auto check = [&](Cx z, Cx w) {
        std::string bad = NaNWhereReferenceIsNot(NumArray_ComplexPow(z, w), cpow(ToC99(z), ToC99(w)));
        if (!bad.empty() && failures++ < 10) ADD_FAILURE() << "pow" << Show(z) << Show(w) << ": " << bad;
    };
    for (double x : grid)
        for (double y : grid)
            for (Cx c : fixed) {
                // Comparison with 0 also catches -0.0, so the four signed zero bases are left out.
                // As an exponent zero remains in, in the call below.
                if (x != 0 || y != 0) check({x, y}, c);  // large base
                check(c, {x, y});  // large exponent
            }
    EXPECT_EQ(failures, 0);
}

TEST(ComplexEdges, CasesOfTheLargeArguments) {
    // Expected values are written out here, because a comparison for NaN would accept a wrong
    // number or a wrong sign. For exp at (720, 1e-300), e^720 overflows, but multiplying by e^360
    // twice gives about 2.2e-144 and then 4.9e12. For cosh at (-1e5, 0) the imaginary part is a
    // zero times a negative value, hence -0.0.
    struct Case {
        Ours f;
        Cx z, want;
    } cases[] = {
        {NumArray_ComplexTanh, {400, 0}, {1, 0}},
        {NumArray_ComplexTanh, {-400, 0.5}, {-1, 0}},
        {NumArray_ComplexTan, {0, 400}, {0, 1}},
        {NumArray_ComplexTan, {0, -DBL_MAX}, {0, -1}},
        {NumArray_ComplexExp, {710, 0}, {INFINITY, 0}},
        {NumArray_ComplexExp, {710, -0.0}, {INFINITY, -0.0}},
        // e^720 times sin(1e-300) is a plain number.
        {NumArray_ComplexExp, {720, 1e-300}, {INFINITY, std::exp(360.0) * (std::exp(360.0) * 1e-300)}},
        {NumArray_ComplexSinh, {-1e5, 0}, {-INFINITY, 0}},
        {NumArray_ComplexCosh, {-1e5, 0}, {INFINITY, -0.0}},
        {NumArray_ComplexSin, {0, 711}, {0, INFINITY}},
        {NumArray_ComplexCos, {-0.0, 711}, {INFINITY, 0}},
        {NumArray_ComplexLog, {DBL_MAX, -DBL_MAX}, {std::log(DBL_MAX) + 0.5 * std::log(2.0), -0.7853981633974483}},
        {NumArray_ComplexAtan, {DBL_MAX, 1}, {kHalfPi / 2 * 2, 0}},
        {NumArray_ComplexAsin, {-1e10, 0}, {-kHalfPi, std::log(2e10)}},
        {NumArray_ComplexAsin, {1e10, 1e10}, {kHalfPi / 2, std::log(2e10 * std::sqrt(2.0))}},
    };
    for (const Case &c : cases) {
        Cx got = c.f(c.z);
        EXPECT_TRUE(Close(got.re, c.want.re) && Close(got.im, c.want.im))
            << Show(c.z) << " gives " << Show(got) << ", expected " << Show(c.want);
    }
}

// The inverse functions where the squares of the parts overflow agree with
// the C library off the real and imaginary axes, where both take the same
// principal values.
TEST(ComplexEdges, InverseFunctionsOfLargeArgumentsAreAccurate) {
    // The square of each of these exceeds the largest double, so the formulas above cannot be used
    // as they stand.
    const double mags[] = {2e154, 1e200, 1e300, DBL_MAX};
    for (const Function &f : kFunctions) {
        if (f.name[0] != 'a') continue;
        for (double a : mags)
            for (double b : mags)
                for (int s = 0; s < 4; s++) {
                    // Bit 0 of s flips the real part and bit 1 the imaginary part, so the four
                    // values cover the four quadrants.
                    Cx z{s & 1 ? -a : a, s & 2 ? -b : b};
                    Cx got = f.ours(z);
                    __complex__ double ref = f.reference(ToC99(z));
                    // The tolerance follows the larger part of the reference. For asin at (1e200,
                    // 1e200) the parts are about 0.785 and 461.6, so both may be off by about
                    // 4.6e-13.
                    double tol = 1e-15 * std::fmax(std::fabs(__real__ ref), std::fabs(__imag__ ref));
                    EXPECT_NEAR(got.re, __real__ ref, tol) << f.name << Show(z);
                    EXPECT_NEAR(got.im, __imag__ ref, tol) << f.name << Show(z);
                }
    }
}

// Ordinary arguments: random parts of magnitude 1e-4 to 300 (or 10^lo to
// 10^hi), each sign.
std::vector<Cx> OrdinaryArguments(unsigned seed, int count, double lo = -4, double hi = std::log10(300.0)) {
    std::mt19937_64 gen(seed);
    // The exponent is drawn uniformly, so small and large magnitudes come up equally often. The
    // default upper end of 300 stays below the 355 or so where the formulas for tan and tanh
    // overflow. The seed is fixed, so a failure can be repeated.
    std::uniform_real_distribution<double> expo(lo, hi), coin(0, 1);
    // Hand-picked points come first: zeros of both signs, points on the axes and the places where
    // the inverse functions have poles or branch points, which random draws would miss.
    std::vector<Cx> v = {{0, 0},   {1, 0},    {-1, 0},  {0, 1},   {0, -1},  {2, 0},
                         {0.5, 0}, {-2, -0.0}, {1, 1},  {3, -4},  {-0.0, 2}, {0.25, -0.0}};
    for (int i = 0; i < count; i++) {
        double re = std::pow(10.0, expo(gen)), im = std::pow(10.0, expo(gen));
        v.push_back({coin(gen) < 0.5 ? -re : re, coin(gen) < 0.5 ? -im : im});
    }
    return v;
}

// The functions whose formulas are sound on ordinary arguments; the others
// change only where their formula is off (complex_accuracy_test.cpp).
bool KeepsAllBits(const Function &f) {
    for (const char *name : {"exp", "sin", "cos", "tan", "sinh", "cosh"})
        if (strcmp(f.name, name) == 0) return true;
    return false;
}

TEST(ComplexEdges, OrdinaryArgumentsKeepTheFormulasBits) {
    const std::vector<Cx> args = OrdinaryArguments(1, 3000);
    for (const Function &f : kFunctions) {
        if (!KeepsAllBits(f)) continue;
        int failures = 0;
        for (Cx z : args) {
            Cx got = f.ours(z), want = f.formula(z);
            if (!(SameBits(got.re, want.re) && SameBits(got.im, want.im)) && failures++ < 5) {
                ADD_FAILURE() << f.name << Show(z) << " gives " << Show(got) << ", formula " << Show(want);
            }
        }
        EXPECT_EQ(failures, 0) << f.name;
    }
    // Wider magnitudes, wherever the formula itself gives two finite parts.
    const std::vector<Cx> wide = OrdinaryArguments(2, 3000, -150, 150);
    for (const Function &f : kFunctions) {
        if (!KeepsAllBits(f)) continue;
        int failures = 0;
        for (Cx z : wide) {
            Cx got = f.ours(z), want = f.formula(z);
            if (!(std::isfinite(want.re) && std::isfinite(want.im))) continue;
            if (!(SameBits(got.re, want.re) && SameBits(got.im, want.im)) && failures++ < 5) {
                ADD_FAILURE() << f.name << Show(z) << " gives " << Show(got) << ", formula " << Show(want);
            }
        }
        EXPECT_EQ(failures, 0) << f.name;
    }
    int failures = 0;
    for (size_t i = 0; i + 1 < args.size(); i += 2) {
        Cx z = args[i], w = {args[i + 1].re / 100, args[i + 1].im / 100};
        if (z.re == 0 && z.im == 0) continue;
        // The power takes the library's log, sound near |z| = 1.
        Cx l = NumArray_ComplexLog(z);
        Cx got = NumArray_ComplexPow(z, w), want = FExp({w.re * l.re - l.im * w.im, w.im * l.re + w.re * l.im});
        if (!(SameBits(got.re, want.re) && SameBits(got.im, want.im)) && failures++ < 5) {
            ADD_FAILURE() << "pow" << Show(z) << Show(w) << " gives " << Show(got) << ", formula " << Show(want);
        }
    }
    EXPECT_EQ(failures, 0) << "pow";
}

/* ---- Complex quotient ---- */

TEST(ComplexEdges, OrdinaryQuotientsKeepTheFormulasBits) {
    std::mt19937_64 gen(7);
    // With parts from 1e-100 to 1e100 the squares and products lie between about 1e-200 and 1e200,
    // so the plain formula neither overflows nor loses its denominator.
    std::uniform_real_distribution<double> expo(-100, 100), coin(0, 1);
    auto part = [&] { double v = std::pow(10.0, expo(gen)); return coin(gen) < 0.5 ? -v : v; };
    int failures = 0;
    for (int i = 0; i < 20000; i++) {
        Cx a{part(), part()}, b{part(), part()};
        // Purely real numerators and denominators are mixed in, both at once when i is a multiple
        // of 77, because zero parts would reveal a different order of operations by the sign of a
        // zero.
        if (i % 7 == 0) a.im = 0;
        if (i % 11 == 0) b.im = 0;
        Cx got = morlix::ComplexQuotient(a, b), want = FQuotient(a, b);
        if (!(SameBits(got.re, want.re) && SameBits(got.im, want.im)) && failures++ < 5) {
            ADD_FAILURE() << Show(a) << " / " << Show(b) << " gives " << Show(got);
        }
    }
    EXPECT_EQ(failures, 0);
}

// Quotients whose |b|^2 or numerator leaves the range, against long double.
TEST(ComplexEdges, ExtremeQuotientsAreAccurate) {
    std::mt19937_64 gen(8);
    std::uniform_real_distribution<double> expo(-307, 307), coin(0, 1);
    auto part = [&] { double v = std::pow(10.0, expo(gen)); return coin(gen) < 0.5 ? -v : v; };
    int checked = 0;
    for (int i = 0; i < 20000; i++) {
        Cx a{part(), part()}, b{part(), part()};
        // Parts up to 1e307 have squares up to 1e614, far outside double. The reference relies on
        // long double having a wider exponent range, and its extra digits keep its own rounding
        // error small.
        long double br = b.re, bi = b.im, ar = a.re, ai = a.im;
        long double d = br * br + bi * bi;
        long double wr = (ar * br + ai * bi) / d, wi = (ai * br - ar * bi) / d;
        long double mag = std::sqrt(wr * wr + wi * wi);
        // Only quotients that are normal doubles in both parts' norm.
        if (!(mag < DBL_MAX / 2 && mag > DBL_MIN * 1e20)) continue;
        checked++;
        Cx got = morlix::ComplexQuotient(a, b);
        ASSERT_TRUE(std::isfinite(got.re) && std::isfinite(got.im)) << Show(a) << " / " << Show(b);
        // The error is measured as a distance in the plane and compared with the modulus, so a
        // part that nearly cancels may have a larger relative error of its own.
        double err = std::hypot(static_cast<double>(got.re - wr), static_cast<double>(got.im - wi));
        EXPECT_LE(err, 4e-16 * static_cast<double>(mag)) << Show(a) << " / " << Show(b) << " gives " << Show(got);
    }
    // Guards against a test that passes because the filter above rejected nearly everything.
    EXPECT_GT(checked, 5000);
}

/* ---- SVD: LAPACK reporting no convergence ---- */

// The drivers as the library calls them; a test may make the next call
// report a failed iteration (INFO > 0) after the real routine has run.
int gForceInfo = 0;

using Dgesdd = void (*)(const char *, const int *, const int *, double *, const int *, double *,
                        double *, const int *, double *, const int *, double *, const int *, int *,
                        int *, size_t);
using Zgesdd = void (*)(const char *, const int *, const int *, Cx *, const int *, double *, Cx *,
                        const int *, Cx *, const int *, Cx *, const int *, double *, int *, int *,
                        size_t);

} // namespace

// Defined in the test program under LAPACK's own name, so calls that the dynamic linker resolves
// by that name arrive here first. The signature must match the Fortran routine exactly, including
// the hidden length at the end.
extern "C" void dgesdd_(const char *jobz, const int *m, const int *n, double *a, const int *lda,
                        double *s, double *u, const int *ldu, double *vt, const int *ldvt,
                        double *work, const int *lwork, int *iwork, int *info, size_t jobz_len) {
    // RTLD_NEXT looks for the symbol in the objects loaded after this one; an ordinary lookup
    // could find this function again and recurse without end. The static keeps the pointer, so the
    // search runs once.
    static Dgesdd real = reinterpret_cast<Dgesdd>(dlsym(RTLD_NEXT, "dgesdd_"));
    real(jobz, m, n, a, lda, s, u, ldu, vt, ldvt, work, lwork, iwork, info, jobz_len);
    // The real routine has already filled its outputs, and only the status is replaced. This holds
    // for every call while the variable is nonzero, so a test must set it back; with 0 the wrapper
    // changes nothing.
    if (gForceInfo) *info = gForceInfo;
}

// The complex counterpart of the wrapper above. It has a further real workspace, rwork, between
// lwork and iwork, so the two cannot share one signature.
extern "C" void zgesdd_(const char *jobz, const int *m, const int *n, Cx *a, const int *lda,
                        double *s, Cx *u, const int *ldu, Cx *vt, const int *ldvt, Cx *work,
                        const int *lwork, double *rwork, int *iwork, int *info, size_t jobz_len) {
    static Zgesdd real = reinterpret_cast<Zgesdd>(dlsym(RTLD_NEXT, "zgesdd_"));
    real(jobz, m, n, a, lda, s, u, ldu, vt, ldvt, work, lwork, rwork, iwork, info, jobz_len);
    if (gForceInfo) *info = gForceInfo;
}

namespace {

// Adds nothing to the base fixture; it gives these tests a suite name of their own and the
// interpreter that Eval works in.
class SvdFailure : public MorlixTest {};

// A call of a LAPACK routine that is not replaced here keeps the library
// linked into this program (dropped otherwise), so RTLD_NEXT finds the drivers.
extern "C" double dlamch_(const char *cmach, size_t len);

TEST_F(SvdFailure, NoConvergenceIsAnError) {
    // For E LAPACK returns the relative rounding error, 2^-53, which is half of DBL_EPSILON. The
    // call must stay even if the value seems uninteresting, since it is the reference that keeps
    // the library linked.
    ASSERT_EQ(dlamch_("E", 1), DBL_EPSILON / 2);
    // One real and one complex matrix, so that both wrapped drivers are reached. The outer braces
    // make the matrix a single word of the script.
    for (const char *m : {"{{1 2} {3 4}}", "{{1 2i} {3 4}}"}) {
        // Positive means that the iteration failed, while a negative value would stand for a bad
        // argument. It is reset right after the evaluation and before any check, so the following
        // commands get the true status.
        gForceInfo = 1;
        std::string r = Eval(std::string("numarray svd ") + m);
        gForceInfo = 0;
        EXPECT_EQ(r, "ERROR: SVD did not converge") << m;
        // The same command succeeds once the forced status is gone, returning its three parts.
        // This shows that the error came from the status and that the failed run left nothing
        // behind that disturbs the next.
        EXPECT_EQ(Eval(std::string("llength [numarray svd ") + m + "]"), "3") << m;
    }
}

} // namespace
