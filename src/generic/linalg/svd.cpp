/*
 * svd.cpp --
 *
 *	The full singular value decomposition `svd` through LAPACK's
 *	divide-and-conquer drivers, and the library's own LAPACK error hook.
 */

#include "linalg/linalg.h"

#include <algorithm>
#include <cstdio>
#include <cmath>

using namespace morlix;
using namespace morlix::linalg;

/* Reference LAPACK, Fortran calling convention: 32-bit INTEGERs by address,
 * the length of each CHARACTER argument appended as a hidden size_t. */
extern "C" {
void dgesdd_(const char *jobz, const int *m, const int *n, double *a, const int *lda, double *s,
             double *u, const int *ldu, double *vt, const int *ldvt, double *work,
             const int *lwork, int *iwork, int *info, size_t jobz_len);
void zgesdd_(const char *jobz, const int *m, const int *n, NumArray_Complex *a, const int *lda,
             double *s, NumArray_Complex *u, const int *ldu, NumArray_Complex *vt,
             const int *ldvt, NumArray_Complex *work, const int *lwork, double *rwork, int *iwork,
             int *info, size_t jobz_len);
}

/*
 * Default visibility on purpose: LAPACK calls xerbla_ through the dynamic
 * linker, and only an exported definition takes the place of LAPACK's own
 * hook, which would stop the process.
 */
extern "C" MORLIX_EXPORT int xerbla_(const char *srname, const int *info, size_t srname_len) {
    // The name is a Fortran field: blank-padded, or ended early by a null.
    // Never read past the length the caller passed.
    size_t len = 0;
    const size_t limit = srname_len < 6 ? srname_len : 6;
    while (len < limit && srname[len] != '\0') len++;
    while (len > 0 && srname[len - 1] == ' ') len--;
    fprintf(stderr, "On entry to %.*s parameter number %d had an illegal value",
            static_cast<int>(len), srname, *info);
    return 0;
}

namespace {

/* Workspace lengths of one call, in elements. */
struct Workspace {
    int64_t lwork, lrwork, liwork;
};

/*
 * The minima documented for JOBZ = 'A'.  LAPACK checks LWORK itself (and
 * reports a short one through xerbla_), but it cannot check RWORK, which
 * has no length argument: there the larger bound that later releases
 * document for shapes that are not very wide or tall is taken as well.
 */
Workspace WorkspaceFor(bool complex, int64_t m, int64_t n) {
    const int64_t mn = std::min(m, n), mx = std::max(m, n);
    Workspace w;
    if (complex) {
        w.lwork = mn * (mn + 2) + mx;
        w.lrwork = std::max(5 * mn * (mn + 1), 2 * mx * mn + 2 * mn * mn + mn);
    } else {
        w.lwork = 3 * mn * mn + std::max(mx, 4 * mn * mn + 4 * mn);
        w.lrwork = 0;
    }
    w.liwork = 8 * mn;
    return w;
}

template <typename T> int CallGesdd(int m, int n, T *a, double *s, T *u, T *vt, T *work,
                                    int lwork, double *rwork, int *iwork);
template <>
int CallGesdd<double>(int m, int n, double *a, double *s, double *u, double *vt, double *work,
                      int lwork, double *, int *iwork) {
    int info = 0;
    dgesdd_("A", &m, &n, a, &m, s, u, &m, vt, &n, work, &lwork, iwork, &info, 1);
    return info;
}
template <>
int CallGesdd<NumArray_Complex>(int m, int n, NumArray_Complex *a, double *s, NumArray_Complex *u,
                                NumArray_Complex *vt, NumArray_Complex *work, int lwork,
                                double *rwork, int *iwork) {
    int info = 0;
    zgesdd_("A", &m, &n, a, &m, s, u, &m, vt, &n, work, &lwork, rwork, iwork, &info, 1);
    return info;
}

template <typename T> int Svd(Tcl_Interp *interp, Tcl_Obj *matrix, int m, int n) {
    const NumArrayType code = ElemTraits<T>::code;
    const int mn = std::min(m, n);
    const Workspace ws = WorkspaceFor(code == NumArray_TypeComplex, m, n);
    // LAPACK counts in 32-bit INTEGERs: refuse what they cannot hold before
    // anything is allocated.
    if (ws.lwork > INT_MAX || ws.lrwork > INT_MAX || ws.liwork > INT_MAX) {
        SetStatic(interp, kTooLargeMsg);
        return TCL_ERROR;
    }
    const int mm[2] = {m, m}, nn[2] = {n, n}, mnDims[2] = {m, n};
    if (CheckArraySize(interp, 2, mm, code) != TCL_OK || CheckArraySize(interp, 2, nn, code) != TCL_OK) {
        return TCL_ERROR;
    }
    FreshObj a(NewColMajArrayObj(interp, 2, mnDims, code));
    if (!a.get()) return TCL_ERROR;
    FreshObj u(NewColMajArrayObj(interp, 2, mm, code));
    if (!u.get()) return TCL_ERROR;
    FreshObj vt(NewColMajArrayObj(interp, 2, nn, code));
    if (!vt.get()) return TCL_ERROR;
    FreshObj s(NewArrayObj(interp, 1, &mn, NumArray_TypeDouble));
    if (!s.get()) return TCL_ERROR;
    if (NumArrayObjCopy(interp, matrix, a) != TCL_OK) return TCL_ERROR;
    // LAPACK gives no answer for these: it refuses a NaN and turns an
    // infinity into NaN factors.
    if (!AllFinite(ElementsOf<T>(a), static_cast<int64_t>(m) * n)) {
        SetStatic(interp, "matrix contains NaN or infinite elements");
        return TCL_ERROR;
    }

    AttemptArray<T> work(ws.lwork);
    AttemptArray<int> iwork(ws.liwork);
    AttemptArray<double> rwork(ws.lrwork);
    if (!work.ok() || !iwork.ok() || (ws.lrwork > 0 && !rwork.ok())) {
        SetStatic(interp, kNoMemoryMsg);
        return TCL_ERROR;
    }
    const int info = CallGesdd<T>(m, n, ElementsOf<T>(a), ElementsOf<double>(s), ElementsOf<T>(u),
                                  ElementsOf<T>(vt), work.get(), static_cast<int>(ws.lwork),
                                  rwork.get(), iwork.get());
    if (info > 0) {
        SetStatic(interp, "SVD did not converge");
        return TCL_ERROR;
    }
    if (info < 0) {
        // Our arguments are valid by construction; xerbla_ has named the one refused.
        Tcl_SetObjResult(interp, Tcl_ObjPrintf("LAPACK refused argument %d of the SVD", -info));
        return TCL_ERROR;
    }

    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    Tcl_ListObjAppendElement(nullptr, list, s.release());
    Tcl_ListObjAppendElement(nullptr, list, u.release());
    Tcl_ListObjAppendElement(nullptr, list, vt.release());
    Tcl_SetObjResult(interp, list);
    return TCL_OK;
}

} // namespace

extern "C" MORLIX_EXPORT int NumArraySVDCmd(ClientData, Tcl_Interp *interp, int objc,
                                            Tcl_Obj *const objv[]) {
    if (objc != 2) {
        Tcl_WrongNumArgs(interp, 1, objv, "matrix");
        return TCL_ERROR;
    }
    NumArrayInfo *info = NumArrayGetInfoFromObj(interp, objv[1]);
    if (!info) return TCL_ERROR;
    if (info->nDim != 2) {
        SetStatic(interp, "SVD only defined for 2D matrix");
        return TCL_ERROR;
    }
    const int m = info->dims[0], n = info->dims[1];
    if (info->type == NumArray_TypeComplex) return Svd<NumArray_Complex>(interp, objv[1], m, n);
    return Svd<double>(interp, objv[1], m, n);
}
