// The element loops at full vector width and past the caches, each against a
// baseline measured in the same run: the AVX2 copies of the row kernels
// against the baseline (SSE2) copies, and results of 10^7 doubles (storage
// mapped for huge pages) against a bare C loop writing into fresh storage of
// the allocator, which is what such a result cost before.  Best of several
// runs.
#include <tcl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "elementwise/rowkernel.h"
#include "besttime.h"
#include "morlix.h"

namespace {

Tcl_Interp *interp;
volatile double sink;

// Seconds per evaluation of script (compiled once), in the copy of the given width.
double Time(const char *script, bool avx2, int runs, int iters) {
    morlix::elementwise::avx2RowKernels = avx2;
    Tcl_Obj *s = Tcl_NewStringObj(script, -1);
    Tcl_IncrRefCount(s);
    const double t = Best(runs, [&] {
        for (int i = 0; i < iters; i++) {
            if (Tcl_EvalObjEx(interp, s, 0) != TCL_OK) {
                std::fprintf(stderr, "%s: %s\n", script, Tcl_GetStringResult(interp));
                std::exit(1);
            }
        }
        Tcl_ResetResult(interp);
    });
    Tcl_DecrRefCount(s);
    return t / iters;
}

// An array of n doubles from gen, stored in the global variable name.
template <typename G> void MakeVector(const char *name, int n, G gen) {
    Tcl_Obj *a = NumArrayNewVector(NumArray_TypeDouble, n);
    double *p = reinterpret_cast<double *>(NumArrayGetPtrFromObj(nullptr, a));
    for (int i = 0; i < n; i++) p[i] = gen();
    Tcl_SetVar2Ex(interp, name, nullptr, a, TCL_GLOBAL_ONLY);
}

void Row(const char *label, double t, double base, const char *baseLabel, double n) {
    std::printf("%-34s %8.3f ms %6.2f ns/element, %s %8.3f ms: %.2fx\n", label, t * 1e3, t / n * 1e9,
                baseLabel, base * 1e3, t / base);
}

} // namespace

int main() {
    Tcl_FindExecutable(nullptr);
    interp = Tcl_CreateInterp();
    if (Morlix_Init(interp) != TCL_OK) return 1;
    const bool hasAvx2 = morlix::elementwise::avx2RowKernels;
    std::printf("row kernels: %s\n", hasAvx2 ? "AVX2 copies (the baseline copies for comparison)"
                                             : "no AVX2 on this CPU: baseline copies on both sides");

    std::mt19937_64 rng(1);
    std::uniform_real_distribution<double> unit(0.0, 1.0);

    // Past the caches: 10^7 doubles, an 80 MB result per operation.
    {
        const int n = 10000000;
        MakeVector("big1", n, [&] { return unit(rng) * 2 - 1; });
        MakeVector("big2", n, [&] { return unit(rng) + 0.5; });
        const double *a = reinterpret_cast<const double *>(
            NumArrayGetPtrFromObj(nullptr, Tcl_GetVar2Ex(interp, "big1", nullptr, TCL_GLOBAL_ONLY)));
        const double *b = reinterpret_cast<const double *>(
            NumArrayGetPtrFromObj(nullptr, Tcl_GetVar2Ex(interp, "big2", nullptr, TCL_GLOBAL_ONLY)));
        for (int op = 0; op < 2; op++) {
            const double bare = Best(5, [&] {
                double *out = static_cast<double *>(std::malloc(sizeof(double) * n));
                if (op == 0) {
                    for (int i = 0; i < n; i++) out[i] = a[i] + b[i];
                } else {
                    for (int i = 0; i < n; i++) out[i] = a[i] / b[i];
                }
                sink = out[n / 2];
                std::free(out);
            });
            const char *script = op == 0 ? "numarray + $big1 $big2" : "numarray ./ $big1 $big2";
            const double t = Time(script, hasAvx2, 5, 1);
            Row(op == 0 ? "+ of two 10^7 doubles" : "./ of two 10^7 doubles", t, bare,
                "bare loop, fresh malloc", n);
        }
        Tcl_UnsetVar(interp, "big1", TCL_GLOBAL_ONLY);
        Tcl_UnsetVar(interp, "big2", TCL_GLOBAL_ONLY);
    }

    // 10^6 doubles: the AVX2 copies against the baseline ones.
    {
        const int n = 1000000;
        MakeVector("a", n, [&] { return unit(rng) * 2 - 1; });
        MakeVector("b", n, [&] { return unit(rng) + 0.5; });
        MakeVector("p", n, [&] { return unit(rng) * 10; });
        Tcl_Eval(interp, "set v [numarray + $a 0.0]");
        const struct {
            const char *label, *script;
        } rows[] = {
            {"sqrt of 10^6 doubles", "numarray sqrt $p"},
            {"./ of two 10^6 doubles", "numarray ./ $a $b"},
            {"./ of 10^6 doubles by a scalar", "numarray ./ $a 2.5"},
            {"./= of 10^6 doubles", "numarray ./= v $b"},
            {"+= of a scalar to 10^6 doubles", "numarray += v 2.5"},
        };
        for (const auto &r : rows) {
            const double base = Time(r.script, false, 7, 10);
            const double t = Time(r.script, hasAvx2, 7, 10);
            Row(r.label, t, base, "baseline copy", n);
        }
    }

    // Reductions along axis 0 of a 1000 x 1000 matrix.
    {
        Tcl_Obj *m = NumArrayNewMatrix(NumArray_TypeDouble, 1000, 1000);
        double *p = reinterpret_cast<double *>(NumArrayGetPtrFromObj(nullptr, m));
        for (int i = 0; i < 1000000; i++) p[i] = unit(rng) * 1e3;
        Tcl_SetVar2Ex(interp, "m", nullptr, m, TCL_GLOBAL_ONLY);
        for (const char *cmd : {"sum", "std"}) {
            const std::string script = std::string("numarray ") + cmd + " $m 0";
            const double base = Time(script.c_str(), false, 7, 10);
            const double t = Time(script.c_str(), hasAvx2, 7, 10);
            Row((std::string(cmd) + " along axis 0 of 1000 x 1000").c_str(), t, base, "baseline copy", 1e6);
        }
    }
    morlix::elementwise::avx2RowKernels = hasAvx2;
    Tcl_DeleteInterp(interp);
    return 0;
}
