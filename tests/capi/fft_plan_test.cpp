// FFT plans (radix lists, twiddle table, chirp-z sizing) and plan execution
// against a direct DFT evaluated in long double.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "fft/fft.h"
#include "morlix.h"

namespace {

using Cx = NumArray_Complex;

// Lets each test hold a plan in a unique_ptr, so it is released on every exit, including the early
// return of a failed ASSERT. unique_ptr never calls its deleter on null, so a refused plan does
// not reach free_fft.
struct PlanDeleter {
    void operator()(fft_plan *p) const { free_fft(p); }
};
using Plan = std::unique_ptr<fft_plan, PlanDeleter>;

// Copies only the first nfactors entries, in stored order. The twiddle table runs the other way:
// its first slots belong to the last radix in this list.
std::vector<int> Radices(const fft_plan *p) {
    return std::vector<int>(p->factors, p->factors + p->nfactors);
}

// Compares representations rather than values: 0.0 == -0.0 is true, but their bits differ, and
// several tests depend on that sign.
uint64_t Bits(double x) {
    uint64_t u;
    std::memcpy(&u, &x, sizeof u);
    return u;
}

// The fixed seed makes a failure repeatable. Each element draws re before im, so swapping the two
// lines changes every input.
std::vector<Cx> RandomVector(int n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<Cx> x(n);
    for (Cx &c : x) {
        c.re = u(gen);
        c.im = u(gen);
    }
    return x;
}

// Normwise relative error of y against sum_j x_j exp(-2 pi i sign jq/n),
// evaluated in long double with exactly reduced angles.
double DftError(const std::vector<Cx> &x, const std::vector<Cx> &y, int sign) {
    const size_t n = x.size();
    const long double pi = 3.141592653589793238462643383279502884L;
    std::vector<long double> c(n), s(n);
    // Tabulates the n distinct roots once, so the double loop below does no trigonometry. With
    // sign 1 the exponent is negative, the forward direction.
    for (size_t e = 0; e < n; e++) {
        long double theta = -2.0L * pi * sign * static_cast<long double>(e) / n;
        c[e] = cosl(theta);
        s[e] = sinl(theta);
    }
    long double num = 0, den = 0;
    for (size_t q = 0; q < n; q++) {
        long double re = 0, im = 0;
        for (size_t j = 0; j < n; j++) {
            // Reducing jq in integers is exact, which keeps large products from costing accuracy
            // in the angle. For n = 8, j = 3, q = 7 the product 21 becomes entry 5.
            size_t e = (j * q) % n;
            re += x[j].re * c[e] - x[j].im * s[e];
            im += x[j].re * s[e] + x[j].im * c[e];
        }
        long double dr = y[q].re - re, di = y[q].im - im;
        num += dr * dr + di * di;
        den += re * re + im * im;
    }
    // An all-zero reference has no norm to divide by, so the absolute error is returned instead. A
    // NaN in y carries through to the result and fails the caller's EXPECT_LE.
    return den == 0 ? static_cast<double>(sqrtl(num)) : static_cast<double>(sqrtl(num / den));
}

TEST(FftPlan, RadixListsAndPaths) {
    struct Case {
        int n;
        bool chirp;
        // The length the radices multiply to: n itself for a direct plan, the padded length for
        // chirp-z. It is compared only in chirp-z cases.
        int planned;
        std::vector<int> radices;
    };
    // The direct cases list radices in descending order and take 8 before 4 or 2, so 16 is {8, 2}
    // and not {4, 4}. A prime factor of 53 still plans directly, while 59 goes to chirp-z, and so
    // does 472 = 8 * 59. Length 1 has no stages at all.
    const Case cases[] = {
        {1, false, 1, {}},
        {2, false, 2, {2}},
        {8, false, 8, {8}},
        {16, false, 16, {8, 2}},
        {32, false, 32, {8, 4}},
        {64, false, 64, {8, 8}},
        {12, false, 12, {4, 3}},
        {6, false, 6, {3, 2}},
        {24, false, 24, {8, 3}},
        {36, false, 36, {4, 3, 3}},
        {48, false, 48, {8, 3, 2}},
        {88, false, 88, {11, 8}},
        {143, false, 143, {13, 11}},
        {19, false, 19, {19}},
        {38, false, 38, {19, 2}},
        {361, false, 361, {19, 19}},
        {2809, false, 2809, {53, 53}},
        {1155, false, 1155, {11, 7, 5, 3}},
        {4 * 5 * 7 * 53, false, 4 * 5 * 7 * 53, {53, 7, 5, 4}},
        // Chirp-z: the plan describes the padded power of two.
        {59, true, 128, {8, 8, 2}},
        {67, true, 256, {8, 8, 4}},
        {257, true, 512, {8, 8, 8}},  // M = 2N - 2 exactly
        {472, true, 1024, {8, 8, 8, 2}},
        {2049, true, 4096, {8, 8, 8, 8}},
        {4097, true, 8192, {8, 8, 8, 8, 2}},
    };
    for (const Case &c : cases) {
        for (int sign : {1, -1}) {
            SCOPED_TRACE(testing::Message() << "n=" << c.n << " sign=" << sign);
            Plan p(fft_init(c.n, sign));
            ASSERT_NE(p, nullptr);
            // The plan keeps the caller's length even when its radices describe the padded one.
            EXPECT_EQ(p->n, c.n);
            EXPECT_EQ(p->sign, sign);
            EXPECT_EQ(p->bluestein, c.chirp ? 1 : 0);
            EXPECT_EQ(Radices(p.get()), c.radices);
            int padded = 0;
            EXPECT_EQ(morlix::fft::IsDirectLength(c.n), !c.chirp);
            if (c.chirp) {
                ASSERT_TRUE(morlix::fft::ChirpLength(c.n, &padded));
                // The padded length is the smallest power of two not below 2N - 2. For 59 that is
                // 128 (from 116), for 67 it is 256 (from 132), and for 2049 it is exactly 4096.
                EXPECT_EQ(padded, c.planned);
            }
        }
    }
}

// Three kinds of refusal, each reported as null: lengths below 1, signs other than 1 and -1, and
// chirp-z lengths whose padding overflows an int.
TEST(FftPlan, RefusesWhatItCannotPlan) {
    EXPECT_EQ(fft_init(0, 1), nullptr);
    EXPECT_EQ(fft_init(-7, 1), nullptr);
    EXPECT_EQ(fft_init(INT32_MIN, -1), nullptr);
    EXPECT_EQ(fft_init(8, 0), nullptr);
    EXPECT_EQ(fft_init(8, 2), nullptr);
    EXPECT_EQ(fft_init(8, -2), nullptr);
    // 2^30 + 3 is prime: its padded length 2^32 does not fit 32 bits.
    int padded = 0;
    EXPECT_FALSE(morlix::fft::ChirpLength((1 << 30) + 3, &padded));
    EXPECT_EQ(fft_init((1 << 30) + 3, 1), nullptr);
    // The largest chirp-z length that still fits: 2^29 + 1 (P = 2^30 = 2N - 2).
    ASSERT_TRUE(morlix::fft::ChirpLength((1 << 29) + 1, &padded));
    EXPECT_EQ(padded, 1 << 30);
    // Here 2N - 2 is 2^30 + 4, so the next power of two is 2^31, one more than an int can hold.
    EXPECT_FALSE(morlix::fft::ChirpLength((1 << 29) + 3, &padded));
}

TEST(FftPlan, TwiddleTableOfSix) {
    // {3, 2}: stage P = 2 in slot 0, stage P = 6 (k = 0, 1) in slots 1..4,
    // the last slot never filled and zeroed.
    Plan f(fft_init(6, 1)), b(fft_init(6, -1));
    ASSERT_NE(f, nullptr);
    ASSERT_NE(b, nullptr);
    const double base = -6.283185307179586 / 6;
    // These slots have k = 0, so the angle is 0 * base = -0.0 and its sine is -0.0. The inverse
    // plan negates the sine, giving +0.0. Only a bit comparison can tell the two apart.
    for (int slot : {0, 1, 2}) {
        EXPECT_EQ(f->twiddles[slot].re, 1.0);
        EXPECT_EQ(Bits(f->twiddles[slot].im), Bits(-0.0)) << slot;
        EXPECT_EQ(Bits(b->twiddles[slot].im), Bits(0.0)) << slot;
    }
    // This k is the whole product k(l + 1) of the P = 6 stage: slots 3 and 4 hold one and two
    // sixths of a turn. The inverse table shares the cosines and flips the sign of the sines.
    for (int k : {1, 2}) {
        const Cx &w = f->twiddles[2 + k];
        EXPECT_EQ(Bits(w.re), Bits(std::cos(k * base)));
        EXPECT_EQ(Bits(w.im), Bits(std::sin(k * base)));
        EXPECT_EQ(Bits(b->twiddles[2 + k].re), Bits(w.re));
        EXPECT_EQ(Bits(b->twiddles[2 + k].im), Bits(-w.im));
    }
    // The stages fill 1 + 4 = 5 of the six slots.
    EXPECT_EQ(f->twiddles[5].re, 0.0);
    EXPECT_EQ(f->twiddles[5].im, 0.0);
}

TEST(FftPlan, TwiddleSlotsHoldTheirStageRoots) {
    // Slot (P/r - 1) + k(r - 1) + l holds exp(-2 pi i k(l + 1)/P).
    Plan p(fft_init(1155, 1));
    ASSERT_NE(p, nullptr);
    const int radices[] = {11, 7, 5, 3};
    const long double pi = 3.141592653589793238462643383279502884L;
    int P = 1;
    // Walks the radices from last to first, so P grows 3, 15, 105, 1155 and the stages start at
    // slots 0, 2, 14 and 104. For P = 15, k = 2, l = 3 the slot is 2 + 2 * 4 + 3 = 13, holding
    // exp(-2 pi i 8/15).
    for (int i = 3; i >= 0; i--) {
        const int r = radices[i];
        P *= r;
        const int m = P / r;
        for (int k = 0; k < m; k++) {
            for (int l = 0; l < r - 1; l++) {
                const Cx &w = p->twiddles[(m - 1) + k * (r - 1) + l];
                long double theta = -2.0L * pi * k * (l + 1) / P;
                EXPECT_NEAR(w.re, static_cast<double>(cosl(theta)), 1e-15);
                EXPECT_NEAR(w.im, static_cast<double>(sinl(theta)), 1e-15);
            }
        }
    }
}

// The plan computes each distinct angle once and copies it to every slot
// that shares it, also across stages whose lengths differ by a power of two.
// Every slot must still hold the bits of its own formula: cos and sin of
// (k(l + 1) as a double) times -6.283185307179586 / P.
TEST(FftPlan, TwiddleTableHoldsTheBitsOfEverySlotsOwnFormula) {
    std::vector<int> lengths;
    for (int n = 1; n <= 600; n++) lengths.push_back(n);
    for (int n : {1024, 2048, 4096, 1 << 16, 1 << 17, 1 << 20, 59049 * 4, 78125 * 8, 3 * 5 * 7 * 1024,
                  2 * 3 * 4 * 5 * 7 * 8 * 11, 53 * 53 * 8, 19 * 1024 * 3, 4099, 65537}) {
        lengths.push_back(n);
    }
    for (int n : lengths) {
        for (int sign : {1, -1}) {
            Plan p(fft_init(n, sign));
            ASSERT_NE(p, nullptr) << n;
            // slot is never reset between stages, so the walk also proves that the stages lie end
            // to end without gaps.
            int64_t P = 1, slot = 0;
            long bad = 0;
            for (int i = p->nfactors - 1; i >= 0; i--) {
                const int r = p->factors[i];
                P *= r;
                const int64_t m = P / r;
                const double base = -6.283185307179586 / static_cast<double>(P);
                for (int64_t k = 0; k < m; k++) {
                    for (int l = 0; l <= r - 2; l++, slot++) {
                        // The product is formed in integers and converted before the one
                        // multiplication by base. Another order, such as (k * base) * (l + 1), can
                        // round differently and miss the expected bits.
                        const double theta = static_cast<double>(k * (l + 1)) * base;
                        const double im = sign == 1 ? std::sin(theta) : -std::sin(theta);
                        // Mismatches are counted, at most one per slot, and checked once per plan,
                        // since the longest table here has over a million slots.
                        bad += Bits(p->twiddles[slot].re) != Bits(std::cos(theta)) ||
                               Bits(p->twiddles[slot].im) != Bits(im);
                    }
                }
            }
            EXPECT_EQ(bad, 0) << "n=" << n << " sign=" << sign;
            int planned = n;
            if (p->bluestein) {
                ASSERT_TRUE(morlix::fft::ChirpLength(n, &planned));
            }
            // A stage fills m(r - 1) = P - P/r slots, and these differences telescope to the
            // planned length minus 1. Length 1 has no stages and fills none.
            EXPECT_EQ(slot, planned - 1) << n;
        }
    }
}

// Planned lengths with a radix 3, 5 or 7 carry the 11-digit stored constants
// (each off by up to 8.7e-12); all others only double rounding.
double Tolerance(const fft_plan *p) {
    int coarse = 0;
    for (int i = 0; i < p->nfactors; i++) {
        coarse += p->factors[i] == 3 || p->factors[i] == 5 || p->factors[i] == 7;
    }
    // The allowance grows with the number of coarse stages: 48 = {8, 3, 2} gets 2.5e-11, and 343
    // with three sevens 7.5e-11. Chirp-z plans hold only radices 8, 4 and 2, so they must meet the
    // tight bound.
    return coarse ? 2.5e-11 * coarse : 2e-15;
}

TEST(FftExec, MatchesTheDirectSum) {
    const int lengths[] = {
        1, 2, 3, 4, 5, 7, 8,                 // leaf kernels
        6, 9, 10, 12, 16, 25, 36, 49, 64,    // butterflies of 3, 5, 4, 8, 7
        40, 96, 343, 512, 1000, 4096,        // deeper mixes of those
        11, 13, 19, 53,                      // generic radix, one butterfly
        22, 88, 121, 143, 2809,              // generic radix over sub-transforms
        48, 1155,                            // mixed radices
        59, 67, 257, 472, 2049, 4097,        // chirp-z
    };
    for (int n : lengths) {
        for (int sign : {1, -1}) {
            SCOPED_TRACE(testing::Message() << "n=" << n << " sign=" << sign);
            Plan p(fft_init(n, sign));
            ASSERT_NE(p, nullptr);
            std::vector<Cx> x = RandomVector(n, 1000u + n), y(n);
            fft_exec(p.get(), x.data(), y.data());
            // The error is measured over the whole vector, so a small output element is not held
            // to its own relative accuracy.
            EXPECT_LE(DftError(x, y, sign), Tolerance(p.get()));
        }
    }
}

TEST(FftExec, ThreePointImpulseUsesTheStoredConstant) {
    Plan p(fft_init(3, 1));
    const Cx x[3] = {{0, 0}, {1, 0}, {0, 0}};
    Cx y[3];
    fft_exec(p.get(), x, y);
    EXPECT_EQ(y[0].re, 1.0);
    EXPECT_EQ(y[0].im, 0.0);
    EXPECT_EQ(y[1].re, -0.5);
    // The impulse at index 1 makes output q equal exp(-2 pi i q/3), with nothing else to add.
    // Equality therefore pins the 11-digit constant itself: the full sine, 0.8660254037844386,
    // would fail here.
    EXPECT_EQ(y[1].im, -0.86602540378);
    EXPECT_EQ(y[2].re, -0.5);
    EXPECT_EQ(y[2].im, 0.86602540378);
}

TEST(FftExec, ImpulseAndConstantInputs) {
    for (int n : {1, 6, 11, 16, 59, 97, 121, 210}) {
        SCOPED_TRACE(n);
        Plan p(fft_init(n, 1));
        std::vector<Cx> delta(n, Cx{0, 0}), ones(n, Cx{1, 0}), y(n);
        // An impulse at index 0 meets only the root 1, so every output is 1. The constant input is
        // the opposite case: everything gathers in output 0, and the others cancel.
        delta[0] = {1, 0};
        fft_exec(p.get(), delta.data(), y.data());
        for (const Cx &c : y) {
            EXPECT_NEAR(c.re, 1.0, 1e-13);
            EXPECT_NEAR(c.im, 0.0, 1e-13);
        }
        fft_exec(p.get(), ones.data(), y.data());
        EXPECT_NEAR(y[0].re, n, 1e-12 * n);
        for (int q = 1; q < n; q++) {
            EXPECT_NEAR(std::hypot(y[q].re, y[q].im), 0.0, 1e-10 * n);
        }
    }
}

TEST(FftExec, InverseOfConjugateIsConjugateOfForward) {
    for (int n : {12, 53, 67, 1155}) {
        SCOPED_TRACE(n);
        Plan f(fft_init(n, 1)), b(fft_init(n, -1));
        std::vector<Cx> x = RandomVector(n, 7u), xc(n), y(n), yc(n);
        for (int j = 0; j < n; j++) {
            xc[j] = {x[j].re, -x[j].im};
        }
        fft_exec(f.get(), x.data(), y.data());
        fft_exec(b.get(), xc.data(), yc.data());
        for (int q = 0; q < n; q++) {
            // Direct plans agree exactly up to the sign of zeros.
            const double tol = f->bluestein ? 1e-12 : 0.0;
            // With tolerance 0.0 EXPECT_NEAR still accepts 0.0 against -0.0, because their
            // difference is zero. Of these lengths only 67 is chirp-z and gets the wider
            // tolerance.
            EXPECT_NEAR(yc[q].re, y[q].re, tol);
            EXPECT_NEAR(yc[q].im, -y[q].im, tol);
        }
    }
}

TEST(FftExec, RoundTripGivesNTimesTheInput) {
    for (int n : {12, 19, 53, 2809, 59, 257, 4097}) {
        SCOPED_TRACE(n);
        Plan f(fft_init(n, 1)), b(fft_init(n, -1));
        std::vector<Cx> x = RandomVector(n, 3u), y(n), z(n);
        fft_exec(f.get(), x.data(), y.data());
        fft_exec(b.get(), y.data(), z.data());
        for (int j = 0; j < n; j++) {
            // Neither direction divides by n, so a forward and inverse pair scales the input: at n
            // = 12, 0.5 comes back as 6. Callers who want the input back must divide.
            EXPECT_NEAR(z[j].re, n * x[j].re, 1e-10 * n);
            EXPECT_NEAR(z[j].im, n * x[j].im, 1e-10 * n);
        }
    }
}

TEST(FftExec, ChirpPlanIsRestoredBitForBit) {
    for (int n : {59, 257, 4097}) {
        for (int sign : {1, -1}) {
            SCOPED_TRACE(testing::Message() << "n=" << n << " sign=" << sign);
            Plan p(fft_init(n, sign));
            ASSERT_EQ(p->bluestein, 1);
            int padded = 0;
            ASSERT_TRUE(morlix::fft::ChirpLength(n, &padded));
            // The size comes from the padded length, not n, because the table inside the plan is
            // built for the padded transform. The snapshot treats the plan as one contiguous block
            // starting at the plan pointer.
            const size_t bytes = morlix::fft::PlanBytes(padded);
            std::vector<unsigned char> before(bytes);
            std::memcpy(before.data(), p.get(), bytes);
            std::vector<Cx> x = RandomVector(n, 11u), y1(n), y2(n);
            fft_exec(p.get(), x.data(), y1.data());
            // Checked before the second run, so that run is known to start from the same plan
            // bytes. Identical output then shows that a plan can be reused.
            EXPECT_EQ(std::memcmp(before.data(), p.get(), bytes), 0);
            fft_exec(p.get(), x.data(), y2.data());
            EXPECT_EQ(std::memcmp(y1.data(), y2.data(), n * sizeof(Cx)), 0);
        }
    }
}

TEST(FftExec, NaNReachesEveryChirpOutput) {
    const int n = 59;
    Plan p(fft_init(n, 1));
    std::vector<Cx> x = RandomVector(n, 5u), y(n);
    x[17].re = std::nan("");
    fft_exec(p.get(), x.data(), y.data());
    for (const Cx &c : y) {
        // Every output sums over all inputs, so one NaN must reach each of them. Either part may
        // carry it.
        EXPECT_TRUE(std::isnan(c.re) || std::isnan(c.im));
    }
}

TEST(FftExec, LengthOneCopies) {
    Plan p(fft_init(1, -1));
    const Cx x = {-2.5, -0.0};
    // The nines show that both parts were really written.
    Cx y = {9, 9};
    fft_exec(p.get(), &x, &y);
    EXPECT_EQ(Bits(y.re), Bits(-2.5));
    // Adding +0.0 anywhere on the way would turn -0.0 into +0.0, which a plain equality check
    // would not notice.
    EXPECT_EQ(Bits(y.im), Bits(-0.0));
}

}  // namespace
