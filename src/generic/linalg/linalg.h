/*
 * linalg.h --
 *
 *	Pieces shared by the linear algebra commands: complex arithmetic in
 *	the exact forms the decompositions are defined with, operand
 *	conversion, column-major result values and attempt-allocated work
 *	tables.  Internal to the library.
 */

#ifndef MORLIX_LINALG_H
#define MORLIX_LINALG_H

#include "morlixInt.h"

/* LAPACK's error hook; ours prints and returns instead of stopping the process. */
extern "C" MORLIX_EXPORT int xerbla_(const char *srname, const int *info, size_t srname_len);

namespace morlix {
namespace linalg {

inline void SetStatic(Tcl_Interp *interp, const char *msg) {
    Tcl_SetResult(interp, const_cast<char *>(msg), TCL_STATIC);
}

/* ---- Complex arithmetic, written out part by part (complexarith.h) ---- */

using morlix::CMul;
using morlix::CConjMul;
using morlix::CMulConj;
using morlix::CAbs2;

/*
 * Real and complex arithmetic of the Householder solvers under one name, so
 * that the QR code is written once.  Complex division is the
 * x*conj(d)/|d|^2 form, scaled only where |d|^2 or the numerator would
 * overflow or underflow.
 */
template <typename T> struct Field;

template <> struct Field<double> {
    static double Zero() { return 0.0; }
    static double Add(double a, double b) { return a + b; }
    static double Sub(double a, double b) { return a - b; }
    static double Mul(double a, double b) { return a * b; }
    static double ConjMul(double a, double b) { return a * b; }
    static double Div(double x, double d) { return x / d; }
    /* -s / d */
    static double NegDiv(double s, double d) { return -s / d; }
    /* f*x + y */
    static double Axpy(double f, double x, double y) { return f * x + y; }
    static double Abs2(double x) { return x * x; }
    static double MaxPart(double x) { return std::fabs(x); }
    static double Scaled(double x, int k) { return std::scalbn(x, k); }
    static double Neg(double x) { return -x; }
};

template <> struct Field<NumArray_Complex> {
    using C = NumArray_Complex;
    static C Zero() { return C{0.0, 0.0}; }
    static C Add(C a, C b) { return C{a.re + b.re, a.im + b.im}; }
    static C Sub(C a, C b) { return C{a.re - b.re, a.im - b.im}; }
    static C Mul(C a, C b) { return CMul(a, b); }
    static C ConjMul(C a, C b) { return CConjMul(a, b); }
    static C Div(C x, C d) { return ComplexQuotient(x, d); }
    static C NegDiv(C s, C d) {
        double unsound = 0.0;
        C r = PlainComplexQuotient(s, d, unsound);
        // A quotient without NaN has the bits of -p / q when negated.
        if (unsound == 0.0 || MendComplexQuotient(s, d, &r)) return C{-r.re, -r.im};
        // A zero, infinite or NaN part: -p / q as written, for the sign of a NaN.
        C p = CMulConj(s, d);
        double q = CAbs2(d);
        return C{-p.re / q, -p.im / q};
    }
    static C Axpy(C f, C x, C y) {
        C p = CMul(f, x);
        return C{p.re + y.re, p.im + y.im};
    }
    static double Abs2(C x) { return CAbs2(x); }
    static double MaxPart(C x) { return std::fmax(std::fabs(x.re), std::fabs(x.im)); }
    static C Scaled(C x, int k) { return C{std::scalbn(x.re, k), std::scalbn(x.im, k)}; }
    static C Neg(C x) { return C{-x.re, -x.im}; }
};

/* ---- Operands and results ---- */

/*
 * A new array value with a fresh column-major layout and uninitialised
 * storage, or NULL with "array too large" or the out-of-memory message.
 * The value's reference count is 0.
 */
Tcl_Obj *NewColMajArrayObj(Tcl_Interp *interp, int nDim, const int *dims, NumArrayType type);

/* The layout of a two-axis array value, or NULL with the conversion's
 * message or "not a two-dimensional matrix". */
NumArrayInfo *MatrixInfo(Tcl_Interp *interp, Tcl_Obj *obj);

using FreshObj = NewObjHolder;

/* No NaN and no infinity among count elements. */
inline bool IsFinite(double x) { return std::isfinite(x); }
inline bool IsFinite(NumArray_Complex z) { return std::isfinite(z.re) && std::isfinite(z.im); }
template <typename T> bool AllFinite(const T *p, int64_t count) {
    for (int64_t i = 0; i < count; i++) {
        if (!IsFinite(p[i])) return false;
    }
    return true;
}

/* Elements of an array value that holds its storage alone (a fresh one). */
template <typename T> inline T *ElementsOf(Tcl_Obj *obj) {
    return reinterpret_cast<T *>(BufferOf(obj)->data + InfoOf(obj)->offset);
}


} // namespace linalg
} // namespace morlix

#endif /* MORLIX_LINALG_H */
