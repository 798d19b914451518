/*
 * fft.cpp --
 *
 *	FFT plans (radix list and twiddle table), the recursive mixed-radix
 *	decimation-in-time transform with its kernels, and plan execution,
 *	including Bluestein's chirp-z transform for lengths with a prime factor
 *	above 53.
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

/*
 * Complex values split into real and imaginary lanes. V is double for one
 * butterfly at a time, or a pair that runs two independent butterflies side
 * by side; each lane does exactly the scalar operations, so both widths
 * give identical bits.
 */
typedef double V2 __attribute__((vector_size(16)));
typedef long long I2 __attribute__((vector_size(16)));

template <typename V>
struct Z {
    V re, im;
};

template <typename V> FFT_INLINE Z<V> Add(Z<V> a, Z<V> b) {
    return {a.re + b.re, a.im + b.im};
}
template <typename V> FFT_INLINE Z<V> Sub(Z<V> a, Z<V> b) {
    return {a.re - b.re, a.im - b.im};
}
template <typename V> FFT_INLINE Z<V> Scale(Z<V> a, double f) {
    return {a.re * f, a.im * f};
}

/* a * w. The twiddle product and the chirp-z products all reduce to this:
 * they differ only in the order of commuting factors and terms. */
template <typename V> FFT_INLINE Z<V> Mul(Z<V> a, Z<V> w) {
    return {a.re * w.re - a.im * w.im, a.re * w.im + a.im * w.re};
}
/* a * conj(w). */
template <typename V> FFT_INLINE Z<V> MulConj(Z<V> a, Z<V> w) {
    return {a.re * w.re + a.im * w.im, a.im * w.re - a.re * w.im};
}

/*
 * a - i*s*t and a + i*s*t for the sign S (+1 or -1). The formulas read
 * (a.re + s*t.im, a.im - s*t.re); with s = -1, adding s*t.im is exactly
 * subtracting t.im, so the sign selects the operation instead of scaling.
 */
template <int S, typename V> FFT_INLINE Z<V> RotMinus(Z<V> a, Z<V> t) {
    if constexpr (S > 0) {
	return {a.re + t.im, a.im - t.re};
    } else {
	return {a.re - t.im, a.im + t.re};
    }
}
template <int S, typename V> FFT_INLINE Z<V> RotPlus(Z<V> a, Z<V> t) {
    return RotMinus<-S>(a, t);
}

template <typename V> FFT_INLINE V Pick(V a, V b, int i, int j);
template <> FFT_INLINE V2 Pick(V2 a, V2 b, int i, int j) {
#if defined(__clang__)
    return (i == 0) ? (j == 2 ? __builtin_shufflevector(a, b, 0, 2)
			      : __builtin_shufflevector(a, b, 0, 3))
		    : (j == 2 ? __builtin_shufflevector(a, b, 1, 2)
			      : __builtin_shufflevector(a, b, 1, 3));
#else
    return __builtin_shuffle(a, b, I2{i, j});
#endif
}

/* Lane i of the result comes from p[i * ls]. */
template <typename V> FFT_INLINE Z<V> Load(const Cx *p, std::ptrdiff_t ls);
template <> FFT_INLINE Z<double> Load(const Cx *p, std::ptrdiff_t) {
    return {p->re, p->im};
}
template <> FFT_INLINE Z<V2> Load(const Cx *p, std::ptrdiff_t ls) {
    V2 a, b;
    std::memcpy(&a, p, sizeof a);
    std::memcpy(&b, p + ls, sizeof b);
    return {Pick(a, b, 0, 2), Pick(a, b, 1, 3)};
}

template <typename V> FFT_INLINE void Store(Cx *p, std::ptrdiff_t ls, Z<V> z);
template <> FFT_INLINE void Store(Cx *p, std::ptrdiff_t, Z<double> z) {
    p->re = z.re;
    p->im = z.im;
}
template <> FFT_INLINE void Store(Cx *p, std::ptrdiff_t ls, Z<V2> z) {
    const V2 a = Pick(z.re, z.im, 0, 2), b = Pick(z.re, z.im, 1, 3);
    std::memcpy(p, &a, sizeof a);
    std::memcpy(p + ls, &b, sizeof b);
}

/*
 * Kernels: inputs x[0..N-1] and outputs X[0..N-1] in local storage, so a
 * butterfly reads all its inputs before any result is stored back.
 */

template <int S, typename V> FFT_INLINE void Kernel2(const Z<V> *x, Z<V> *X) {
    X[0] = Add(x[0], x[1]);
    X[1] = Sub(x[0], x[1]);
}

template <int S, typename V> FFT_INLINE void Kernel3(const Z<V> *x, Z<V> *X) {
    Z<V> Sm = Add(x[1], x[2]);
    constexpr double f = S * kSin3;
    Z<V> D = Scale(Sub(x[1], x[2]), f);
    Z<V> A = {Sm.re * -0.5 + x[0].re, Sm.im * -0.5 + x[0].im};
    X[0] = Add(x[0], Sm);
    X[1] = RotMinus<1>(A, D);
    X[2] = RotPlus<1>(A, D);
}

template <int S, typename V> FFT_INLINE void Kernel4(const Z<V> *x, Z<V> *X) {
    Z<V> A = Add(x[0], x[2]);
    Z<V> B = Sub(x[0], x[2]);
    Z<V> C = Add(x[1], x[3]);
    Z<V> E = Sub(x[1], x[3]);
    X[0] = Add(A, C);
    X[1] = RotMinus<S>(B, E);
    X[2] = Sub(A, C);
    X[3] = RotPlus<S>(B, E);
}

template <int S, typename V> FFT_INLINE void Kernel8(const Z<V> *x, Z<V> *X) {
    Z<V> A0 = Add(x[0], x[4]);
    Z<V> B0 = Sub(x[0], x[4]);
    Z<V> S1 = Add(x[1], x[7]), D1 = Sub(x[1], x[7]);
    Z<V> S2 = Add(x[2], x[6]), D2 = Sub(x[2], x[6]);
    Z<V> S3 = Add(x[3], x[5]), D3 = Sub(x[3], x[5]);
    Z<V> G = Scale(Sub(S1, S3), kSqrtHalf);
    Z<V> U = Scale(Add(D1, D3), kSqrtHalf);
    Z<V> E = Sub(A0, S2);
    Z<V> F = Sub(D1, D3);
    Z<V> P = Add(B0, G);
    Z<V> Vv = Add(U, D2);
    Z<V> Q = Sub(B0, G);
    Z<V> W = Sub(D2, U);
    X[0] = Add(Add(Add(A0, S1), S3), S2);
    X[4] = Add(Sub(Sub(A0, S1), S3), S2);
    X[2] = RotMinus<S>(E, F);
    X[6] = RotPlus<S>(E, F);
    X[1] = RotMinus<S>(P, Vv);
    X[7] = RotPlus<S>(P, Vv);
    X[3] = RotPlus<S>(Q, W);
    X[5] = RotMinus<S>(Q, W);
}

/*
 * Odd radix n = 2h + 1 from cosine and sine tables over 0..n-1. The pairwise
 * scheme of 5 and 7 points and the generic prime butterfly are the same
 * computation; only the origin of the tables differs. R is the radix when
 * known at compile time, 0 for the generic one (r at run time).
 */
template <int R, int S, typename V>
FFT_INLINE void OddKernel(const Z<V> *x, Z<V> *X, int r, const double *cs,
	const double *sn) {
    constexpr int kHalf = ((R > 0 ? R : kMaxRadix) - 1) / 2;
    const int n = R > 0 ? R : r;
    const int h = (n - 1) / 2;
    Z<V> Sj[kHalf + 1], Dj[kHalf + 1];
    FFT_UNROLL
    for (int j = 1; j <= h; j++) {
	Sj[j] = Add(x[j], x[n - j]);
	Dj[j] = Sub(x[j], x[n - j]);
    }
    Z<V> X0 = x[0];
    FFT_UNROLL
    for (int j = 1; j <= h; j++) {
	X0 = Add(X0, Sj[j]);
    }
    FFT_UNROLL
    for (int q = 1; q <= h; q++) {
	/* qj mod n, stepped; never 0 since n is prime. */
	int idx = q;
	Z<V> A = {x[0].re + cs[idx] * Sj[1].re, x[0].im + cs[idx] * Sj[1].im};
	Z<V> T = Scale(Dj[1], sn[idx]);
	FFT_UNROLL
	for (int j = 2; j <= h; j++) {
	    idx += q;
	    if (idx >= n) {
		idx -= n;
	    }
	    A.re = A.re + cs[idx] * Sj[j].re;
	    A.im = A.im + cs[idx] * Sj[j].im;
	    T.re = T.re + sn[idx] * Dj[j].re;
	    T.im = T.im + sn[idx] * Dj[j].im;
	}
	X[q] = RotMinus<S>(A, T);
	X[n - q] = RotPlus<S>(A, T);
    }
    X[0] = X0;
}

/* Full-circle tables of the 5- and 7-point stored constants. */
template <int R>
struct StoredTables {
    double cs[R];
    double sn[R];
    constexpr StoredTables(const double *c, const double *t) : cs(), sn() {
	for (int j = 0; j <= R / 2; j++) {
	    cs[j] = c[j];
	    sn[j] = t[j];
	}
	for (int j = R / 2 + 1; j < R; j++) {
	    cs[j] = c[R - j];
	    sn[j] = -t[R - j];
	}
    }
};
constexpr StoredTables<5> kTab5(kCos5, kSin5);
constexpr StoredTables<7> kTab7(kCos7, kSin7);

/* Sines and cosines of a generic radix. */
struct PrimeTables {
    double cs[kMaxRadix];
    double sn[kMaxRadix];
    void Fill(int r) {
	const int h = (r - 1) / 2;
	cs[0] = 1.0;
	sn[0] = 0.0;
	for (int j = 1; j <= h; j++) {
	    const double theta = (j * kTwoPi) / r;
	    cs[j] = std::cos(theta);
	    sn[j] = std::sin(theta);
	}
	for (int j = h + 1; j < r; j++) {
	    cs[j] = cs[r - j];
	    sn[j] = -sn[r - j];
	}
    }
};

/* The butterfly of radix R (R = 0: generic prime r with tables tab). */
template <int R, int S, typename V>
FFT_INLINE void Kernel(const Z<V> *x, Z<V> *X, int r, const PrimeTables *tab) {
    if constexpr (R == 2) {
	Kernel2<S>(x, X);
    } else if constexpr (R == 3) {
	Kernel3<S>(x, X);
    } else if constexpr (R == 4) {
	Kernel4<S>(x, X);
    } else if constexpr (R == 5) {
	OddKernel<5, S>(x, X, 5, kTab5.cs, kTab5.sn);
    } else if constexpr (R == 7) {
	OddKernel<7, S>(x, X, 7, kTab7.cs, kTab7.sn);
    } else if constexpr (R == 8) {
	Kernel8<S>(x, X);
    } else {
	static_assert(R == 0, "no kernel of this size");
	OddKernel<0, S>(x, X, r, tab->cs, tab->sn);
    }
    (void) r;
    (void) tab;
}

/*
 * Element strides of a run of kernels: element e of lane i is read at
 * src[i * srcLane + e * srcElem] and result q written at
 * dst[i * dstLane + q * dstElem].
 */
struct Strides {
    std::ptrdiff_t srcLane, srcElem, dstLane, dstElem;
};

/* One kernel of N points per lane of V, without twiddles. */
template <int N, int S, typename V>
FFT_INLINE void KernelStep(Cx *dst, const Cx *src, const Strides &st) {
    Z<V> x[N], X[N];
    FFT_UNROLL
    for (int e = 0; e < N; e++) {
	x[e] = Load<V>(src + e * st.srcElem, st.srcLane);
    }
    Kernel<N, S, V>(x, X, N, nullptr);
    FFT_UNROLL
    for (int q = 0; q < N; q++) {
	Store<V>(dst + q * st.dstElem, st.dstLane, X[q]);
    }
}

/* `count` kernels of N points, two at a time, the odd one alone. */
template <int N, int S>
void KernelRun(Cx *dst, const Cx *src, std::ptrdiff_t count, const Strides &st) {
    std::ptrdiff_t i = 0;
    for (; i + 2 <= count; i += 2) {
	KernelStep<N, S, V2>(dst + i * st.dstLane, src + i * st.srcLane, st);
    }
    if (i < count) {
	KernelStep<N, S, double>(dst + i * st.dstLane, src + i * st.srcLane, st);
    }
}

/* Butterfly k (and k + 1 for a pair) of a level of radix R over out. */
template <int R, int S, typename V>
FFT_INLINE void ButterflyStep(Cx *out, const Cx *tw, std::ptrdiff_t m,
	std::ptrdiff_t k, int r, const PrimeTables *tab) {
    constexpr int kMax = R > 0 ? R : kMaxRadix;
    const int n = R > 0 ? R : r;
    Z<V> x[kMax], X[kMax];
    x[0] = Load<V>(out + k, 1);
    FFT_UNROLL
    for (int l = 1; l < n; l++) {
	x[l] = Mul(Load<V>(out + k + l * m, 1),
		Load<V>(tw + k * (n - 1) + (l - 1), n - 1));
    }
    Kernel<R, S, V>(x, X, r, tab);
    FFT_UNROLL
    for (int q = 0; q < n; q++) {
	Store<V>(out + k + q * m, 1, X[q]);
    }
}

/* The k = 0 butterfly of the radices whose unit twiddles are skipped. */
template <int R, int S>
FFT_INLINE void FirstButterflyUntwiddled(Cx *out, std::ptrdiff_t m) {
    Z<double> x[R], X[R];
    FFT_UNROLL
    for (int l = 0; l < R; l++) {
	x[l] = Load<double>(out + l * m, 1);
    }
    Kernel<R, S, double>(x, X, R, nullptr);
    FFT_UNROLL
    for (int q = 0; q < R; q++) {
	Store<double>(out + q * m, 1, X[q]);
    }
}

/* All m butterflies of a level, in `count` blocks `step` elements apart.
 * The radices 4, 5 and 7 take the inputs of k = 0 without multiplying by
 * their unit twiddles; 3, 8 and the generic radix multiply also there. */
template <int R, int S>
void RadixStage(Cx *out, const Cx *tw, std::ptrdiff_t m, int r,
	const PrimeTables *tab, int count, std::ptrdiff_t step) {
    constexpr bool kSkipFirst = (R == 4 || R == 5 || R == 7);
    for (int i = 0; i < count; i++, out += step) {
	std::ptrdiff_t k = 0;
	if constexpr (kSkipFirst) {
	    FirstButterflyUntwiddled<R, S>(out, m);
	    k = 1;
	}
	for (; k + 2 <= m; k += 2) {
	    ButterflyStep<R, S, V2>(out, tw, m, k, r, tab);
	}
	if (k < m) {
	    ButterflyStep<R, S, double>(out, tw, m, k, r, tab);
	}
    }
}

/* Runs Op<R, S> for a radix (or kernel size) known only at run time; false
 * for the generic radix. */
template <template <int, int> class Op, int S, typename... Args>
inline bool WithRadix(int r, Args &&...args) {
    switch (r) {
    case 2: Op<2, S>::Run(args...); return true;
    case 3: Op<3, S>::Run(args...); return true;
    case 4: Op<4, S>::Run(args...); return true;
    case 5: Op<5, S>::Run(args...); return true;
    case 7: Op<7, S>::Run(args...); return true;
    case 8: Op<8, S>::Run(args...); return true;
    default: return false;
    }
}

template <int N, int S> struct KernelsOp {
    static void Run(Cx *dst, const Cx *src, std::ptrdiff_t count,
	    const Strides &st) {
	KernelRun<N, S>(dst, src, count, st);
    }
};

template <int R, int S> struct StageOp {
    static void Run(Cx *out, const Cx *tw, std::ptrdiff_t m, int r, int count,
	    std::ptrdiff_t step) {
	RadixStage<R, S>(out, tw, m, r, nullptr, count, step);
    }
};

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

inline bool IsKernelSize(int n) {
    return (n >= 1 && n <= 5) || n == 7 || n == 8;
}

/*
 * One recursive transform (mixed_radix_dit_rec), reorganised without
 * changing any operation: the levels of the recursion down to the first
 * sub-length of kernel size (the leaves, all at the same depth) are known in
 * advance, so the walk can visit independent sub-transforms in the order
 * that suits the caches and run them two at a time in vector lanes. Every
 * kernel and butterfly sees exactly the inputs it sees in the recursion, so
 * the bits agree.
 */
template <int S>
class Transform {
  public:
    Transform(const fft_plan *plan, int n, int depth) : plan_(plan) {
	/* Level i has radix r_[i] and sub-length len_[i + 1]; the leaves have
	 * length len_[levels_]. weight_[i] is the input step of digit i. */
	len_[0] = n;
	std::ptrdiff_t weight = 1;
	while (!IsKernelSize(len_[levels_])) {
	    const int r = plan->factors[depth + levels_];
	    r_[levels_] = r;
	    weight_[levels_] = weight;
	    weight *= r;
	    len_[levels_ + 1] = len_[levels_] / r;
	    levels_++;
	}
	leafStride_ = weight;
	for (int i = 0; i < levels_; i++) {
	    tab_[i] = IsKernelSize(r_[i]) ? nullptr : TableFor(r_[i]);
	}
    }

    /*
     * Depth first as in the recursion, but four neighbouring values of the
     * first digit go together at every depth: their inputs share cache
     * lines, so each line is read once, and the four output blocks are
     * still in cache for their butterflies. The first level's butterflies
     * run last, over the whole output.
     */
    void Run(Cx *out, const Cx *in, std::ptrdiff_t stride) const {
	if (levels_ == 0) {
	    RunLeaves(out, in, 1, Strides{0, stride, 0, 1});
	    return;
	}
	constexpr int kGroup = 4;
	for (int g = 0; g < r_[0]; g += kGroup) {
	    const int count = r_[0] - g < kGroup ? r_[0] - g : kGroup;
	    Group(out + static_cast<std::ptrdiff_t>(g) * len_[1], in + g * stride,
		    stride, count, 1);
	}
	LevelStage(out, 0, 1);
    }

  private:
    static constexpr int kMaxLevels = 32;
    /* At most 8 factors of 11 or more fit a 32-bit length. */
    static constexpr int kMaxTables = 8;

    const PrimeTables *TableFor(int r) {
	for (int t = 0; t < nTables_; t++) {
	    if (tableRadix_[t] == r) {
		return &tables_[t];
	    }
	}
	tableRadix_[nTables_] = r;
	tables_[nTables_].Fill(r);
	return &tables_[nTables_++];
    }

    /*
     * `count` nodes at depth `level` whose digits differ only in the first
     * one: node i reads its inputs from in + i*stride with the step
     * weight_[level]*stride and writes its block of len_[level] elements
     * at out + i*len_[1].
     */
    void Group(Cx *out, const Cx *in, std::ptrdiff_t stride, int count,
	    int level) const {
	if (level == levels_) {
	    RunLeaves(out, in, count,
		    Strides{stride, leafStride_ * stride, len_[1], 1});
	    return;
	}
	const std::ptrdiff_t sub = len_[level + 1];
	for (int d = 0; d < r_[level]; d++) {
	    Group(out + d * sub, in + d * weight_[level] * stride, stride, count,
		    level + 1);
	}
	LevelStage(out, level, count);
    }

    void RunLeaves(Cx *out, const Cx *in, std::ptrdiff_t count,
	    const Strides &st) const {
	const int K = len_[levels_];
	if (K == 1) {
	    for (std::ptrdiff_t i = 0; i < count; i++) {
		out[i * st.dstLane] = in[i * st.srcLane];
	    }
	} else {
	    WithRadix<KernelsOp, S>(K, out, in, count, st);
	}
    }

    /* The butterflies of `level` over `count` blocks len_[1] apart. */
    void LevelStage(Cx *out, int level, int count) const {
	const int r = r_[level];
	const std::ptrdiff_t m = len_[level + 1];
	const Cx *tw = plan_->twiddles + (m - 1);
	if (!WithRadix<StageOp, S>(r, out, tw, m, r, count, len_[1])) {
	    RadixStage<0, S>(out, tw, m, r, tab_[level], count, len_[1]);
	}
    }

    const fft_plan *plan_;
    int levels_ = 0;
    int r_[kMaxLevels];
    int len_[kMaxLevels + 1];
    std::ptrdiff_t weight_[kMaxLevels];
    std::ptrdiff_t leafStride_;
    const PrimeTables *tab_[kMaxLevels];
    PrimeTables tables_[kMaxTables];
    int tableRadix_[kMaxTables];
    int nTables_ = 0;
};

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

void mixed_radix_dit_rec(NumArray_Complex *out, const NumArray_Complex *in,
	const fft_plan *plan, int sign, int n, std::ptrdiff_t stride, int depth) {
    /* The sign is the same at every level: make it a constant of the code. */
    if (sign > 0) {
	Transform<1>(plan, n, depth).Run(out, in, stride);
    } else {
	Transform<-1>(plan, n, depth).Run(out, in, stride);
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
