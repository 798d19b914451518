// fft_exec against a plain scalar transcription of the recursive transform
// and the chirp-z steps, bit for bit. The library reorders independent
// sub-transforms and runs butterflies in vector lanes; neither may change a
// single operation, an addition order or the sign of a zero.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "morlix.h"

namespace morlix {
namespace fft {
// Checks each transform against a reference built from the plan's own factors and twiddles, so how
// those tables are used is tested, not what they hold. For each length the test draws an input,
// lets Reference fill the expected output, then runs fft_exec with fftForceBaseline at 0 and at 1.
// Reference goes straight to Recurse or, for a chirp-z plan, calls it three times around a
// pointwise product; Recurse hands small groups to Kernel. Both sides share one plan, and
// Reference conjugates its twiddles for a while, so they must be restored before fft_exec reads
// them.
extern int fftForceBaseline;
}
}  // namespace morlix

namespace {

using Cx = NumArray_Complex;

Cx Add(Cx a, Cx b) { return {a.re + b.re, a.im + b.im}; }
Cx Sub(Cx a, Cx b) { return {a.re - b.re, a.im - b.im}; }
Cx Twiddle(Cx a, Cx w) { return {a.re * w.re - a.im * w.im, w.re * a.im + w.im * a.re}; }

// cos and sin of 2 pi qj / n for the pairwise and generic odd schemes.
struct OddTable {
    double c[54], t[54];
};

OddTable Stored(int n) {
    OddTable tab{};
    // These literals carry eleven decimals, less than a double holds. More exact values would
    // change result bits and fail the comparison.
    const double c5[] = {1, 0.30901699437, -0.80901699437}, s5[] = {0, 0.95105651629, 0.58778525229};
    const double c7[] = {1, 0.62348980185, -0.22252093395, -0.9009688679},
                 s7[] = {0, 0.78183148246, 0.97492791218, 0.43388373911};
    const double *c = n == 5 ? c5 : c7, *t = n == 5 ? s5 : s7;
    for (int j = 0; j <= n / 2; j++) {
        tab.c[j] = c[j];
        tab.t[j] = t[j];
        // The upper half mirrors the lower: for n = 5, slot 3 gets c[2] and -t[2]. At j = 0 this
        // fills slot n, which an index reduced mod n does not reach.
        tab.c[n - j] = c[j];
        tab.t[n - j] = -t[j];
    }
    return tab;
}

OddTable Generic(int r) {
    OddTable tab{};
    for (int j = 1; j <= (r - 1) / 2; j++) {
        double theta = (j * 6.283185307179586) / r;
        tab.c[j] = std::cos(theta);
        tab.t[j] = std::sin(theta);
        tab.c[r - j] = tab.c[j];
        tab.t[r - j] = -tab.t[j];
    }
    return tab;
}

// Pairs x[j] with x[n - j], so outputs q and n - q share the cosine sum A and the sine sum T and
// differ only in the sign of T. With s = 1 the kernel is exp(-2 pi i qj / n).
void Odd(const Cx *x, Cx *X, int n, double s, const OddTable &tab) {
    const int h = (n - 1) / 2;
    Cx S[27], D[27];
    for (int j = 1; j <= h; j++) {
        S[j] = Add(x[j], x[n - j]);
        D[j] = Sub(x[j], x[n - j]);
    }
    X[0] = x[0];
    for (int j = 1; j <= h; j++) X[0] = Add(X[0], S[j]);
    for (int q = 1; q <= h; q++) {
        Cx A = x[0], T = {0, 0};
        for (int j = 1; j <= h; j++) {
            const int e = (q * j) % n;
            A.re = A.re + tab.c[e] * S[j].re;
            A.im = A.im + tab.c[e] * S[j].im;
            Cx term = {tab.t[e] * D[j].re, tab.t[e] * D[j].im};
            // The first term is assigned, not added to zero, because 0 + (-0) is +0 and would lose
            // the sign of a negative zero.
            T = j == 1 ? term : Add(T, term);
        }
        X[q] = {A.re + s * T.im, A.im - s * T.re};
        X[n - q] = {A.re - s * T.im, A.im + s * T.re};
    }
}

void Kernel(const Cx *x, Cx *X, int n, double s, const OddTable *generic) {
    switch (n) {
    case 1: X[0] = x[0]; break;
    case 2: X[0] = Add(x[0], x[1]); X[1] = Sub(x[0], x[1]); break;
    case 3: {
        Cx S = Add(x[1], x[2]);
        const double f = s * 0.86602540378;
        Cx D = {(x[1].re - x[2].re) * f, (x[1].im - x[2].im) * f};
        Cx A = {S.re * -0.5 + x[0].re, S.im * -0.5 + x[0].im};
        X[0] = Add(x[0], S);
        X[1] = {A.re + D.im, A.im - D.re};
        X[2] = {A.re - D.im, A.im + D.re};
        break;
    }
    case 4: {
        Cx A = Add(x[0], x[2]), B = Sub(x[0], x[2]), C = Add(x[1], x[3]);
        Cx E = {(x[1].re - x[3].re) * s, (x[1].im - x[3].im) * s};
        X[0] = Add(A, C);
        X[1] = {B.re + E.im, B.im - E.re};
        X[2] = Sub(A, C);
        X[3] = {B.re - E.im, B.im + E.re};
        break;
    }
    case 5: case 7: Odd(x, X, n, s, Stored(n)); break;
    case 8: {
        const double r8 = 0.7071067811865476;
        Cx A0 = Add(x[0], x[4]), B0 = Sub(x[0], x[4]);
        Cx S1 = Add(x[1], x[7]), D1 = Sub(x[1], x[7]);
        Cx S2 = Add(x[2], x[6]), D2 = Sub(x[2], x[6]);
        Cx S3 = Add(x[3], x[5]), D3 = Sub(x[3], x[5]);
        Cx G = {(S1.re - S3.re) * r8, (S1.im - S3.im) * r8};
        Cx U = {(D1.re + D3.re) * r8, (D1.im + D3.im) * r8};
        // Addition is not associative in floating point, so this grouping, S1 then S3 then S2, is
        // part of the expected result.
        X[0] = Add(Add(Add(A0, S1), S3), S2);
        X[4] = Add(Sub(Sub(A0, S1), S3), S2);
        Cx E = Sub(A0, S2), F = Sub(D1, D3);
        X[2] = {E.re + s * F.im, E.im - s * F.re};
        X[6] = {E.re - s * F.im, E.im + s * F.re};
        Cx P = Add(B0, G), V = Add(U, D2);
        X[1] = {P.re + s * V.im, P.im - s * V.re};
        X[7] = {P.re - s * V.im, P.im + s * V.re};
        Cx Q = Sub(B0, G), W = Sub(D2, U);
        X[3] = {Q.re - s * W.im, Q.im + s * W.re};
        X[5] = {Q.re + s * W.im, Q.im - s * W.re};
        break;
    }
    default: Odd(x, X, n, s, *generic); break;
    }
}

void Recurse(Cx *out, const Cx *in, const fft_plan *plan, int sign, int n, int stride, int depth) {
    const double s = sign;
    Cx x[53] = {}, X[53] = {};
    // Kernel has no case for 6, so that length is split by the plan's factors. The other lengths
    // up to 8 have fixed cases and need no generic table.
    if (n <= 8 && n != 6) {
        for (int j = 0; j < n; j++) x[j] = in[j * stride];
        Kernel(x, X, n, s, nullptr);
        for (int q = 0; q < n; q++) out[q] = X[q];
        return;
    }
    const int r = plan->factors[depth], m = n / r;
    // Sub-transform j takes every r-th input from j on and fills out[j * m] up to out[j * m + m -
    // 1]. Later ones still read the input, so in and out must not overlap.
    for (int j = 0; j < r; j++) {
        Recurse(out + j * m, in + j * stride, plan, sign, m, stride * r, depth + 1);
    }
    const OddTable generic = r > 8 ? Generic(r) : OddTable{};
    // A product with 1+0i is not a no-op: for a = (1, -0) the imaginary part becomes -0 + 0 = +0.
    // These radices therefore take the k = 0 inputs as they are.
    const bool skipUnit = r == 4 || r == 5 || r == 7;
    for (int k = 0; k < m; k++) {
        x[0] = out[k];
        for (int l = 0; l <= r - 2; l++) {
            const Cx a = out[k + (l + 1) * m];
            // A stage uses m * (r - 1) = n - m twiddles from index m - 1 to n - 2, and the next
            // larger stage starts at n - 1. With m = 3, r = 4 the last index is 2 + 2 * 3 + 2 =
            // 10.
            x[l + 1] = (skipUnit && k == 0) ? a : Twiddle(a, plan->twiddles[(m - 1) + k * (r - 1) + l]);
        }
        Kernel(x, X, r, s, &generic);
        for (int q = 0; q < r; q++) out[k + q * m] = X[q];
    }
}

Cx Times(Cx x, Cx w) { return {x.re * w.re - x.im * w.im, x.re * w.im + x.im * w.re}; }
Cx TimesConj(Cx x, Cx w) { return {x.re * w.re + x.im * w.im, x.im * w.re - x.re * w.im}; }

void Reference(fft_plan *plan, const Cx *in, Cx *out) {
    if (!plan->bluestein) {
        Recurse(out, in, plan, plan->sign, plan->n, 1, 0);
        return;
    }
    const int N = plan->n, s = plan->sign;
    int P = static_cast<int>(std::pow(2.0, std::ceil(std::log10(N) / std::log10(2.0))));
    // The wrapped chirp needs M >= 2N - 2. N = 4099 gives P = 8192, short of 8196, so M = 16384.
    const int M = P >= 2 * N - 2 ? P : 2 * P;
    std::vector<Cx> b(M), B(M), A(M), c(M), w(N);
    long long f = 0;
    for (int k = 0; k < N; k++) {
        double theta = (3.141592653589793 / N) * static_cast<double>(f);
        w[k] = {std::cos(theta), std::sin(theta)};
        b[k] = w[k];
        // Steps f from k^2 to (k + 1)^2, kept within 2N. For N = 472, k = 236 gives 55696 = 59 *
        // 944, so f stays at 944 and the sine is tiny but not zero.
        f += 2 * k + 1;
        while (f > 2LL * N) f -= 2LL * N;
    }
    for (int i = N; i <= M - N; i++) b[i] = {0, 0};
    // Makes b even, b[M - j] = b[j]. If M is exactly 2N - 2, j = N - 1 rewrites b[N - 1] with the
    // value it already has.
    for (int j = N - 1; j >= 1; j--) b[M - j] = w[j];
    const double inv = 1.0 / M;
    // Scaling by 1/M here means the inverse pass needs no division afterwards.
    for (Cx &v : b) v = {v.re * inv, v.im * inv};
    Recurse(B.data(), b.data(), plan, s, M, 1, 0);
    for (int k = 0; k < M; k++) b[k] = k < N ? (s == 1 ? TimesConj(in[k], w[k]) : Times(in[k], w[k])) : Cx{0, 0};
    Recurse(A.data(), b.data(), plan, s, M, 1, 0);
    for (int k = 0; k < M; k++) {
        // For s = -1 the factor is conj(B), which is the transform of the conjugate chirp because
        // b is even.
        A[k] = s == 1 ? Cx{A[k].re * B[k].re - A[k].im * B[k].im, A[k].re * B[k].im + B[k].re * A[k].im}
                      : Cx{A[k].re * B[k].re + A[k].im * B[k].im, B[k].re * A[k].im - A[k].re * B[k].im};
    }
    // The table belongs to sign s, so the pass with -s needs it conjugated. Negating twice
    // restores every bit, zeros included.
    for (int i = 0; i < M; i++) plan->twiddles[i].im = -plan->twiddles[i].im;
    Recurse(c.data(), A.data(), plan, -s, M, 1, 0);
    for (int i = 0; i < M; i++) plan->twiddles[i].im = -plan->twiddles[i].im;
    for (int k = 0; k < N; k++) out[k] = s == 1 ? TimesConj(c[k], w[k]) : Times(c[k], w[k]);
}

TEST(FftReference, EveryLengthAgreesBitForBit) {
    std::vector<int> lengths;
    for (int n = 1; n <= 420; n++) lengths.push_back(n);
    for (int n : {512, 729, 1000, 1024, 1155, 2809, 3125, 4096, 4913, 5040, 2401 * 2, 1 << 14,
                  8 * 11 * 13 * 17, 3 * 5 * 7 * 53, 4099}) {
        lengths.push_back(n);
    }
    // Chirp-z lengths where k^2 is a multiple of 2N for some k < N: there the
    // chirp's reduced f reaches 2N itself (theta = 2 pi, not 0).
    for (int n : {472, 488, 531, 536, 944, 1062, 4248, 6962}) {
        lengths.push_back(n);
    }
    std::mt19937 gen(42);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int n : lengths) {
        // Signed zeros in the input reach the twiddle products of k = 0.
        std::vector<Cx> x(n);
        for (int j = 0; j < n; j++) {
            x[j] = {u(gen), u(gen)};
            // The two patterns meet first at j = 16, which gives (-0, +0).
            if (j % 5 == 1) x[j].re = -0.0;
            if (j % 7 == 2) x[j].im = 0.0;
        }
        for (int sign : {1, -1}) {
            fft_plan *p = fft_init(n, sign);
            ASSERT_NE(p, nullptr);
            std::vector<Cx> want(n);
            Reference(p, x.data(), want.data());
            // The widest kernels this processor runs, then the baseline ones.
            for (int baseline : {0, 1}) {
                std::vector<Cx> got(n);
                morlix::fft::fftForceBaseline = baseline;
                fft_exec(p, x.data(), got.data());
                // Reset before the assertion, since a failing ASSERT_EQ leaves the test at once
                // and would keep the baseline forced for later code.
                morlix::fft::fftForceBaseline = 0;
                ASSERT_EQ(std::memcmp(got.data(), want.data(), n * sizeof(Cx)), 0)
                    << "n=" << n << " sign=" << sign << " baseline=" << baseline;
            }
            free_fft(p);
        }
    }
}

}  // namespace
