// Least squares `\` and the factors `qreco` of 300 x 200 systems, real and
// complex, called through their command procedures, against a bare
// Householder loop in this file (the same steps, the plain quotient, no range
// tests) timed in the same run: best of several runs.
#include <tcl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "besttime.h"
#include "morlix.h"

namespace {

Tcl_Interp *interp;

unsigned seed = 1;
double Next() {
    seed = seed * 1103515245u + 12345u;
    return ((seed >> 8) & 0xffff) / 32768.0 - 1.0;
}

// A counted m x n matrix (complex when asked) with entries in [-1, 1).
Tcl_Obj *Matrix(bool complex, int m, int n) {
    Tcl_Obj *o = NumArrayNewMatrix(complex ? NumArray_TypeComplex : NumArray_TypeDouble, m, n);
    Tcl_IncrRefCount(o);
    char *p = NumArrayGetPtrFromObj(nullptr, o);
    for (long i = 0; i < static_cast<long>(m) * n; i++) {
        if (complex) {
            reinterpret_cast<NumArray_Complex *>(p)[i] = NumArray_Complex{Next(), Next()};
        } else {
            reinterpret_cast<double *>(p)[i] = Next();
        }
    }
    return o;
}

// One run of a command procedure on the words.
void RunCommand(Tcl_ObjCmdProc *proc, std::vector<Tcl_Obj *> &words) {
    if (proc(nullptr, interp, static_cast<int>(words.size()), words.data()) != TCL_OK) {
        std::fprintf(stderr, "%s\n", Tcl_GetStringResult(interp));
    }
    Tcl_ResetResult(interp);
}

// ---- The bare loop: plain arithmetic on a column-major copy ----

struct C {
    double re, im;
};
inline C Mul(C a, C b) { return C{a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
inline C ConjMul(C a, C b) { return C{a.re * b.re + a.im * b.im, a.re * b.im - a.im * b.re}; }
inline C Div(C x, C d) {
    double q = d.re * d.re + d.im * d.im;
    return C{(x.re * d.re + x.im * d.im) / q, (x.im * d.re - x.re * d.im) / q};
}
inline double Abs2(C x) { return x.re * x.re + x.im * x.im; }
inline double Abs2(double x) { return x * x; }
inline double ConjMul(double a, double b) { return a * b; }
inline double Mul(double a, double b) { return a * b; }
inline double Div(double x, double d) { return x / d; }
inline C Add(C a, C b) { return C{a.re + b.re, a.im + b.im}; }
inline double Add(double a, double b) { return a + b; }
inline C Neg(C a) { return C{-a.re, -a.im}; }
inline double Neg(double a) { return -a; }
inline C Alpha(C p, double nrm) {
    double h = std::hypot(p.re, p.im);
    return h == 0.0 ? C{nrm, 0.0} : C{nrm / h * p.re, nrm / h * p.im};
}
inline double Alpha(double p, double nrm) { return p < 0 ? -nrm : nrm; }
inline void AddOne(C &x) { x.re += 1.0; }
inline void AddOne(double &x) { x += 1.0; }

// Factors in place, then solves for one right-hand side x (m elements).
template <typename T> void BareSolve(std::vector<T> &a, std::vector<T> &rdiag, std::vector<T> &x, int m, int n) {
    auto A = [&](int i, int j) -> T & { return a[i + static_cast<size_t>(j) * m]; };
    for (int k = 0; k < n; k++) {
        double nrm = 0.0;
        for (int i = k; i < m; i++) nrm += Abs2(A(i, k));
        nrm = std::sqrt(nrm);
        const T alpha = Alpha(A(k, k), nrm);
        for (int i = k; i < m; i++) A(i, k) = Div(A(i, k), alpha);
        AddOne(A(k, k));
        for (int j = k + 1; j < n; j++) {
            T s{};
            for (int i = k; i < m; i++) s = Add(s, ConjMul(A(i, k), A(i, j)));
            const T f = Neg(Div(s, A(k, k)));
            for (int i = k; i < m; i++) A(i, j) = Add(Mul(f, A(i, k)), A(i, j));
        }
        rdiag[k] = Neg(alpha);
    }
    for (int k = 0; k < n; k++) {
        T s{};
        for (int i = k; i < m; i++) s = Add(s, ConjMul(A(i, k), x[i]));
        const T f = Neg(Div(s, A(k, k)));
        for (int i = k; i < m; i++) x[i] = Add(Mul(f, A(i, k)), x[i]);
    }
    for (int k = n - 1; k >= 0; k--) {
        x[k] = Div(x[k], rdiag[k]);
        for (int i = 0; i < k; i++) x[i] = Add(x[i], Neg(Mul(x[k], A(i, k))));
    }
}

// The bare loop on a copy of the row-major matrix value and right-hand side.
template <typename T> struct Bare {
    Bare(Tcl_Obj *mat, Tcl_Obj *rhs, int m, int n)
        : pa(reinterpret_cast<const T *>(NumArrayGetPtrFromObj(nullptr, mat))),
          pb(reinterpret_cast<const T *>(NumArrayGetPtrFromObj(nullptr, rhs))), m(m), n(n),
          a(static_cast<size_t>(m) * n), rdiag(n), x(m) {}
    void operator()() {
        for (int i = 0; i < m; i++)
            for (int j = 0; j < n; j++) a[i + static_cast<size_t>(j) * m] = pa[static_cast<size_t>(i) * n + j];
        for (int i = 0; i < m; i++) x[i] = pb[i];
        BareSolve(a, rdiag, x, m, n);
        sink = sink + Abs2(x[0]);
    }
    const T *pa, *pb;
    int m, n;
    std::vector<T> a, rdiag, x;
    volatile double sink = 0;
};

void Row(const char *label, double seconds, double baseline) {
    std::printf("%-28s %8.3f ms   bare loop %8.3f ms   ratio %5.2f\n", label, seconds * 1e3, baseline * 1e3,
                seconds / baseline);
}

} // namespace

int main() {
    Tcl_FindExecutable(nullptr);
    interp = Tcl_CreateInterp();
    if (Morlix_Init(interp) != TCL_OK) return 1;

    // The command and the bare loop take turns, so that both meet the same load.
    const int m = 300, n = 200, runs = 11;
    for (bool complex : {false, true}) {
        Tcl_Obj *a = Matrix(complex, m, n), *b = Matrix(complex, m, 1);
        Tcl_Obj *name = Tcl_NewStringObj("cmd", -1);
        Tcl_IncrRefCount(name);
        std::vector<Tcl_Obj *> solveWords{name, a, b}, qrecoWords{name, a};
        Bare<double> bareReal(a, b, m, n);
        Bare<C> bareComplex(a, b, m, n);
        double tSolve = 1e30, tQreco = 1e30, tBare = 1e30;
        for (int r = 0; r < runs; r++) {
            tSolve = std::min(tSolve, Best(1, [&] { RunCommand(NumArrayBackslashCmd, solveWords); }));
            tBare = std::min(tBare, Best(1, [&] { complex ? bareComplex() : bareReal(); }));
            tQreco = std::min(tQreco, Best(1, [&] { RunCommand(NumArrayQRecoCmd, qrecoWords); }));
        }
        Row(complex ? "complex \\ 300 x 200" : "real \\ 300 x 200", tSolve, tBare);
        Row(complex ? "complex qreco 300 x 200" : "real qreco 300 x 200", tQreco, tBare);
        Tcl_DecrRefCount(name);
        Tcl_DecrRefCount(a);
        Tcl_DecrRefCount(b);
    }
    Tcl_DeleteInterp(interp);
    return 0;
}
