/*
 * common.cpp --
 *
 *	Helpers shared by the linear algebra commands.
 */

#include "linalg/linalg.h"

namespace morlix {
namespace linalg {

Tcl_Obj *NewColMajArrayObj(Tcl_Interp *interp, int nDim, const int *dims, NumArrayType type) {
    Tcl_Obj *obj = NewArrayObj(interp, nDim, dims, type);
    if (!obj) return nullptr;
    // The same lengths and byte size, walked with the first axis fastest.
    NumArrayInfo *colMajor = CreateNumArrayInfoColMaj(nDim, dims, type);
    DeleteNumArrayInfo(InfoOf(obj));
    obj->internalRep.twoPtrValue.ptr2 = colMajor;
    return obj;
}

NumArrayInfo *MatrixInfo(Tcl_Interp *interp, Tcl_Obj *obj) {
    if (ConvertToNumArray(interp, obj) != TCL_OK) return nullptr;
    NumArrayInfo *info = InfoOf(obj);
    if (info->nDim != 2) {
        SetStatic(interp, "not a two-dimensional matrix");
        return nullptr;
    }
    return info;
}

} // namespace linalg
} // namespace morlix
