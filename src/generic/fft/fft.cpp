/*
 * fft.cpp --
 *
 *	FFT plans (radix list and twiddle table), plan execution, including
 *	Bluestein's chirp-z transform for lengths with a prime factor above 53,
 *	and the choice between the two builds of the recursive mixed-radix
 *	decimation-in-time transform in transform.inc (baseline and AVX2).
 *
 *	The arithmetic is written out part by part in a fixed order: results
 *	must be reproducible bit for bit, so no complex operators, no fused
 *	multiply-add and no reassociation.
 */

#include "fft.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace morlix {
namespace fft {
namespace {

/* The kernels are small and run once per butterfly: keep them inline so
 * that the lanes stay in registers. */
#define FFT_INLINE inline __attribute__((always_inline))
#define FFT_UNROLL _Pragma("GCC unroll 8")

using Cx = NumArray_Complex;

/* Radices in the order they are divided out, each as often as it divides:
 * 8 before 7 and 5, so that at most one 4 or one 2 is left for the end. */
constexpr int kRadixOrder[] = {53, 47, 43, 41, 37, 31, 29, 23, 19, 17, 13, 11,
	8, 7, 5, 4, 3, 2};

/* The 3-, 5- and 7-point constants are the stored 11-digit values, not the
 * full-precision ones: results are defined by these. */
constexpr double kSin3 = 0.86602540378;
constexpr double kCos5[3] = {1.0, 0.30901699437, -0.80901699437};
constexpr double kSin5[3] = {0.0, 0.95105651629, 0.58778525229};
constexpr double kCos7[4] = {1.0, 0.62348980185, -0.22252093395, -0.9009688679};
constexpr double kSin7[4] = {0.0, 0.78183148246, 0.97492791218, 0.43388373911};
constexpr double kSqrtHalf = 0.7071067811865476;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kPi = 3.141592653589793;

/* (cos theta, sin theta). The two results are read back one by one: sincos
 * stores them separately, and a single 16-byte load of both waits for them
 * to leave the store buffer instead of taking them as they are stored. */
inline Cx SinCos(double theta) {
    double c = std::cos(theta), s = std::sin(theta);
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    __asm__("" : "+x"(c));
    __asm__("" : "+x"(s));
#endif
    return {c, s};
}

}  // namespace

/* The transform for the baseline instruction set, and for AVX2 (chosen at
 * run time). */
namespace base {
namespace {
#define FFT_WIDE 0
#include "transform.inc"
#undef FFT_WIDE
}  // namespace
}  // namespace base

#if defined(__x86_64__) || defined(__i386__)
#define FFT_HAVE_WIDE 1
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
namespace wide {
namespace {
#define FFT_WIDE 1
#include "transform.inc"
#undef FFT_WIDE
}  // namespace
}  // namespace wide
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif

namespace {

using base::Z;
using base::Mul;
using base::MulConj;

/* a * w or a * conj(w) on stored elements. */
inline Cx Product(Cx a, Cx w, bool conjugate) {
    const Z<double> za = {a.re, a.im}, zw = {w.re, w.im};
    const Z<double> p = conjugate ? MulConj(za, zw) : Mul(za, zw);
    return {p.re, p.im};
}

inline void FlipTwiddleSigns(fft_plan *plan, int planned) {
    Cx *tw = plan->twiddles;
    for (int i = 0; i < planned; i++) {
	tw[i].im = -tw[i].im;
    }
}

/* Kept out of line: inlined next to the malloc, GCC cannot see that the loop
 * below writes every element of b and warns. */
__attribute__((noinline)) void ChirpZ(fft_plan *plan, const Cx *in, Cx *out,
	int padded, Cx *work) {
    const int N = plan->n;
    const int s = plan->sign;
    const std::size_t M = static_cast<std::size_t>(padded);
    Cx *b = work;
    Cx *B = b + M;
    Cx *A = B + M;
    Cx *c = A + M;
    Cx *w = c + M;

    /* The inner form: the radix list and twiddles already describe M. */
    plan->bluestein = 0;
    plan->n = padded;

    /* f runs through k^2 reduced into 1..2N, so theta stays below 2 pi. */
    const double step = kPi / N;
    const std::int64_t twoN = 2 * static_cast<std::int64_t>(N);
    std::int64_t f = 0;
    for (int k = 0; k < N; k++) {
	double theta = step * static_cast<double>(f);
	w[k] = SinCos(theta);
	f += 2 * static_cast<std::int64_t>(k) + 1;
	while (f > twoN) {
	    f -= twoN;
	}
    }
    /* The even kernel: w[0..N-1], zeros, then w[N-1..1] mirrored at the
     * end, scaled by 1/M for the unnormalised inverse transform below. */
    const double inv = 1.0 / static_cast<double>(padded);
    for (std::size_t i = 0; i < M; i++) {
	Cx v = {0.0, 0.0};
	if (i < static_cast<std::size_t>(N)) {
	    v = w[i];
	}
	if (i > M - N) {
	    v = w[M - i];
	}
	b[i] = {v.re * inv, v.im * inv};
    }
    mixed_radix_dit_rec(B, b, plan, s, padded, 1, 0);

    for (int k = 0; k < N; k++) {
	b[k] = Product(in[k], w[k], s == 1);
    }
    for (std::size_t i = N; i < M; i++) {
	b[i] = {0.0, 0.0};
    }
    mixed_radix_dit_rec(A, b, plan, s, padded, 1, 0);

    for (std::size_t k = 0; k < M; k++) {
	A[k] = Product(A[k], B[k], s != 1);
    }

    FlipTwiddleSigns(plan, padded);
    plan->sign = -s;
    mixed_radix_dit_rec(c, A, plan, -s, padded, 1, 0);

    for (int k = 0; k < N; k++) {
	out[k] = Product(c[k], w[k], s == 1);
    }

    plan->sign = s;
    plan->n = N;
    plan->bluestein = 1;
    FlipTwiddleSigns(plan, padded);
}


}  // namespace

int factors(int n, int *list) {
    int count = 0;
    if (n < 1) {
	return 0;
    }
    for (int p : kRadixOrder) {
	while (n % p == 0) {
	    list[count++] = p;
	    n /= p;
	}
    }
    return count;
}

/*
 * Slot (k, d - 1) of the stage of length P, d = 1 .. r - 1, holds the angle
 * J * base with J = k * d and base = -2 pi / P. Many slots share an angle,
 * and each shared angle is computed once and copied, bits and all:
 *
 * - within a stage, J = k * d is also k' * d' for every other d' of the
 *   radix that divides it. Filled in the order of k, the first slot of J is
 *   the one with the largest such d' (the smallest k'); every later one is a
 *   copy of it. Whether d' divides k * d depends only on k modulo the least
 *   common multiple of 1 .. r - 1, so a small table gives the largest d' for
 *   radices up to 8;
 * - a stage of length P / 2^t has a base exactly 2^t times that of length P,
 *   so its angle k * d is the angle (k 2^t) * d of the longer stage, the same
 *   double, held in slot (k 2^t, d - 1) there whenever that slot exists.
 */
namespace {

struct Stage {
    int r;
    std::int64_t P, slot;
    std::int64_t odd;	/* P without its factors 2 */
};

/* Every slot of a stage from its own sine and cosine. */
void FillStage(Cx *tw, const Stage &st) {
    const int r = st.r;
    const std::int64_t m = st.P / r;
    const double base = -kTwoPi / static_cast<double>(st.P);
    for (std::int64_t k = 0; k < m; k++) {
	for (int l = 0; l <= r - 2; l++) {
	    double theta = static_cast<double>(k * (l + 1)) * base;
	    *tw++ = SinCos(theta);
	}
    }
}

/* A stage of radix 8 or less, each angle computed at its first slot. */
void FillStageOnce(Cx *tw, const Stage &st) {
    constexpr int kLcm = 420;	/* of 1 .. 7 */
    const int r = st.r;
    int lcm = 1;
    for (int d = 2; d < r; d++) {
	int a = lcm, b = d;
	while (b != 0) {
	    const int t = a % b;
	    a = b;
	    b = t;
	}
	lcm = lcm / a * d;
    }
    /* largest[d][k mod lcm]: the largest d' < r dividing k * d. */
    unsigned char largest[8][kLcm];
    for (int d = 1; d < r; d++) {
	for (int res = 0; res < lcm; res++) {
	    int best = d;
	    for (int e = d + 1; e < r; e++) {
		if ((res * d) % e == 0) {
		    best = e;
		}
	    }
	    largest[d][res] = static_cast<unsigned char>(best);
	}
    }
    const std::int64_t m = st.P / r;
    const double base = -kTwoPi / static_cast<double>(st.P);
    Cx *out = tw;
    int res = 0;
    for (std::int64_t k = 0; k < m; k++) {
	for (int d = 1; d < r; d++) {
	    /* k = 0: every d gives J = 0, in one slot after another. */
	    const int e = largest[d][res];
	    if (e == d || k == 0) {
		double theta = static_cast<double>(k * d) * base;
		*out = SinCos(theta);
	    } else {
		*out = tw[(k * d / e) * (r - 1) + (e - 1)];
	    }
	    out++;
	}
	if (++res == lcm) {
	    res = 0;
	}
    }
}

}  // namespace

void longvectorN(NumArray_Complex *twiddles, const int *factorList, int count) {
    Stage stages[64];
    std::int64_t product = 1, slot = 0;
    for (int i = count - 1, s = 0; i >= 0; i--, s++) {
	const int r = factorList[i];
	product *= r;
	std::int64_t odd = product;
	while (odd % 2 == 0) {
	    odd /= 2;
	}
	stages[s] = {r, product, slot, odd};
	slot += (product / r) * (r - 1);
    }
    bool done[64] = {};
    /* The longest stage of each group first, then the shorter ones from it. */
    for (int t = count - 1; t >= 0; t--) {
	if (done[t]) {
	    continue;
	}
	const Stage &top = stages[t];
	done[t] = true;
	if (top.r <= 8) {
	    FillStageOnce(twiddles + top.slot, top);
	} else {
	    FillStage(twiddles + top.slot, top);
	}
	const std::int64_t mTop = top.P / top.r;
	for (int s = t - 1; s >= 0; s--) {
	    const Stage &st = stages[s];
	    if (done[s] || st.odd != top.odd) {
		continue;
	    }
	    done[s] = true;
	    const int r = st.r;
	    const std::int64_t m = st.P / r, scale = top.P / st.P;
	    const double base = -kTwoPi / static_cast<double>(st.P);
	    Cx *out = twiddles + st.slot;
	    for (std::int64_t k = 0; k < m; k++) {
		for (int d = 1; d < r; d++) {
		    const std::int64_t kt = k * scale;
		    if (d < top.r && kt < mTop) {
			*out = twiddles[top.slot + kt * (top.r - 1) + (d - 1)];
		    } else {
			double theta = static_cast<double>(k * d) * base;
			*out = SinCos(theta);
		    }
		    out++;
		}
	    }
	}
    }
}

bool IsDirectLength(int n) {
    if (n < 1) {
	return false;
    }
    int list[64];
    const int count = factors(n, list);
    std::int64_t product = 1;
    for (int i = 0; i < count; i++) {
	product *= list[i];
    }
    return product == n;
}

bool ChirpLength(int n, int *padded) {
    if (n < 2) {
	return false;
    }
    const double e = std::ceil(std::log10(static_cast<double>(n)) / std::log10(2.0));
    const std::int64_t p = static_cast<std::int64_t>(std::pow(2.0, e));
    const std::int64_t need = 2 * static_cast<std::int64_t>(n) - 2;
    const std::int64_t m = (p >= need) ? p : 2 * p;
    /* The convolution is exact only when M >= 2N - 2. */
    if (m < need || m > INT_MAX) {
	return false;
    }
    *padded = static_cast<int>(m);
    return true;
}

std::size_t PlanBytes(int planned) {
    return offsetof(fft_plan, twiddles)
	    + static_cast<std::size_t>(planned) * sizeof(NumArray_Complex);
}

#ifdef MORLIX_TEST_HOOKS
/* Nonzero: transforms take the baseline kernels even where AVX2 runs. */
int fftForceBaseline = 0;
#endif

void mixed_radix_dit_rec(NumArray_Complex *out, const NumArray_Complex *in,
	const fft_plan *plan, int sign, int n, std::ptrdiff_t stride, int depth) {
    /* The sign is the same at every level: make it a constant of the code. */
#ifdef FFT_HAVE_WIDE
    static const bool wide = __builtin_cpu_supports("avx2");
    bool useWide = wide;
#ifdef MORLIX_TEST_HOOKS
    useWide = useWide && !fftForceBaseline;
#endif
    if (useWide) {
	if (sign > 0) {
	    wide::Transform<1>(plan, n, depth).Run(out, in, stride);
	} else {
	    wide::Transform<-1>(plan, n, depth).Run(out, in, stride);
	}
	return;
    }
#endif
    if (sign > 0) {
	base::Transform<1>(plan, n, depth).Run(out, in, stride);
    } else {
	base::Transform<-1>(plan, n, depth).Run(out, in, stride);
    }
}

int ExecPlan(fft_plan *plan, const NumArray_Complex *in, NumArray_Complex *out) {
    if (!plan->bluestein) {
	mixed_radix_dit_rec(out, in, plan, plan->sign, plan->n, 1, 0);
	return 0;
    }
    int padded;
    if (!ChirpLength(plan->n, &padded)) {
	return 1;
    }
    /* b, B, A, c of M elements and the chirp w of N, taken before the plan
     * is touched so that a failure leaves it as it was. */
    const std::size_t elements = 4 * static_cast<std::size_t>(padded)
	    + static_cast<std::size_t>(plan->n);
    Cx *work = static_cast<Cx *>(std::malloc(elements * sizeof(Cx)));
    if (work == nullptr) {
	return 1;
    }
    ChirpZ(plan, in, out, padded, work);
    std::free(work);
    return 0;
}

}  // namespace fft
}  // namespace morlix

using namespace morlix::fft;

extern "C" MORLIX_EXPORT fft_plan *
fft_init(int n, int sign) {
    /* Below 1 the factorisation would never end. */
    if (n < 1 || (sign != 1 && sign != -1)) {
	return nullptr;
    }
    const bool direct = IsDirectLength(n);
    int planned = n;
    if (!direct && !ChirpLength(n, &planned)) {
	return nullptr;
    }
    const std::size_t bytes = PlanBytes(planned);
    fft_plan *plan = static_cast<fft_plan *>(std::malloc(bytes));
    if (plan == nullptr) {
	return nullptr;
    }
    std::memset(plan, 0, offsetof(fft_plan, twiddles));
    plan->nfactors = factors(planned, plan->factors);
    longvectorN(plan->twiddles, plan->factors, plan->nfactors);
    /* The stages fill L - 1 slots; the last is never read but is defined. */
    plan->twiddles[planned - 1] = {0.0, 0.0};
    plan->bluestein = direct ? 0 : 1;
    plan->n = n;
    plan->sign = sign;
    if (sign == -1) {
	FlipTwiddleSigns(plan, planned);
    }
    return plan;
}

extern "C" MORLIX_EXPORT void
free_fft(fft_plan *plan) {
    std::free(plan);
}

extern "C" MORLIX_EXPORT void
fft_exec(fft_plan *plan, const NumArray_Complex *in, NumArray_Complex *out) {
    /* The exported form has no result; on a failed allocation out is left
     * as it was. */
    (void) ExecPlan(plan, in, out);
}
