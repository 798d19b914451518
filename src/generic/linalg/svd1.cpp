/*
 * svd1.cpp --
 *
 *	The library's own singular value decomposition of a real matrix:
 *	Householder bidiagonalisation, then the Golub-Kahan-Reinsch
 *	implicit-shift QR iteration on the bidiagonal; U and V are accumulated
 *	only when asked for.  `svd1` returns the singular values alone.
 */

#include "linalg/linalg.h"

#include <algorithm>
#include <cmath>

using namespace morlix;
using namespace morlix::linalg;

namespace {

// Copies the caller's matrix into a private double array and overwrites that copy with Householder
// vectors while s and e collect the bidiagonal. The iteration then shrinks the active order p by
// one for each converged value until none is left. U and V must be built from the stored vectors
// before the iteration starts, because it overwrites the s and e entries that tell which
// reflections exist; its rotations then update the finished factors. Results reach the caller only
// on success.
const double kEps = 2.220446049250313e-16;	/* 2^-52 */
// Absolute floor added to the relative tests, so that entries next to tiny or zero neighbours can
// still count as negligible.
const double kTiny = 1.6033346880071782e-291;	/* 2^-966 */

/*
 * A matrix whose largest |element| lies outside [2^kLowExp, 2^kHighExp] is
 * decomposed scaled by the power of two that brings that element to the
 * nearer end, and its values are scaled back.  The negligibility tests add
 * the absolute kTiny, which would swamp values near it; from the band's
 * lower end kTiny lies more than 2^300 below the largest value.  Above, no
 * norm, sum of products or rotation overflows (the largest stays below
 * 2^1018).  Every step is homogeneous, so scaling changes no bit where the
 * plain matrix has room.
 */
const int kLowExp = -660, kHighExp = 1000;

/* Element (i, j) of a dense row-major matrix with `cols` columns. */
struct RowMajor {
    double *p;
    ptrdiff_t cols;
    // Indices are ptrdiff_t so that i * cols is not computed in int. With 4 columns, element (2,
    // 1) is p[9]. The const applies to the view only; the elements stay writable.
    double &operator()(ptrdiff_t i, ptrdiff_t j) const { return p[i * cols + j]; }
};

/* Columns a and b of every row of M: (x, y) <- (cs x + sn y, -sn x + cs y). */
inline void RotateColumns(const RowMajor &M, int rows, int a, int b, double cs, double sn) {
    for (int i = 0; i < rows; i++) {
        // The new value of column a waits in t because the next line still needs the old one.
        double t = cs * M(i, a) + sn * M(i, b);
        M(i, b) = -sn * M(i, a) + cs * M(i, b);
        M(i, a) = t;
    }
}

inline void SwapColumns(const RowMajor &M, int rows, int a, int b) {
    for (int i = 0; i < rows; i++) std::swap(M(i, a), M(i, b));
}

inline void UnitColumn(const RowMajor &M, int rows, int k) {
    for (int i = 0; i < rows; i++) M(i, k) = 0.0;
    M(k, k) = 1.0;
}

/*
 * The work of SVDecomposition on the private copy A (m x n), with s of
 * p = min(m+1, n) values and the optional factors U (m x nu), V (n x n).
 * Returns false when the iteration does not converge (only for values that
 * overflowed on the way: inputs are finite).
 */
bool Decompose(const RowMajor &A, int m, int n, double *s, const RowMajor *U, const RowMajor *V,
               double *e, double *work) {
    const bool wantu = U != nullptr, wantv = V != nullptr;
    const int nu = std::min(m, n);
    // Column reflections number nct and row reflections nrt. For m = 4, n = 3 they are 3 and 1
    // with p = 3; for m = 2, n = 4 they are 1 and 2, also with p = 3.
    const int nct = std::min(m - 1, n);
    const int nrt = std::max(0, std::min(n - 2, m));
    int p = std::min(m + 1, n);

    // Bidiagonalisation: s gets the diagonal, e the superdiagonal.
    for (int k = 0; k < std::max(nct, nrt); k++) {
        if (k < nct) {
            s[k] = 0;
            // Accumulating the norm with hypot avoids squaring the elements, which could overflow
            // or underflow.
            for (int i = k; i < m; i++) s[k] = std::hypot(s[k], A(i, k));
            if (s[k] != 0.0) {
                // The norm takes the sign of the pivot, so the scaled pivot is not negative and
                // adding 1 cannot cancel. Column (3, 4) gives norm 5, vector (1.6, 0.8) and
                // diagonal entry -5.
                if (A(k, k) < 0.0) s[k] = -s[k];
                for (int i = k; i < m; i++) A(i, k) = A(i, k) / s[k];
                A(k, k) = A(k, k) + 1.0;
            }
            s[k] = -s[k];
        }
        for (int j = k + 1; j < n; j++) {
            if (k < nct && s[k] != 0.0) {
                double t = 0;
                for (int i = k; i < m; i++) t = t + A(i, k) * A(i, j);
                // Dividing by the pivot completes the reflection without a separate scale factor.
                // For vector (1.6, 0.8) and column (1, 0), t is -1 and the column becomes (-0.6,
                // -0.8).
                t = -t / A(k, k);
                for (int i = k; i < m; i++) A(i, j) = t * A(i, k) + A(i, j);
            }
            // Row k, already updated by the column reflection, is gathered in e, where the row
            // reflection is built in place. Entries beyond k are scratch until their own step.
            e[j] = A(k, j);
        }
        if (wantu && k < nct) {
            for (int i = k; i < m; i++) (*U)(i, k) = A(i, k);
        }
        if (k < nrt) {
            e[k] = 0;
            for (int i = k + 1; i < n; i++) e[k] = std::hypot(e[k], e[i]);
            if (e[k] == 0.0) {
                e[k] = -e[k];
            } else {
                if (e[k + 1] < 0.0) e[k] = -e[k];
                for (int i = k + 1; i < n; i++) e[i] = e[i] / e[k];
                e[k + 1] = e[k + 1] + 1.0;
                e[k] = -e[k];
                if (k + 1 < m && e[k] != 0.0) {
                    // The row reflection is applied in two passes: work first receives the
                    // remaining rows times the vector in e, then each column subtracts its
                    // multiple of work. This walks the matrix by columns without changing any
                    // element that the sum still needs.
                    for (int i = k + 1; i < m; i++) work[i] = 0.0;
                    for (int j = k + 1; j < n; j++) {
                        for (int i = k + 1; i < m; i++) work[i] = e[j] * A(i, j) + work[i];
                    }
                    for (int j = k + 1; j < n; j++) {
                        double f = -e[j] / e[k + 1];
                        for (int i = k + 1; i < m; i++) A(i, j) = f * work[i] + A(i, j);
                    }
                }
            }
            if (wantv) {
                for (int i = k + 1; i < n; i++) (*V)(i, k) = e[i];
            }
        }
    }

    // The bidiagonal of order p.
    if (nct < n) s[nct] = A(nct, nct);
    // With fewer rows than columns the bidiagonal has one row more than the matrix, and its
    // diagonal entry is zero.
    if (m < p) s[p - 1] = 0.0;
    if (nrt + 1 < p) e[nrt] = A(nrt, p - 1);
    // The iteration reads e[p - 1] as the entry past the active block and relies on it being zero.
    // Deflation keeps this true, since e[p - 2] is zeroed before p drops.
    e[p - 1] = 0.0;

    if (wantu) {
        const RowMajor &u = *U;
        for (int j = nct; j < nu; j++) UnitColumn(u, m, j);
        // Going backwards means that reflection k meets only columns k and later, whose rows above
        // k are still zero apart from the part being built.
        for (int k = nct - 1; k >= 0; k--) {
            if (s[k] != 0.0) {
                for (int j = k + 1; j < nu; j++) {
                    double t = 0;
                    for (int i = k; i < m; i++) t = t + u(i, k) * u(i, j);
                    t = -t / u(k, k);
                    for (int i = k; i < m; i++) u(i, j) = t * u(i, k) + u(i, j);
                }
                // Turns the stored vector into column k of the reflection, the unit vector minus
                // the stored one: (1.6, 0.8) becomes (-0.6, -0.8), which times the diagonal entry
                // -5 gives back (3, 4).
                for (int i = k; i < m; i++) u(i, k) = -u(i, k);
                u(k, k) = u(k, k) + 1.0;
                for (int i = 0; i < k; i++) u(i, k) = 0.0;
            } else {
                UnitColumn(u, m, k);
            }
        }
    }
    if (wantv) {
        const RowMajor &v = *V;
        for (int k = n - 1; k >= 0; k--) {
            if (k < nrt && e[k] != 0.0) {
                // Row vector k starts at row k + 1, so its pivot is v(k + 1, k). Stopping at nu
                // covers all columns because V is requested only when m >= n, where nu equals n.
                for (int j = k + 1; j < nu; j++) {
                    double t = 0;
                    for (int i = k + 1; i < n; i++) t = t + v(i, k) * v(i, j);
                    t = -t / v(k + 1, k);
                    for (int i = k + 1; i < n; i++) v(i, j) = t * v(i, k) + v(i, j);
                }
            }
            UnitColumn(v, n, k);
        }
    }

    // Iteration.  Convergence is quadratic in practice; the bound only
    // stops a walk that values beyond the double range could send round
    // for ever.
    const int pp = p - 1;
    // Deflations are not charged to this budget; p = 3 allows 400 other steps.
    int64_t stepsLeft = 100 * static_cast<int64_t>(p) + 100;
    while (p > 0) {
        int k, kase;
        // Finds the last negligible superdiagonal entry, which separates the trailing block from
        // the rest. When there is none, k ends at -1 and the block starts at 0.
        for (k = p - 2; k >= 0; k--) {
            if (std::fabs(e[k]) <= (std::fabs(s[k]) + std::fabs(s[k + 1])) * kEps + kTiny) {
                e[k] = 0.0;
                break;
            }
        }
        if (k == p - 2) {
            kase = 4;
        } else {
            int ks;
            for (ks = p - 1; ks > k; ks--) {
                // For ks = k + 1 the entry e[ks - 1] is either already zero or, when k is -1,
                // outside the array, so it is left out.
                double t = std::fabs(e[ks]) + (ks != k + 1 ? std::fabs(e[ks - 1]) : 0.0);
                if (std::fabs(s[ks]) <= t * kEps + kTiny) {
                    s[ks] = 0.0;
                    break;
                }
            }
            if (ks == k) {
                kase = 3;
            } else if (ks == p - 1) {
                kase = 1;
            } else {
                kase = 2;
                k = ks;
            }
        }
        // From here k is the first index of the block to work on; when a value has converged, it
        // is p - 1.
        k++;
        if (kase != 4 && --stepsLeft < 0) return false;

        switch (kase) {
        case 1: {  // deflate a negligible s[p-1]
            double f = e[p - 2];
            e[p - 2] = 0.0;
            // Rotations chase the entry removed from e[p - 2] up the last column until it leaves
            // the block. They combine columns of the matrix, so only V changes.
            for (int j = p - 2; j >= k; j--) {
                double t = std::hypot(s[j], f);
                double cs = s[j] / t, sn = f / t;
                s[j] = t;
                if (j != k) {
                    f = -sn * e[j - 1];
                    e[j - 1] = cs * e[j - 1];
                }
                if (wantv) RotateColumns(*V, n, j, p - 1, cs, sn);
            }
            break;
        }
        case 2: {  // split at a negligible s[k-1]
            double f = e[k - 1];
            e[k - 1] = 0.0;
            // Here the removed entry is chased to the right along row k - 1. These are row
            // rotations, so only U changes.
            for (int j = k; j < p; j++) {
                double t = std::hypot(s[j], f);
                double cs = s[j] / t, sn = f / t;
                s[j] = t;
                f = -sn * e[j];
                e[j] = cs * e[j];
                if (wantu) RotateColumns(*U, m, j, k - 1, cs, sn);
            }
            break;
        }
        case 3: {  // one implicit-shift QR step on s[k .. p-1]
            // Dividing by the largest entry involved keeps the squares and products below from
            // overflowing.
            double scale = std::max(std::max(std::max(std::max(std::fabs(s[p - 1]), std::fabs(s[p - 2])),
                                                      std::fabs(e[p - 2])),
                                             std::fabs(s[k])),
                                    std::fabs(e[k]));
            double sp = s[p - 1] / scale, spm1 = s[p - 2] / scale, epm1 = e[p - 2] / scale;
            double sk = s[k] / scale, ek = e[k] / scale;
            double b = ((spm1 + sp) * (spm1 - sp) + epm1 * epm1) * 0.5;
            double c = (sp * epm1) * (sp * epm1);
            double shift = 0.0;
            if (b != 0.0 || c != 0.0) {
                double r = std::sqrt(b * b + c);
                // Giving r the sign of b prevents cancellation in b + r. With b = 0.3 and c =
                // 0.16, r is 0.5 and the shift is 0.16 / 0.8 = 0.2.
                if (b < 0.0) r = -r;
                shift = c / (b + r);
            }
            // sp squared minus shift is an eigenvalue of the trailing 2 x 2 block of B times its
            // transpose, so f is sk squared minus that eigenvalue, with the difference of squares
            // factored for accuracy.
            double f = (sk + sp) * (sk - sp) + shift;
            double g = sk * ek;
            // Each pass rotates two columns, which creates an entry below the diagonal, then two
            // rows, which removes it and pushes a new one, g, beyond the superdiagonal for the
            // next pass.
            for (int j = k; j < p - 1; j++) {
                double t = std::hypot(f, g);
                double cs = f / t, sn = g / t;
                if (j != k) e[j - 1] = t;
                f = cs * s[j] + sn * e[j];
                e[j] = cs * e[j] - sn * s[j];
                g = sn * s[j + 1];
                s[j + 1] = cs * s[j + 1];
                if (wantv) RotateColumns(*V, n, j, j + 1, cs, sn);
                t = std::hypot(f, g);
                cs = f / t;
                sn = g / t;
                s[j] = t;
                f = cs * e[j] + sn * s[j + 1];
                s[j + 1] = -sn * e[j] + cs * s[j + 1];
                g = sn * e[j + 1];
                e[j + 1] = cs * e[j + 1];
                if (wantu && j < m - 1) RotateColumns(*U, m, j, j + 1, cs, sn);
            }
            e[p - 2] = f;
            break;
        }
        default: {  // s[k] converged: make it non-negative and sort it in
            if (s[k] <= 0.0) {
                s[k] = s[k] < 0.0 ? -s[k] : 0.0;
                if (wantv) {
                    // Negating the column of V together with the value leaves the product of the
                    // factors unchanged.
                    for (int i = 0; i < n; i++) (*V)(i, k) = -(*V)(i, k);
                }
            }
            // Values after k are already in descending order, so one insertion is enough: 2 before
            // 5, 3 becomes 5, 3, 2. The columns of U and V move with their values. The bound is
            // pp, not p, because the converged values lie beyond the active block.
            while (k < pp && s[k] < s[k + 1]) {
                std::swap(s[k], s[k + 1]);
                if (wantv && k < n - 1) SwapColumns(*V, n, k, k + 1);
                if (wantu && k < m - 1) SwapColumns(*U, m, k, k + 1);
                k++;
            }
            p--;
        }
        }
    }
    return true;
}

} // namespace

extern "C" {

MORLIX_EXPORT int SVDecomposition(Tcl_Interp *interp, Tcl_Obj *matrix, Tcl_Obj **sPtr,
                                  Tcl_Obj **uPtr, Tcl_Obj **vPtr) {
    NumArrayInfo *info = MatrixInfo(interp, matrix);
    if (!info) return TCL_ERROR;
    const int m = info->dims[0], n = info->dims[1];
    FreshObj a(NewArrayObj(interp, 2, info->dims, NumArray_TypeDouble));
    if (!a.get()) return TCL_ERROR;
    if (NumArrayCopy(info, BufferOf(matrix), InfoOf(a), BufferOf(a)) != 0) {
        SetStatic(interp, "Converting real matrix to double failed");
        return TCL_ERROR;
    }
    const RowMajor A{ElementsOf<double>(a), n};
    // With two or more values, a NaN or an infinity would keep the iteration
    // from ever converging; a single value comes out at once.
    if (n >= 2 && !AllFinite(A.p, static_cast<int64_t>(m) * n)) {
        SetStatic(interp, "matrix contains NaN or infinite elements");
        return TCL_ERROR;
    }
    // The largest |element|, NaN passed over (only a single column may hold one).
    double big = 0.0;
    for (int64_t i = 0; i < static_cast<int64_t>(m) * n; i++) {
        const double x = std::fabs(A.p[i]);
        big = x > big ? x : big;
    }
    int shift = 0;
    if (big != 0.0 && std::isfinite(big)) {
        const int e = std::ilogb(big);
        shift = e > kHighExp ? e - kHighExp : e < kLowExp ? e - kLowExp : 0;
    }
    if (shift != 0) {
        for (int64_t i = 0; i < static_cast<int64_t>(m) * n; i++) A.p[i] = std::scalbn(A.p[i], -shift);
    }
    // The accumulation of U and V is defined for m >= n only.
    if ((uPtr || vPtr) && m < n) {
        SetStatic(interp, "U and V need a matrix with at least as many rows as columns");
        return TCL_ERROR;
    }
    const int p = std::min(m + 1, n), nu = std::min(m, n);
    FreshObj s(NewArrayObj(interp, 1, &p, NumArray_TypeDouble));
    if (!s.get()) return TCL_ERROR;
    FreshObj u, v;
    NumArrayValue zero;
    zero.type = NumArray_TypeDouble;
    zero.doubleValue = 0.0;
    if (uPtr) {
        const int dims[2] = {m, nu};
        u.reset(NewArrayObj(interp, 2, dims, NumArray_TypeDouble));
        if (!u.get()) return TCL_ERROR;
        NumArraySetValue(InfoOf(u), BufferOf(u), zero);
    }
    if (vPtr) {
        const int dims[2] = {n, n};
        v.reset(NewArrayObj(interp, 2, dims, NumArray_TypeDouble));
        if (!v.get()) return TCL_ERROR;
        NumArraySetValue(InfoOf(v), BufferOf(v), zero);
    }
    AttemptArray<double> e(n), work(m);
    if (!e.ok() || !work.ok()) {
        SetStatic(interp, kNoMemoryMsg);
        return TCL_ERROR;
    }
    const RowMajor U{uPtr ? ElementsOf<double>(u) : nullptr, nu};
    const RowMajor V{vPtr ? ElementsOf<double>(v) : nullptr, n};
    if (!Decompose(A, m, n, ElementsOf<double>(s), uPtr ? &U : nullptr, vPtr ? &V : nullptr, e.get(),
                   work.get())) {
        SetStatic(interp, "SVD did not converge");
        return TCL_ERROR;
    }
    if (shift != 0) {
        double *sv = ElementsOf<double>(s);
        for (int i = 0; i < p; i++) sv[i] = std::scalbn(sv[i], shift);
    }
    *sPtr = s.release();
    if (uPtr) *uPtr = u.release();
    if (vPtr) *vPtr = v.release();
    return TCL_OK;
}

MORLIX_EXPORT int NumArraySVD1Cmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    if (objc != 2) {
        Tcl_WrongNumArgs(interp, 1, objv, "matrix");
        return TCL_ERROR;
    }
    Tcl_Obj *s;
    // Null factor pointers skip the accumulation of U and V, and also the shape check, so wide
    // matrices are accepted here.
    if (SVDecomposition(interp, objv[1], &s, nullptr, nullptr) != TCL_OK) return TCL_ERROR;
    Tcl_SetObjResult(interp, s);
    return TCL_OK;
}

} // extern "C"
