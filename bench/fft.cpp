// Fourier transform throughput: the fft command and fft_init + fft_exec per
// call (plan included), fft_exec with a reused plan, and FFTW with a reused
// FFTW_ESTIMATE plan on the same data when it is installed. Plan construction
// (fft_init) is set against the plain construction measured in the same
// run: the same block and table with every slot from its own sine and cosine.
//
// The cost per element and log2 of the length (ns/NlgN) should stay flat
// across lengths: every length, chirp-z included, is O(N log N).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "morlix.h"

#ifdef HAVE_FFTW3
#include <fftw3.h>
#endif

namespace {

double Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

int RepsFor(const std::function<void()> &call) {
    call();  // warm caches and pages
    const double t0 = Now();
    call();
    return std::max(1, static_cast<int>(0.1 / std::max(Now() - t0, 1e-7)));
}

double Batch(const std::function<void()> &call, int reps) {
    const double t0 = Now();
    for (int r = 0; r < reps; r++) call();
    return (Now() - t0) / reps;
}

// Best time of one call over a few batches of about 0.1 s each; the best
// batch is the one least disturbed by the rest of the machine.
double TimeCall(const std::function<void()> &call) {
    const int reps = RepsFor(call);
    double best = 1e30;
    for (int batch = 0; batch < 5; batch++) best = std::min(best, Batch(call, reps));
    return best;
}

#ifdef HAVE_FFTW3
// Two calls timed in alternating batches, so that both see the same load.
void TimePair(const std::function<void()> &a, const std::function<void()> &b, double *ta,
              double *tb) {
    const int ra = RepsFor(a), rb = RepsFor(b);
    *ta = *tb = 1e30;
    for (int batch = 0; batch < 7; batch++) {
        *ta = std::min(*ta, Batch(a, ra));
        *tb = std::min(*tb, Batch(b, rb));
    }
}
#endif

// The plain construction of a plan's twiddle table for the radix list of p.
void PlainTable(const fft_plan *p, NumArray_Complex *tw) {
    int64_t product = 1;
    size_t slot = 0;
    for (int i = p->nfactors - 1; i >= 0; i--) {
        const int r = p->factors[i];
        product *= r;
        const int64_t m = product / r;
        const double base = -6.283185307179586 / static_cast<double>(product);
        for (int64_t k = 0; k < m; k++) {
            for (int l = 0; l <= r - 2; l++) {
                const double theta = static_cast<double>(k * (l + 1)) * base;
                tw[slot++] = {std::cos(theta), std::sin(theta)};
            }
        }
    }
}

struct Length {
    const char *name;
    int n;
};

}  // namespace

int main() {
    const Length lengths[] = {
        {"2^10", 1 << 10}, {"2^16", 1 << 16}, {"2^20", 1 << 20}, {"3^10", 59049},
        {"5^7", 78125},    {"53^2", 2809},    {"65537", 65537},  {"1000003", 1000003},
    };

    Tcl_FindExecutable(nullptr);
    Tcl_Interp *interp = Tcl_CreateInterp();
    const bool haveCmd = Morlix_Init(interp) == TCL_OK
            && Tcl_FindCommand(interp, "::numarray::fft", nullptr, 0) != nullptr;

    std::printf("%-8s %9s %12s %12s %11s %8s %9s %9s %6s", "length", "path", "fft cmd us",
                "plan+exec us", "exec us", "ns/NlgN", "plan us", "plain us", "ratio");
#ifdef HAVE_FFTW3
    std::printf(" %11s %9s", "fftw us", "exec/fftw");
#endif
    std::printf("\n");

    for (const Length &len : lengths) {
        const int n = len.n;
        std::vector<NumArray_Complex> x(n), y(n);
        for (int j = 0; j < n; j++) {
            x[j] = {std::sin(0.37 * j), std::cos(1.1 * j)};
        }

        double cmd = -1;
        if (haveCmd) {
            // A complex vector value; the command transforms it from its storage.
            Tcl_Obj *vec = NumArrayNewVector(NumArray_TypeComplex, n);
            std::memcpy(NumArrayGetPtrFromObj(interp, vec), x.data(), n * sizeof(NumArray_Complex));
            Tcl_Obj *words[2] = {Tcl_NewStringObj("::numarray::fft", -1), vec};
            for (Tcl_Obj *w : words) Tcl_IncrRefCount(w);
            cmd = TimeCall([&] { Tcl_EvalObjv(interp, 2, words, 0); });
            Tcl_ResetResult(interp);
            for (Tcl_Obj *w : words) Tcl_DecrRefCount(w);
        }

        const double withPlan = TimeCall([&] {
            fft_plan *p = fft_init(n, 1);
            fft_exec(p, x.data(), y.data());
            free_fft(p);
        });
        fft_plan *plan = fft_init(n, 1);
        const bool chirp = plan->bluestein != 0;
        int planned = 1;
        for (int i = 0; i < plan->nfactors; i++) planned *= plan->factors[i];
        const size_t bytes = offsetof(fft_plan, twiddles) + planned * sizeof(NumArray_Complex);
        const double init = TimeCall([&] { free_fft(fft_init(n, 1)); });
        const double plain = TimeCall([&] {
            fft_plan *p = static_cast<fft_plan *>(std::malloc(bytes));
            std::memcpy(p, plan, offsetof(fft_plan, twiddles));
            PlainTable(p, p->twiddles);
            asm volatile("" : : "r"(p) : "memory");  // the table is kept, not optimised away
            std::free(p);
        });
        auto run = [&] { fft_exec(plan, x.data(), y.data()); };
        double exec;
#ifdef HAVE_FFTW3
        fftw_complex *a = fftw_alloc_complex(n), *b = fftw_alloc_complex(n);
        fftw_plan fp = fftw_plan_dft_1d(n, a, b, FFTW_FORWARD, FFTW_ESTIMATE);
        for (int j = 0; j < n; j++) {
            a[j][0] = x[j].re;
            a[j][1] = x[j].im;
        }
        double fftw;
        TimePair(run, [&] { fftw_execute(fp); }, &exec, &fftw);
        fftw_destroy_plan(fp);
        fftw_free(a);
        fftw_free(b);
#else
        exec = TimeCall(run);
#endif
        free_fft(plan);

        char cmdText[32] = "-";
        if (cmd >= 0) std::snprintf(cmdText, sizeof cmdText, "%.1f", cmd * 1e6);
        std::printf("%-8s %9s %12s %12.1f %11.1f %8.2f %9.1f %9.1f %6.2f", len.name,
                    chirp ? "chirp-z" : "direct", cmdText, withPlan * 1e6, exec * 1e6,
                    exec * 1e9 / (n * std::log2(n)), init * 1e6, plain * 1e6, init / plain);
#ifdef HAVE_FFTW3
        std::printf(" %11.1f %9.2f", fftw * 1e6, exec / fftw);
#endif
        std::printf("\n");
        std::fflush(stdout);
    }
    if (!haveCmd) {
        std::printf("(the fft command is not registered in this build)\n");
    }
    Tcl_DeleteInterp(interp);
    return 0;
}
