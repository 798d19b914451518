/*
 * shape.cpp --
 *
 *	Layout commands: slice, transpose, adjoint and reshape.  They make views
 *	that share the operand's storage wherever the layout allows.
 */

#include "morlixInt.h"

using namespace morlix;

/*
 * The value a layout command may change: the operand itself when nothing
 * else holds it, else a duplicate sharing its storage.  A duplicate that is
 * not handed out as the result is released with the holder.
 */
class WorkValue {
  public:
    explicit WorkValue(Tcl_Obj *operand) {
        obj_ = Tcl_IsShared(operand) ? Tcl_DuplicateObj(operand) : operand;
        Tcl_IncrRefCount(obj_);
    }
    WorkValue(const WorkValue &) = delete;
    WorkValue &operator=(const WorkValue &) = delete;
    ~WorkValue() { Tcl_DecrRefCount(obj_); }
    Tcl_Obj *get() const { return obj_; }
    // Sets the value as the result (the result holds its own reference).
    int Result(Tcl_Interp *interp) {
        Tcl_SetObjResult(interp, obj_);
        return TCL_OK;
    }
  private:
    Tcl_Obj *obj_;
};

/* Replaces the value's layout by a new one over the same storage. */
static void InstallLayout(Tcl_Obj *obj, NumArrayInfo *info) {
    DeleteNumArrayInfo(InfoOf(obj));
    obj->internalRep.twoPtrValue.ptr2 = info;
    Tcl_InvalidateStringRep(obj);
}

extern "C" {

MORLIX_EXPORT int NumArraySliceCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    if (objc != 3) {
        Tcl_WrongNumArgs(interp, 1, objv, "numarrayvalue slicelist");
        return TCL_ERROR;
    }
    if (ConvertToNumArray(interp, objv[1]) != TCL_OK) return TCL_ERROR;
    // Reading the slice list may convert the operand's value away (the same
    // value may stand in both words): keep the storage and a copy of the layout.
    BufferRef storage(BufferOf(objv[1]));
    InfoHolder layout(DupNumArrayInfo(InfoOf(objv[1])));
    NumArrayInfo *sliced = nullptr;
    if (NumArrayInfoSlice(interp, layout.get(), objv[2], &sliced) != TCL_OK) return TCL_ERROR;
    Tcl_Obj *result = Tcl_NewObj();
    NumArraySetInternalRep(result, storage.get(), sliced);
    Tcl_SetObjResult(interp, result);
    return TCL_OK;
}

int NumArrayTransposeAdjointCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[],
                                int adjoint) {
    if (objc != 2 && objc != 4) {
        Tcl_WrongNumArgs(interp, 1, objv, "numarray ?dim1 dim2?");
        return TCL_ERROR;
    }
    int dim1 = 0, dim2 = 1;
    if (objc == 4) {
        if (Tcl_GetIntFromObj(interp, objv[2], &dim1) != TCL_OK ||
            Tcl_GetIntFromObj(interp, objv[3], &dim2) != TCL_OK) {
            return TCL_ERROR;
        }
        if (dim1 == dim2) {
            Tcl_SetObjResult(interp, objv[1]);
            return TCL_OK;
        }
    }
    if (ConvertToNumArray(interp, objv[1]) != TCL_OK) return TCL_ERROR;
    WorkValue work(objv[1]);
    Tcl_Obj *obj = work.get();
    const NumArrayInfo *old = InfoOf(obj);
    if (IsEmpty(old)) return work.Result(interp);

    const bool axesAreRowCol = (dim1 == 0 && dim2 == 1) || (dim1 == 1 && dim2 == 0);
    InfoHolder info;
    if (IsScalar(old)) {
        info.reset(DupNumArrayInfo(old));
    } else if (old->nDim == 1) {
        // A column vector becomes a 1 x n row over the same elements.
        if (!axesAreRowCol) return SetError(interp, "Dimension index out of range for columnvector");
        int n = old->dims[0], s = old->pitches[0];
        // The new first axis has length 1 and is never stepped along: when
        // n x s does not fit, only its direction is kept, as slicing does.
        const int64_t rowPitch = static_cast<int64_t>(n) * s;
        const bool fits = rowPitch >= INT_MIN && rowPitch <= INT_MAX;
        info.reset(DupNumArrayInfo(old));
        Free(info->dims);
        Free(info->pitches);
        info->nDim = 2;
        info->dims = AllocArray<int>(2);
        info->pitches = AllocArray<int>(2);
        info->dims[0] = 1;
        info->dims[1] = n;
        info->pitches[0] = fits ? static_cast<int>(rowPitch) : s;
        info->pitches[1] = s;
    } else if (old->nDim == 2 && old->dims[0] == 1) {
        // A row becomes a vector.
        if (!axesAreRowCol) return SetError(interp, "Dimension index out of range for columnvector");
        info.reset(DupNumArrayInfo(old));
        info->nDim = 1;
        info->dims[0] = old->dims[1];
        info->pitches[0] = old->pitches[1];
    } else {
        if (dim1 < 0 || dim1 >= old->nDim || dim2 < 0 || dim2 >= old->nDim) {
            return SetError(interp, "Dimension index out of range");
        }
        info.reset(DupNumArrayInfo(old));
        info->dims[dim1] = old->dims[dim2];
        info->dims[dim2] = old->dims[dim1];
        info->pitches[dim1] = old->pitches[dim2];
        info->pitches[dim2] = old->pitches[dim1];
        info->canonical = 0;
    }

    if (adjoint && old->type == NumArray_TypeComplex) {
        // Conjugated elements need storage of their own, in the new shape's order.
        InfoHolder canon(CreateNumArrayInfo(info->nDim, info->dims, NumArray_TypeComplex));
        NumArraySharedBuffer *buf = NewSharedBufferOrError(interp, canon->bufsize);
        if (!buf) return TCL_ERROR;
        NumArray_Complex *out = reinterpret_cast<NumArray_Complex *>(buf->data);
        {
            IteratorHolder it(info.get(), BufferOf(obj));
            for (char *p = it->ptr; !it->finished; p = NumArrayIteratorAdvance(it.get())) {
                NumArray_Complex c;
                memcpy(&c, p, sizeof c);
                *out++ = NumArray_Complex{c.re, -c.im};
            }
        }
        DeleteNumArrayInfo(InfoOf(obj));
        NumArraySharedBufferDecrRefcount(BufferOf(obj));
        obj->typePtr = nullptr;
        NumArraySetInternalRep(obj, buf, canon.release());
    } else {
        InstallLayout(obj, info.release());
    }
    return work.Result(interp);
}

MORLIX_EXPORT int NumArrayTransposeCmd(ClientData cd, Tcl_Interp *interp, int objc,
                                       Tcl_Obj *const objv[]) {
    return NumArrayTransposeAdjointCmd(cd, interp, objc, objv, 0);
}

MORLIX_EXPORT int NumArrayAdjointCmd(ClientData cd, Tcl_Interp *interp, int objc,
                                     Tcl_Obj *const objv[]) {
    return NumArrayTransposeAdjointCmd(cd, interp, objc, objv, 1);
}

MORLIX_EXPORT int NumArrayReshapeCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    if (objc < 3) {
        Tcl_WrongNumArgs(interp, 1, objv, "numarray dim1 ?dim2 ...?");
        return TCL_ERROR;
    }
    if (ConvertToNumArray(interp, objv[1]) != TCL_OK) return TCL_ERROR;
    WorkValue work(objv[1]);
    Tcl_Obj *obj = work.get();
    if (NumArrayEnsureContiguous(obj) != 0) return SetError(interp, kNoMemoryMsg);
    const int64_t count = ElementCount(InfoOf(obj));
    const int nDim = objc - 2;
    WorkArray<int> dims(nDim);
    int64_t product = 1;
    for (int i = 0; i < nDim; i++) {
        if (Tcl_GetIntFromObj(interp, objv[i + 2], &dims[i]) != TCL_OK) return TCL_ERROR;
        if (dims[i] == 0 && nDim > 1) return SetError(interp, "Zero dimension");
        if (dims[i] < 0) return SetError(interp, "Negative dimension");
        // Capped just past the element count, the product stays exact enough and never overflows.
        product *= dims[i];
        if (product > count) product = count + 1;
    }
    if (product != count) return SetError(interp, "Dimension mismatch");
    // A length word may have been the operand's own value and converted it away.
    if (ConvertToNumArray(interp, obj) != TCL_OK) return TCL_ERROR;
    if (NumArrayEnsureContiguous(obj) != 0) return SetError(interp, kNoMemoryMsg);
    const NumArrayInfo *old = InfoOf(obj);
    NumArrayInfo *info = CreateNumArrayInfo(nDim, dims.get(), old->type);
    info->bufsize = old->bufsize;
    InstallLayout(obj, info);
    return work.Result(interp);
}

} // extern "C"
