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

namespace {

/* The slot formula itself: every slot from its own sine and cosine. */
void FillStagesDirectly(NumArray_Complex *twiddles, const int *factorList, int count) {
    std::int64_t product = 1;
    std::size_t slot = 0;
    for (int i = count - 1; i >= 0; i--) {
	const int r = factorList[i];
	product *= r;
	const std::int64_t m = product / r;
	const double base = -kTwoPi / static_cast<double>(product);
	for (std::int64_t k = 0; k < m; k++) {
	    for (int l = 0; l <= r - 2; l++) {
		double theta = static_cast<double>(k * (l + 1)) * base;
		twiddles[slot++] = SinCos(theta);
	    }
	}
    }
}

}  // namespace

/*
 * Slot (k, l) of the stage of length P holds the angle j * base with
 * j = k(l + 1) and base = -2 pi / P. Many slots share an angle: within a
 * stage j repeats (k(l + 1) = k'(l' + 1)), and a stage of length P / 2^t has
 * a base exactly 2^t times that of length P, so its angle j is the angle
 * j * 2^t of the longer stage, the same double. The stages whose lengths
 * differ by a power of two therefore share their sines and cosines, indexed
 * by the angle's multiple J of the longest one's base: each distinct angle
 * is computed once and copied, bits and all. J is taken a window at a time,
 * so that the table of computed angles stays small and in cache.
 */
void longvectorN(NumArray_Complex *twiddles, const int *factorList, int count) {
    struct Stage {
	int r;
	std::int64_t P, slot;
	std::int64_t odd;	/* P without its factors 2 */
    };
    constexpr std::int64_t kWindow = 4096;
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
    Cx *cache = static_cast<Cx *>(std::malloc(kWindow * sizeof(Cx)));
    if (cache == nullptr) {
	FillStagesDirectly(twiddles, factorList, count);
	return;
    }
    bool done[64] = {};
    for (int g = 0; g < count; g++) {
	if (done[g]) {
	    continue;
	}
	std::int64_t top = 0;
	for (int s = g; s < count; s++) {
	    if (stages[s].odd == stages[g].odd && stages[s].P > top) {
		top = stages[s].P;
	    }
	}
	for (std::int64_t w0 = 0; w0 < top; w0 += kWindow) {
	    const std::int64_t w1 = top - w0 < kWindow ? top : w0 + kWindow;
	    /* A NaN cosine marks an angle not computed yet. */
	    for (std::int64_t j = 0; j < w1 - w0; j++) {
		cache[j].re = NAN;
	    }
	    for (int s = g; s < count; s++) {
		const Stage &st = stages[s];
		if (st.odd != stages[g].odd) {
		    continue;
		}
		done[s] = true;
		const int r = st.r;
		const std::int64_t m = st.P / r, scale = top / st.P;
		const double base = -kTwoPi / static_cast<double>(st.P);
		for (int d = 1; d < r; d++) {
		    /* The k whose J = k * d * scale falls in this window. */
		    const std::int64_t step = d * scale;
		    const std::int64_t lo = (w0 + step - 1) / step;
		    std::int64_t hi = (w1 + step - 1) / step;
		    if (hi > m) {
			hi = m;
		    }
		    Cx *out = twiddles + st.slot + (d - 1);
		    for (std::int64_t k = lo; k < hi; k++) {
			Cx &c = cache[k * step - w0];
			if (c.re != c.re) {
			    double theta = static_cast<double>(k * d) * base;
			    c = SinCos(theta);
			}
			out[k * (r - 1)] = c;
		    }
		}
	    }
	}
    }
    std::free(cache);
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
