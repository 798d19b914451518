// fft_exec's output bytes for every length 1..2048 and a sample of larger
// lengths, both directions, against a table of hashes of the bytes the
// library gave before its plan construction was reworked. The reference test
// beside this one proves the transform against a plain transcription; this
// one pins the exact bits, whatever path produced them.
//
// The table is tied to the platform's sin and cos (glibc on x86-64 here):
// the test first checks a fingerprint of those and skips on a libm that
// rounds any of the sampled angles differently.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "morlix.h"

#ifndef FFT_BYTES_WRITE_TABLE
namespace morlix {
namespace fft {
extern int fftForceBaseline;
}
}  // namespace morlix
#endif

namespace {

using Cx = NumArray_Complex;

struct LengthHashes {
    int n;
    uint64_t forward, inverse;
};

const LengthHashes kTable[] = {
#include "fft_bytes_table.inc"
};

// Hash of the sines and cosines of the angles that the plans of 2^12 and of
// the chirp of 472 use, computed the way the library computes them.
constexpr uint64_t kLibmFingerprint =
#include "fft_bytes_libm.inc"
    ;

uint64_t Fnv(const void *p, size_t bytes, uint64_t h = 14695981039346656037ull) {
    const unsigned char *c = static_cast<const unsigned char *>(p);
    for (size_t i = 0; i < bytes; i++) {
        h ^= c[i];
        h *= 1099511628211ull;
    }
    return h;
}

uint64_t LibmFingerprint() {
    uint64_t h = Fnv(nullptr, 0);
    const double base = -6.283185307179586 / 4096;
    for (int j = 0; j < 4096; j++) {
        const double t = static_cast<double>(j) * base, v[2] = {std::cos(t), std::sin(t)};
        h = Fnv(v, sizeof v, h);
    }
    const double step = 3.141592653589793 / 472;
    for (int f = 0; f <= 944; f++) {
        const double t = step * static_cast<double>(f), v[2] = {std::cos(t), std::sin(t)};
        h = Fnv(v, sizeof v, h);
    }
    return h;
}

// Deterministic input of length n: multiples of 2^-30 in [-1, 1), with signed
// zeros scattered in both parts so that their signs reach the outputs.
std::vector<Cx> Input(int n) {
    std::vector<Cx> x(n);
    uint64_t s = 0x9e3779b97f4a7c15ull ^ static_cast<uint64_t>(n);
    auto next = [&s] {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(static_cast<int64_t>(s >> 33) - (1ll << 30)) / 1073741824.0;
    };
    for (int j = 0; j < n; j++) {
        x[j] = {next(), next()};
        if (j % 5 == 1) x[j].re = -0.0;
        if (j % 7 == 2) x[j].im = 0.0;
        if (j % 11 == 3) x[j].im = -0.0;
    }
    return x;
}

uint64_t OutputHash(int n, int sign, const std::vector<Cx> &x) {
    fft_plan *p = fft_init(n, sign);
    if (p == nullptr) return 0;
    std::vector<Cx> y(n);
    fft_exec(p, x.data(), y.data());
    free_fft(p);
    return Fnv(y.data(), y.size() * sizeof(Cx));
}

#ifndef FFT_BYTES_WRITE_TABLE
TEST(FftBytes, EveryTabledLengthGivesTheSameBytes) {
    if (LibmFingerprint() != kLibmFingerprint) {
        GTEST_SKIP() << "this libm rounds sin or cos differently from the one the table was made with";
    }
    // The widest kernels this processor runs, then the baseline ones.
    for (int baseline : {0, 1}) {
        morlix::fft::fftForceBaseline = baseline;
        int checked = 0;
        for (const LengthHashes &e : kTable) {
            const std::vector<Cx> x = Input(e.n);
            EXPECT_EQ(OutputHash(e.n, 1, x), e.forward) << "fft of length " << e.n << " baseline " << baseline;
            EXPECT_EQ(OutputHash(e.n, -1, x), e.inverse) << "ifft of length " << e.n << " baseline " << baseline;
            checked++;
        }
        morlix::fft::fftForceBaseline = 0;
        // Every length up to 2048 and the larger ones, none lost from the table.
        EXPECT_GE(checked, 2048 + 10);
    }
}
#endif

}  // namespace

#ifdef FFT_BYTES_WRITE_TABLE
// Writes the table from the library this is linked with: only for a new
// platform's libm, never to make a changed transform pass. Built by hand,
// e.g. g++ -std=c++17 -ffp-contract=off -DFFT_BYTES_WRITE_TABLE -Isrc/generic
// -I/usr/include/tcl8.6 tests/capi/fft_bytes_test.cpp -Lbuild -lmorlix.
int main() {
    // Primes, chirp-z lengths whose f reaches 2N (4248, 6962, 13924, 29768),
    // M = 2N - 2 (4097, 65537), powers of 2, 3, 5, 7, 53, mixed radices, 10^6.
    const int large[] = {2053,   4097,   4099,   4248,    5040,    6962,   13924,
                         29768,  59049,  65536,  65537,   78125,   117649, 131072,
                         148877, 262144, 510510, 524288,  1000000, 1000003, 1048576};
    std::vector<int> lengths;
    for (int n = 1; n <= 2048; n++) lengths.push_back(n);
    for (int n : large) lengths.push_back(n);
    FILE *t = std::fopen("fft_bytes_table.inc", "w");
    for (int n : lengths) {
        const std::vector<Cx> x = Input(n);
        std::fprintf(t, "{%d, 0x%016llxull, 0x%016llxull},\n", n,
                     static_cast<unsigned long long>(OutputHash(n, 1, x)),
                     static_cast<unsigned long long>(OutputHash(n, -1, x)));
    }
    std::fclose(t);
    FILE *f = std::fopen("fft_bytes_libm.inc", "w");
    std::fprintf(f, "0x%016llxull\n", static_cast<unsigned long long>(LibmFingerprint()));
    std::fclose(f);
    return 0;
}
#endif
