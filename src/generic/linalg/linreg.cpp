/*
 * linreg.cpp --
 *
 *	`linreg`: the least-squares straight line y = a + b x through the
 *	points of two double vectors, in two passes over the operands' own
 *	storage (slices and reversed views are read as they appear).
 */

#include "linalg/linalg.h"

using namespace morlix;
using namespace morlix::linalg;

namespace {

/* Element i of a double vector view. */
struct VectorView {
    const char *base;
    ptrdiff_t pitch;
    double operator[](ptrdiff_t i) const {
        return *reinterpret_cast<const double *>(base + i * pitch);
    }
};

VectorView ViewOf(Tcl_Obj *obj) {
    const NumArrayInfo *info = InfoOf(obj);
    return VectorView{BufferOf(obj)->data + info->offset, info->pitches[0]};
}

} // namespace

extern "C" MORLIX_EXPORT int NumArrayLinRegCmd(ClientData, Tcl_Interp *interp, int objc,
                                               Tcl_Obj *const objv[]) {
    if (objc != 3) {
        Tcl_WrongNumArgs(interp, 1, objv, "vectorx vectory");
        return TCL_ERROR;
    }
    if (ConvertPair(interp, objv[1], objv[2]) != TCL_OK) return TCL_ERROR;
    const NumArrayInfo *xi = InfoOf(objv[1]), *yi = InfoOf(objv[2]);
    if (xi->type != NumArray_TypeDouble || yi->type != NumArray_TypeDouble) {
        SetStatic(interp, "Datatype must be double");
        return TCL_ERROR;
    }
    if (xi->nDim != 1 || yi->nDim != 1) {
        SetStatic(interp, "Input data must be vectors");
        return TCL_ERROR;
    }
    if (xi->dims[0] != yi->dims[0]) {
        SetStatic(interp, "Input data must have the same length");
        return TCL_ERROR;
    }
    const int n = xi->dims[0];
    const VectorView x = ViewOf(objv[1]), y = ViewOf(objv[2]);

    double sx = 0.0, sy = 0.0;
    for (int i = 0; i < n; i++) {
        sx = sx + x[i];
        sy = sy + y[i];
    }
    const double mx = sx / n, my = sy / n;
    double sxx = 0.0, sxy = 0.0;
    for (int i = 0; i < n; i++) {
        const double dx = x[i] - mx;
        sxx = sxx + dx * dx;
        sxy = sxy + (y[i] - my) * dx;
    }
    // No test for degenerate input: equal x values give Sxx = 0 and an
    // infinite or NaN line.
    const double b = sxy / sxx;
    const double a = my - mx * b;

    Tcl_Obj *result = Tcl_NewObj();
    Tcl_ListObjAppendElement(nullptr, result, Tcl_NewDoubleObj(a));
    Tcl_ListObjAppendElement(nullptr, result, Tcl_NewDoubleObj(b));
    Tcl_SetObjResult(interp, result);
    return TCL_OK;
}
