// The matrix product `*` on fresh matrices of each element type, and the
// least-squares solve, called through their command procedures (no script
// overhead): best of several runs, in GFLOP/s. The real products of 300 x 300
// and 500 x 500 are also set against the plain product measured in the same
// run: one sum at a time, k in order, as a bare loop over the same storage.
#include <tcl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "morlix.h"

namespace {

// Created in main before anything else here uses it; Best passes it to the command procedures and
// reads their error text from it.
Tcl_Interp *interp;

// A counted m x n matrix of the given type with entries in [-1, 1).
Tcl_Obj *Matrix(NumArrayType type, int m, int n, unsigned seed) {
    Tcl_Obj *o = NumArrayNewMatrix(type, m, n);
    // This reference passes to the caller, which drops it with Tcl_DecrRefCount when the timings
    // are done.
    Tcl_IncrRefCount(o);
    char *p = NumArrayGetPtrFromObj(nullptr, o);
    // The seed is a by-value parameter, so equal seeds give equal matrices. Sixteen bits of the
    // state are scaled: 0 gives -1, 32768 gives 0 and 65535 gives just under 1.
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return ((seed >> 8) & 0xffff) / 32768.0 - 1.0;
    };
    for (long i = 0; i < static_cast<long>(m) * n; i++) {
        switch (type) {
        // Integer entries are scaled first and truncated toward zero, so they run from -100 to 99;
        // without the scaling nearly all would be 0.
        case NumArray_TypeInt: reinterpret_cast<NaWideInt *>(p)[i] = static_cast<NaWideInt>(next() * 100); break;
        case NumArray_TypeDouble: reinterpret_cast<double *>(p)[i] = next(); break;
        default: reinterpret_cast<NumArray_Complex *>(p)[i] = NumArray_Complex{next(), next()};
        }
    }
    return o;
}

// Calls proc directly with a placeholder command name and returns the shortest run in seconds. The
// caller keeps its references to a and b throughout. A failing call prints its message and ends
// the loop, leaving the best time so far, or 1e30 if there is none.
double Best(Tcl_ObjCmdProc *proc, Tcl_Obj *a, Tcl_Obj *b, int runs) {
    Tcl_Obj *words[3] = {Tcl_NewStringObj("cmd", -1), a, b};
    Tcl_IncrRefCount(words[0]);
    double best = 1e30;
    for (int r = 0; r < runs; r++) {
        auto t0 = std::chrono::steady_clock::now();
        if (proc(nullptr, interp, 3, words) != TCL_OK) {
            std::fprintf(stderr, "%s\n", Tcl_GetStringResult(interp));
            break;
        }
        auto t1 = std::chrono::steady_clock::now();
        // The interpreter lets go of the result after the clock has stopped, so that work is not
        // timed.
        Tcl_ResetResult(interp);
        best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
    }
    Tcl_DecrRefCount(words[0]);
    return best;
}

void Report(const char *label, double seconds, double flops) {
    std::printf("%-36s %9.3f ms  %6.2f GFLOP/s\n", label, seconds * 1e3, flops / seconds / 1e9);
}

// The plain product of two n x n double matrices into c.
void PlainProduct(const double *a, const double *b, double *c, int n) {
    for (int i = 0; i < n; i++) {
        for (int j = 0; j < n; j++) {
            double s = 0.0;
            // Row i of a is read contiguously, while b is read down column j with a stride of n
            // doubles.
            for (int k = 0; k < n; k++) s = s + a[i * n + k] * b[k * n + j];
            c[i * n + j] = s;
        }
    }
}

// Times both products on the same two operands; a printed ratio below 1 means the command beat the
// plain loop.
void AgainstPlain(int n) {
    Tcl_Obj *a = Matrix(NumArray_TypeDouble, n, n, 21), *b = Matrix(NumArray_TypeDouble, n, n, 22);
    const double *pa = reinterpret_cast<double *>(NumArrayGetPtrFromObj(nullptr, a));
    const double *pb = reinterpret_cast<double *>(NumArrayGetPtrFromObj(nullptr, b));
    std::vector<double> c(static_cast<size_t>(n) * n);
    double plain = 1e30;
    for (int r = 0; r < 3; r++) {
        auto t0 = std::chrono::steady_clock::now();
        PlainProduct(pa, pb, c.data(), n);
        auto t1 = std::chrono::steady_clock::now();
        plain = std::min(plain, std::chrono::duration<double>(t1 - t0).count());
    }
    const double ours = Best(NumArrayDotCmd, a, b, 15);
    char label[64];
    std::snprintf(label, sizeof label, "double %d x %d * %d x %d", n, n, n, n);
    // Starting with 2.0 keeps the whole operation count in double: n = 500 gives 2.5e8.
    std::printf("%-36s %9.3f ms  %6.2f GFLOP/s  plain loop %8.3f ms  ratio %.3f\n", label,
                ours * 1e3, 2.0 * n * n * n / ours / 1e9, plain * 1e3, ours / plain);
    Tcl_DecrRefCount(a);
    Tcl_DecrRefCount(b);
}

} // namespace

int main() {
    Tcl_FindExecutable(nullptr);
    interp = Tcl_CreateInterp();
    if (Morlix_Init(interp) != TCL_OK) return 1;

    AgainstPlain(300);
    AgainstPlain(500);

    const int n = 400;
    // One multiplication and one addition per inner step: 2 * 400^3 = 1.28e8.
    const double nn = 2.0 * n * n * n;
    Tcl_Obj *da = Matrix(NumArray_TypeDouble, n, n, 1), *db = Matrix(NumArray_TypeDouble, n, n, 2);
    Tcl_Obj *ia = Matrix(NumArray_TypeInt, n, n, 3), *ib = Matrix(NumArray_TypeInt, n, n, 4);
    Tcl_Obj *ca = Matrix(NumArray_TypeComplex, 200, 200, 5), *cb = Matrix(NumArray_TypeComplex, 200, 200, 6);
    Tcl_Obj *dv = Matrix(NumArray_TypeDouble, n, 1, 7);
    Tcl_Obj *big = Matrix(NumArray_TypeDouble, 1000, 1000, 8), *bigv = Matrix(NumArray_TypeDouble, 1000, 1, 9);

    Report("double 400 x 400 * 400 x 400", Best(NumArrayDotCmd, da, db, 7), nn);
    Report("int 400 x 400 * 400 x 400", Best(NumArrayDotCmd, ia, ib, 7), nn);
    Report("double * int 400 x 400", Best(NumArrayDotCmd, da, ib, 7), nn);
    // A complex multiplication takes 6 real operations and the addition 2, hence 8 per inner step.
    Report("complex 200 x 200 * 200 x 200", Best(NumArrayDotCmd, ca, cb, 7), 8.0 * 200 * 200 * 200);
    Report("double 400 x 400 * 400 x 1", Best(NumArrayDotCmd, da, dv, 50), 2.0 * n * n);
    Report("double 1000 x 1000 * 1000 x 1", Best(NumArrayDotCmd, big, bigv, 20), 2.0e6);

    Tcl_Obj *tall = Matrix(NumArray_TypeDouble, 800, 200, 10), *rhs = Matrix(NumArray_TypeDouble, 800, 1, 11);
    // The Householder count 2n^2(m - n/3) for m = 800, n = 200, about 5.87e7; 3.0 avoids integer
    // division.
    Report("\\ 800 x 200, one right-hand side", Best(NumArrayBackslashCmd, tall, rhs, 5),
           2.0 * 200 * 200 * (800 - 200 / 3.0));

    // Balances the reference that Matrix took on each operand.
    for (Tcl_Obj *o : {da, db, ia, ib, ca, cb, dv, big, bigv, tall, rhs}) Tcl_DecrRefCount(o);
    Tcl_DeleteInterp(interp);
    return 0;
}
