/*
 * qr.cpp --
 *
 *	Householder QR decomposition of an m x n matrix (m >= n) in real and
 *	complex arithmetic, the least-squares solve that takes the factors
 *	back, and the commands `\` and `qreco`.
 *
 *	The factors are kept in compact form: qr is column-major, column k
 *	holding the Householder vector of step k on and below the diagonal and
 *	R above it; rdiag holds R's diagonal.  Every step runs down contiguous
 *	columns of the one column-major copy.
 */

#include "linalg/linalg.h"
#include "linalg/qr.h"

#include <cmath>

using namespace morlix;
using namespace morlix::linalg;

namespace {

template <typename T> struct QRKind;
template <> struct QRKind<double> {
    static constexpr const char *matrixCopyMsg = "Converting real matrix to double failed";
    static constexpr const char *rhsCopyMsg = "Converting real RHS to double failed";
    /* The reflection's scale carries the pivot's sign (+ for -0.0 and NaN). */
    static double Alpha(double pivot, double nrm) { return pivot < 0 ? -nrm : nrm; }
    /* -alpha of an untouched zero column, alpha being +0.0. */
    static double ZeroColumnDiag() { return -0.0; }
    static void AddOne(double &x) { x = x + 1.0; }
};
template <> struct QRKind<NumArray_Complex> {
    using C = NumArray_Complex;
    // Every element type widens to complex: these copies cannot fail.
    static constexpr const char *matrixCopyMsg = "Converting complex matrix failed";
    static constexpr const char *rhsCopyMsg = "Converting complex RHS failed";
    /* The reflection's scale has the pivot's phase. */
    static C Alpha(C pivot, double nrm) {
        double h = std::hypot(pivot.re, pivot.im);
        if (h == 0.0) return C{nrm, 0.0};
        double q = nrm / h;
        return C{q * pivot.re, q * pivot.im};
    }
    static C ZeroColumnDiag() { return C{0.0, 0.0}; }
    static void AddOne(C &x) { x.re = x.re + 1.0; }
};

/* Element (i, j) of a dense column-major m-row matrix. */
template <typename T> struct ColMajor {
    T *p;
    ptrdiff_t m;
    T &operator()(ptrdiff_t i, ptrdiff_t j) const { return p[i + j * m]; }
};

/*
 * The sum of conj(v[i]) x[i] over i < count, added in order from zero.  The
 * parts are summed in scalars of their own: a sum kept as a pair was held in
 * memory across the loop once the quotient after it could call out.
 */
inline double ConjDot(const double *v, const double *x, ptrdiff_t count) {
    double s = 0.0;
    for (ptrdiff_t i = 0; i < count; i++) s = s + v[i] * x[i];
    return s;
}
inline NumArray_Complex ConjDot(const NumArray_Complex *v, const NumArray_Complex *x, ptrdiff_t count) {
    double re = 0.0, im = 0.0;
    for (ptrdiff_t i = 0; i < count; i++) {
        const NumArray_Complex p = CConjMul(v[i], x[i]);
        re = re + p.re;
        im = im + p.im;
    }
    return NumArray_Complex{re, im};
}

/*
 * A column whose largest part lies outside [2^kLowExp, 2^kHighExp] is worked
 * on scaled by a power of two that brings that part into [1, 2): no norm,
 * sum of products or |d|^2 of the steps below can then overflow, nothing
 * that matters falls into the subnormal range, and a solution whose rows
 * differ widely in scale is found without any row leaving the range on the
 * way (a row that underflowed there would take the others with it).  Scaling
 * is exact and every step is homogeneous, so a scaled column gives the same
 * bits as the plain one wherever that has room.
 */
const int kLowExp = -400, kHighExp = 400;

/* The binary exponent of a largest part outside the band, else 0 (also for
 * zero and for a non-finite part). */
inline int OutOfBandExponent(double big) {
    if (big == 0.0 || !std::isfinite(big)) return 0;
    const int e = std::ilogb(big);
    return e < kLowExp || e > kHighExp ? e : 0;
}

/* The largest |re| or |im| among count elements, NaN parts passed over. */
inline double LargestPart(double x) { return std::fabs(x); }
inline double LargestPart(NumArray_Complex z) {
    const double a = std::fabs(z.re), b = std::fabs(z.im);
    return a > b ? a : b;
}
template <typename T> double LargestPart(const T *p, ptrdiff_t count) {
    double big = 0.0;
    for (ptrdiff_t i = 0; i < count; i++) {
        const double x = LargestPart(p[i]);
        big = x > big ? x : big;
    }
    return big;
}

template <typename T> void ScaleRun(T *p, ptrdiff_t count, int e) {
    for (ptrdiff_t i = 0; i < count; i++) p[i] = Field<T>::Scaled(p[i], e);
}

/* A binary exponent for each of count columns, all 0 until one is set. */
class Shifts {
  public:
    explicit Shifts(int count = 0) : count_(count) {}
    /* The count, while no shift is set. */
    void Init(int count) { count_ = count; }
    Shifts(const Shifts &) = delete;
    Shifts &operator=(const Shifts &) = delete;
    ~Shifts() { if (table_) Free(table_); }
    /* False when the table cannot be had. */
    bool Set(int j, int e) {
        if (!table_) {
            if (e == 0) return true;
            table_ = static_cast<int *>(AttemptAlloc(static_cast<size_t>(count_) * sizeof(int)));
            if (!table_) return false;
            for (int i = 0; i < count_; i++) table_[i] = 0;
        }
        table_[j] = e;
        return true;
    }
    int operator[](int j) const { return table_ ? table_[j] : 0; }
    bool Any() const { return table_ != nullptr; }
  private:
    int count_;
    int *table_ = nullptr;
};

/*
 * sqrt of the sum of squares down column k from row k, added in order of
 * the rows.  Where that sum overflows or underflows (some element beyond
 * 1e154, or all below 1e-154), the column is summed again scaled by a power
 * of two; a zero column, and one holding an infinity, keep the plain sum.
 */
template <typename T> double ColumnNorm(const ColMajor<T> &QR, int k, int m) {
    using F = Field<T>;
    double sum = 0.0;
    for (int i = k; i < m; i++) sum = sum + F::Abs2(QR(i, k));
    if (!(std::isinf(sum) || sum < DBL_MIN)) return std::sqrt(sum);
    double big = 0.0;
    for (int i = k; i < m; i++) big = std::fmax(big, F::MaxPart(QR(i, k)));
    if (big == 0.0 || !std::isfinite(big)) return std::sqrt(sum);
    const int e = std::ilogb(big);
    double scaled = 0.0;
    for (int i = k; i < m; i++) scaled = scaled + F::Abs2(F::Scaled(QR(i, k), -e));
    return std::scalbn(std::sqrt(scaled), e);
}

/*
 * Householder steps in place on the m x n column-major QR; rdiag receives R's
 * diagonal.  kReference keeps the sums as first written, for the
 * differential test.
 */
template <typename T, bool kReference = false> void Factor(const ColMajor<T> &QR, T *rdiag, int m, int n) {
    using F = Field<T>;
    for (int k = 0; k < n; k++) {
        const double nrm = ColumnNorm(QR, k, m);
        if (nrm != 0.0) {  // a NaN is not zero
            const T alpha = QRKind<T>::Alpha(QR(k, k), nrm);
            for (int i = k; i < m; i++) QR(i, k) = F::Div(QR(i, k), alpha);
            QRKind<T>::AddOne(QR(k, k));
            for (int j = k + 1; j < n; j++) {
                T s = F::Zero();
                if (kReference) {
                    for (int i = k; i < m; i++) s = F::Add(s, F::ConjMul(QR(i, k), QR(i, j)));
                } else {
                    s = ConjDot(&QR(k, k), &QR(k, j), m - k);
                }
                const T f = F::NegDiv(s, QR(k, k));
                for (int i = k; i < m; i++) QR(i, j) = F::Axpy(f, QR(i, k), QR(i, j));
            }
            rdiag[k] = F::Neg(alpha);
        } else {
            rdiag[k] = QRKind<T>::ZeroColumnDiag();
        }
    }
}

/*
 * The decomposition of matrix into fresh values.  Columns out of the band
 * are factored scaled by 2^-shift[j]; the reflectors do not depend on a
 * column's scale and R's column j carries it, so that column of R is scaled
 * back, unless colShift is given: then the shifts are handed back in it and
 * R stays scaled (the least-squares solve works on those factors).
 */
template <typename T, bool kReference = false>
int Decompose(Tcl_Interp *interp, Tcl_Obj *matrix, Tcl_Obj **qrPtr, Tcl_Obj **rdiagPtr,
              Shifts *colShift = nullptr) {
    using F = Field<T>;
    const NumArrayType code = ElemTraits<T>::code;
    NumArrayInfo *info = MatrixInfo(interp, matrix);
    if (!info) return TCL_ERROR;
    const int m = info->dims[0], n = info->dims[1];
    if (m < n) {
        SetStatic(interp, "matrix has more columns than rows in QR");
        return TCL_ERROR;
    }
    FreshObj qr(NewColMajArrayObj(interp, 2, info->dims, code));
    if (!qr.get()) return TCL_ERROR;
    if (NumArrayCopy(info, BufferOf(matrix), InfoOf(qr), BufferOf(qr)) != 0) {
        SetStatic(interp, QRKind<T>::matrixCopyMsg);
        return TCL_ERROR;
    }
    Tcl_InvalidateStringRep(qr);
    FreshObj rdiagObj(NewArrayObj(interp, 1, &n, code));
    if (!rdiagObj.get()) return TCL_ERROR;

    const ColMajor<T> QR{ElementsOf<T>(qr), m};
    T *rdiag = ElementsOf<T>(rdiagObj);
    Shifts ownShift;
    Shifts &shift = colShift ? *colShift : ownShift;
    shift.Init(n);
    for (int j = 0; j < n && !kReference; j++) {
        const int e = OutOfBandExponent(LargestPart(&QR(0, j), m));
        if (e == 0) continue;
        if (!shift.Set(j, e)) {
            SetStatic(interp, kNoMemoryMsg);
            return TCL_ERROR;
        }
        ScaleRun(&QR(0, j), m, -e);
    }
    Factor<T, kReference>(QR, rdiag, m, n);
    if (!colShift && shift.Any()) {
        for (int j = 0; j < n; j++) {
            if (shift[j] == 0) continue;
            ScaleRun(&QR(0, j), j, shift[j]);
            rdiag[j] = F::Scaled(rdiag[j], shift[j]);
        }
    }
    *qrPtr = qr.release();
    *rdiagPtr = rdiagObj.release();
    return TCL_OK;
}

/*
 * The factors as a decomposition of this element type made them: a dense
 * column-major m x n qr with m >= n and an n-element rdiag.  Anything else
 * would be read out of bounds, so it is refused.
 */
template <typename T> bool FactorsMatch(Tcl_Obj *qr, Tcl_Obj *rdiag) {
    const NumArrayType code = ElemTraits<T>::code;
    const int e = static_cast<int>(sizeof(T));
    if (ConvertToNumArray(nullptr, qr) != TCL_OK || ConvertToNumArray(nullptr, rdiag) != TCL_OK) {
        return false;
    }
    const NumArrayInfo *q = InfoOf(qr), *r = InfoOf(rdiag);
    if (q->type != code || q->nDim != 2 || q->dims[0] < q->dims[1] || q->dims[1] < 1) return false;
    if (q->pitches[0] != e || static_cast<int64_t>(q->pitches[1]) != static_cast<int64_t>(q->dims[0]) * e) {
        return false;
    }
    return r->type == code && r->nDim == 1 && r->dims[0] == q->dims[1];
}

/*
 * R y = c by back substitution on the first n rows of the nx columns of X,
 * R's column k taken as scaled by 2^-rShift[k] when kScaleR.
 */
template <typename T, bool kScaleR, typename Rdiag>
void BackSubstitute(const ColMajor<T> &QR, const Rdiag &rdiag, const ColMajor<T> &X, int n, int nx,
                    const Shifts &rShift) {
    using F = Field<T>;
    for (int k = n - 1; k >= 0; k--) {
        const int e = kScaleR ? -rShift[k] : 0;
        const T d = kScaleR ? F::Scaled(rdiag(k), e) : rdiag(k);
        for (int j = 0; j < nx; j++) X(k, j) = F::Div(X(k, j), d);
        for (int j = 0; j < nx; j++) {
            const T xk = X(k, j);
            for (int i = 0; i < k; i++) {
                const T r = kScaleR ? F::Scaled(QR(i, k), e) : QR(i, k);
                X(i, j) = F::Sub(X(i, j), F::Mul(xk, r));
            }
        }
    }
}

/*
 * The least-squares solve.  Right-hand-side columns out of the band are
 * solved scaled.  R's columns are scaled as colShift says when the factors
 * come scaled from Decompose; factors from outside with a column of R out of
 * the band are scaled on the way.  Each element of the solution then takes
 * back its column's and its row's scale, once.
 */
template <typename T, bool kReference = false>
int Solve(Tcl_Interp *interp, Tcl_Obj *qrObj, Tcl_Obj *rdiagObj, Tcl_Obj *rhs,
          const Shifts *colShift = nullptr) {
    using F = Field<T>;
    const NumArrayType code = ElemTraits<T>::code;
    static const char *const kBadFactors = "invalid QR factors";
    if (!FactorsMatch<T>(qrObj, rdiagObj)) {
        SetStatic(interp, kBadFactors);
        return TCL_ERROR;
    }
    const int m = InfoOf(qrObj)->dims[0], n = InfoOf(qrObj)->dims[1];
    if (ConvertToNumArray(interp, rhs) != TCL_OK) return TCL_ERROR;
    NumArrayInfo *b = InfoOf(rhs);
    if (b->nDim >= 3) {
        SetStatic(interp, "right-hand side must be a matrix or vector");
        return TCL_ERROR;
    }
    if (b->dims[0] != m) {
        SetStatic(interp, "matrix row dimensions must agree");
        return TCL_ERROR;
    }
    const int nx = b->nDim == 1 ? 1 : b->dims[1];
    FreshObj xObj(NewColMajArrayObj(interp, b->nDim, b->dims, code));
    if (!xObj.get()) return TCL_ERROR;
    if (NumArrayCopy(b, BufferOf(rhs), InfoOf(xObj), BufferOf(xObj)) != 0) {
        SetStatic(interp, QRKind<T>::rhsCopyMsg);
        return TCL_ERROR;
    }
    // Reading the right-hand side may have taken the factors' representation
    // (when they are among its list elements): look at them again.
    if (!FactorsMatch<T>(qrObj, rdiagObj) || InfoOf(qrObj)->dims[0] != m ||
        InfoOf(qrObj)->dims[1] != n) {
        SetStatic(interp, kBadFactors);
        return TCL_ERROR;
    }
    const ColMajor<T> QR{ElementsOf<T>(qrObj), m};
    const NumArrayInfo *rinfo = InfoOf(rdiagObj);
    const char *rbase = BufferOf(rdiagObj)->data + rinfo->offset;
    auto rdiag = [&](int k) { return *reinterpret_cast<const T *>(rbase + static_cast<ptrdiff_t>(k) * rinfo->pitches[0]); };
    const ColMajor<T> X{ElementsOf<T>(xObj), m};

    Shifts bShift(nx);
    for (int j = 0; j < nx && !kReference; j++) {
        const int e = OutOfBandExponent(LargestPart(&X(0, j), m));
        if (e == 0) continue;
        if (!bShift.Set(j, e)) {
            SetStatic(interp, kNoMemoryMsg);
            return TCL_ERROR;
        }
        ScaleRun(&X(0, j), m, -e);
    }

    // X = Q^H B, one reflection at a time.
    for (int k = 0; k < n; k++) {
        for (int j = 0; j < nx; j++) {
            T s = F::Zero();
            if (kReference) {
                for (int i = k; i < m; i++) s = F::Add(s, F::ConjMul(QR(i, k), X(i, j)));
            } else {
                s = ConjDot(&QR(k, k), &X(k, j), m - k);
            }
            const T f = F::NegDiv(s, QR(k, k));
            for (int i = k; i < m; i++) X(i, j) = F::Axpy(f, QR(i, k), X(i, j));
        }
    }
    // R X = (Q^H B)[0..n-1], R upper triangular.
    Shifts rShift(n);
    for (int k = 0; k < n && !colShift && !kReference; k++) {
        const T d = rdiag(k);
        const int e = OutOfBandExponent(std::fmax(LargestPart(d), LargestPart(&QR(0, k), k)));
        if (!rShift.Set(k, e)) {
            SetStatic(interp, kNoMemoryMsg);
            return TCL_ERROR;
        }
    }
    if (rShift.Any()) {
        BackSubstitute<T, true>(QR, rdiag, X, n, nx, rShift);
    } else {
        BackSubstitute<T, false>(QR, rdiag, X, n, nx, rShift);
    }
    const Shifts &xShift = colShift ? *colShift : rShift;
    if (bShift.Any() || xShift.Any()) {
        for (int j = 0; j < nx; j++) {
            for (int k = 0; k < n; k++) {
                const int e = bShift[j] - xShift[k];
                if (e != 0) X(k, j) = F::Scaled(X(k, j), e);
            }
        }
    }
    // The solution shows the first n of the m rows it keeps.
    InfoOf(xObj)->dims[0] = n;
    Tcl_SetObjResult(interp, xObj.release());
    return TCL_OK;
}

template <typename T, bool kReference = false>
int SolveCommand(Tcl_Interp *interp, Tcl_Obj *matrix, Tcl_Obj *rhs) {
    Tcl_Obj *qr, *rdiag;
    Shifts colShift;
    if (Decompose<T, kReference>(interp, matrix, &qr, &rdiag, &colShift) != TCL_OK) return TCL_ERROR;
    FreshObj qrHold(qr), rdiagHold(rdiag);
    return Solve<T, kReference>(interp, qr, rdiag, rhs, &colShift);
}

/* `\` and `qreco`, the element type chosen as the commands choose it. */
template <bool kReference> int BackslashCommand(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    if (objc != 3) {
        Tcl_WrongNumArgs(interp, 1, objv, "matrix rhs");
        return TCL_ERROR;
    }
    if (ConvertPair(interp, objv[1], objv[2]) != TCL_OK) return TCL_ERROR;
    if (InfoOf(objv[1])->type == NumArray_TypeComplex || InfoOf(objv[2])->type == NumArray_TypeComplex) {
        return SolveCommand<NumArray_Complex, kReference>(interp, objv[1], objv[2]);
    }
    return SolveCommand<double, kReference>(interp, objv[1], objv[2]);
}

template <bool kReference> int QRecoCommand(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    if (objc != 2) {
        Tcl_WrongNumArgs(interp, 1, objv, "matrix");
        return TCL_ERROR;
    }
    if (ConvertToNumArray(interp, objv[1]) != TCL_OK) return TCL_ERROR;
    Tcl_Obj *qr, *rdiag;
    int code = InfoOf(objv[1])->type == NumArray_TypeComplex
                   ? Decompose<NumArray_Complex, kReference>(interp, objv[1], &qr, &rdiag)
                   : Decompose<double, kReference>(interp, objv[1], &qr, &rdiag);
    if (code != TCL_OK) return TCL_ERROR;
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    Tcl_ListObjAppendElement(nullptr, list, qr);
    Tcl_ListObjAppendElement(nullptr, list, rdiag);
    Tcl_SetObjResult(interp, list);
    return TCL_OK;
}

} // namespace

#ifdef MORLIX_TEST_HOOKS
int morlix::linalg::ReferenceBackslashCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    return BackslashCommand<true>(interp, objc, objv);
}
int morlix::linalg::ReferenceQRecoCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    return QRecoCommand<true>(interp, objc, objv);
}
#endif

extern "C" {

MORLIX_EXPORT int QRDecompositionColMaj(Tcl_Interp *interp, Tcl_Obj *matrix, Tcl_Obj **qr,
                                        Tcl_Obj **rdiag) {
    return Decompose<double>(interp, matrix, qr, rdiag);
}

MORLIX_EXPORT int QRDecompositionColMajC(Tcl_Interp *interp, Tcl_Obj *matrix, Tcl_Obj **qr,
                                         Tcl_Obj **rdiag) {
    return Decompose<NumArray_Complex>(interp, matrix, qr, rdiag);
}

MORLIX_EXPORT int QRsolveColMaj(Tcl_Interp *interp, Tcl_Obj *qr, Tcl_Obj *rdiag, Tcl_Obj *rhs) {
    return Solve<double>(interp, qr, rdiag, rhs);
}

MORLIX_EXPORT int QRsolveColMajC(Tcl_Interp *interp, Tcl_Obj *qr, Tcl_Obj *rdiag, Tcl_Obj *rhs) {
    return Solve<NumArray_Complex>(interp, qr, rdiag, rhs);
}

MORLIX_EXPORT int NumArrayBackslashCmd(ClientData, Tcl_Interp *interp, int objc,
                                       Tcl_Obj *const objv[]) {
    return BackslashCommand<false>(interp, objc, objv);
}

MORLIX_EXPORT int NumArrayQRecoCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    return QRecoCommand<false>(interp, objc, objv);
}

} // extern "C"
