/*
 * diagconcat.cpp --
 *
 *	diag (a vector onto a diagonal, or a diagonal out of a matrix) and
 *	concat (two arrays joined along an axis).  Both build new arrays.
 */

#include "morlixInt.h"

#include <cstdlib>

using namespace morlix;

/* The square matrix with the vector on diagonal r - c = index, zeros elsewhere. */
template <typename T>
static void FillDiagonal(NumArrayInfo *vinfo, NumArraySharedBuffer *vbuf, int index, int m, T *out) {
    // The output is written in row-major order while the vector is read through its own layout, so
    // a strided view works as input. The iterator moves only on a match. With m = n + |index|
    // there are exactly n matches, so p is not read past the last element: n = 2, index = 1 gives
    // m = 3 and matches at (1,0) and (2,1).
    IteratorHolder it(vinfo, vbuf);
    const char *p = it->ptr;
    for (int r = 0; r < m; r++) {
        for (int c = 0; c < m; c++) {
            if (r - c == index) {
                memcpy(out, p, sizeof(T));
                p = NumArrayIteratorAdvance(it.get());
            } else {
                *out = T{};
            }
            out++;
        }
    }
}

extern "C" {

// Stores in *result either a new object or naObj itself, and takes no reference on it. If the
// first conversion fails, *result is left untouched; later failures leave it null.
MORLIX_EXPORT int NumArrayDiagMatrix(Tcl_Interp *interp, Tcl_Obj *naObj, int index, Tcl_Obj **result) {
    if (ConvertToNumArray(interp, naObj) != TCL_OK) return TCL_ERROR;
    NumArrayInfo *info = InfoOf(naObj);
    *result = nullptr;
    if (info->nDim >= 3) {
        Tcl_SetObjResult(interp, Tcl_ObjPrintf("Diag undefined for %d dimensions", info->nDim));
        return TCL_ERROR;
    }
    const int esize = NumArrayType_SizeOf(info->type);
    // A matrix with a single row counts as a vector, so its last length is the element count. An n
    // x 1 matrix with n > 1 goes to the extraction below instead.
    if (info->nDim == 1 || info->dims[0] == 1) {
        int n = info->dims[info->nDim - 1];
        if (n == 0) {
            *result = Tcl_NewObj();
            return TCL_OK;
        }
        // One element on the main diagonal is its own matrix, so the input is handed back with its
        // shape. With another index it still grows: n = 1, index = 2 gives 3 x 3.
        if (n == 1 && index == 0) {
            *result = naObj;
            return TCL_OK;
        }
        // Summed in 64 bits, since neither the magnitude of INT_MIN nor the sum need fit an int.
        int64_t m = static_cast<int64_t>(n) + std::llabs(static_cast<long long>(index));
        if (m > INT_MAX) return SetError(interp, kTooLargeMsg);
        int dims[2] = {static_cast<int>(m), static_cast<int>(m)};
        Tcl_Obj *out = NewArrayObj(interp, 2, dims, info->type);
        if (!out) return TCL_ERROR;
        char *data = BufferOf(out)->data;
        DispatchType(info->type, [&](auto tag) {
            using T = decltype(tag);
            FillDiagonal<T>(info, BufferOf(naObj), index, dims[0], reinterpret_cast<T *>(data));
        });
        *result = out;
        return TCL_OK;
    }
    const int a = info->dims[0], b = info->dims[1];
    // Within these bounds the diagonal has at least one element: a 3 x 4 matrix accepts -2 to 3.
    if (!(-a < index && index < b)) return SetError(interp, "requested diagonal out of range");
    int row0 = index >= 0 ? 0 : -index;
    int col0 = index >= 0 ? index : 0;
    // The shorter of the rows and columns left from the start cell. For 3 x 4, index 1 starts at
    // (0,1) with len = min(3, 3) = 3, and index -2 starts at (2,0) with len = min(4, 1) = 1.
    int len = index >= 0 ? (a < b - index ? a : b - index) : (b < a + index ? b : a + index);
    Tcl_Obj *out = NewArrayObj(interp, 1, &len, info->type);
    if (!out) return TCL_ERROR;
    NumArrayIndex ind;
    NumArrayIndexInit(info, BufferOf(naObj), &ind);
    char *dst = BufferOf(out)->data;
    for (int t = 0; t < len; t++) {
        // The type does not change, so elements move as raw bytes and need no dispatch.
        memcpy(dst + static_cast<size_t>(t) * esize, NumArrayIndex2DGetPtr(&ind, row0 + t, col0 + t), esize);
    }
    *result = out;
    return TCL_OK;
}

MORLIX_EXPORT int NumArrayDiagCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    if (objc != 2 && objc != 3) {
        Tcl_WrongNumArgs(interp, 1, objv, "numarray index");
        return TCL_ERROR;
    }
    int index = 0;
    // The index is read before the array is converted, so one word given as both arguments still
    // ends up as an array.
    if (objc == 3 && Tcl_GetIntFromObj(interp, objv[2], &index) != TCL_OK) return TCL_ERROR;
    Tcl_Obj *result;
    if (NumArrayDiagMatrix(interp, objv[1], index, &result) != TCL_OK) return TCL_ERROR;
    Tcl_SetObjResult(interp, result);
    return TCL_OK;
}

} // extern "C"

namespace {

/* One operand of concat: its storage and a private copy of its layout. */
struct Part {
    // Both pointers are borrowed; the holders in NumArrayConcatCmd must outlive the Part.
    NumArrayInfo *info;
    NumArraySharedBuffer *buf;
    bool scalar;
};

/* Writes an operand into the slabs [start, stop] (inclusive, negative from the end) of the result. */
int FillSlabs(const NumArrayInfo *result, NumArraySharedBuffer *rbuf, int axis, int start, int stop,
              const Part &part) {
    // The copied layout is narrowed to the slabs but still addresses rbuf, so writing through it
    // fills the result itself while the result's layout stays whole.
    InfoHolder view(DupNumArrayInfo(result));
    NumArrayInfoSlice1Axis(nullptr, view.get(), axis, start, stop, 1);
    if (part.scalar) {
        NumArrayValue v;
        v.type = part.info->type;
        const char *p = part.buf->data + part.info->offset;
        // Copies just the element's own size. This relies on the members of the value starting at
        // the same address, because WidenValue later reads the one that matches v.type.
        memcpy(&v.complexValue, p, NumArrayType_SizeOf(v.type));
        return NumArraySetValue(view.get(), rbuf, v);
    }
    // Widens to the result's type and returns nonzero if the shapes do not fit. An operand of
    // lower rank meets a view one slab thick, such as 3 against 3 x 1.
    return NumArrayCopy(part.info, part.buf, view.get(), rbuf);
}

} // namespace

extern "C" MORLIX_EXPORT int NumArrayConcatCmd(ClientData, Tcl_Interp *interp, int objc,
                                               Tcl_Obj *const objv[]) {
    if (objc < 4) {
        Tcl_WrongNumArgs(interp, 1, objv, "numarray1 numarray2 axis");
        return TCL_ERROR;
    }
    if (ConvertToNumArray(interp, objv[1]) != TCL_OK || ConvertToNumArray(interp, objv[2]) != TCL_OK) {
        return TCL_ERROR;
    }
    int axis;
    if (Tcl_GetIntFromObj(interp, objv[3], &axis) != TCL_OK) return TCL_ERROR;
    if (axis < 0) return SetError(interp, "Dimension out of bounds");
    // The axis word (or B) may have converted A's value away: read both again,
    // then hold their storage and copies of their layouts.
    if (ConvertToNumArray(interp, objv[1]) != TCL_OK || ConvertToNumArray(interp, objv[2]) != TCL_OK) {
        return TCL_ERROR;
    }
    // An empty operand adds nothing, so the other is returned as it is, in its own type. The axis
    // has only been checked for its sign here.
    if (IsEmpty(InfoOf(objv[1]))) {
        Tcl_SetObjResult(interp, objv[2]);
        return TCL_OK;
    }
    if (IsEmpty(InfoOf(objv[2]))) {
        Tcl_SetObjResult(interp, objv[1]);
        return TCL_OK;
    }
    BufferRef abuf(BufferOf(objv[1])), bbuf(BufferOf(objv[2]));
    InfoHolder ainfo(DupNumArrayInfo(InfoOf(objv[1]))), binfo(DupNumArrayInfo(InfoOf(objv[2])));
    Part A{ainfo.get(), abuf.get(), IsScalar(ainfo.get())};
    Part B{binfo.get(), bbuf.get(), IsScalar(binfo.get())};
    const int ra = A.info->nDim, rb = B.info->nDim;
    if (std::abs(ra - rb) >= 2 && !A.scalar && !B.scalar) return SetError(interp, "Dimension mismatch");
    int type = NumArray_UpcastCommonType(A.info->type, B.info->type);
    if (type < 0) return SetError(interp, "Error in datatype matching");

    // Result lengths, and the slabs of each operand as (start, stop) along the axis.
    const NumArrayInfo *big = nullptr;
    int rank = 0;
    int aStart = 0, aStop = 0, bStart = 0, bStop = 0;
    int64_t axisLen = 0;
    // One entry more than the larger rank, for the axis that grow may append.
    WorkArray<int> dims((ra > rb ? ra : rb) + 1);
    auto grow = [&](const NumArrayInfo *from, int extra) -> bool {
        // The lengths of `from` with `extra` more slabs along the axis (a new last axis at its rank).
        rank = from->nDim;
        for (int i = 0; i < rank; i++) dims[i] = from->dims[i];
        // Callers ensure axis <= rank. Appending a length of 1 makes the operand a single slab:
        // {3} with axis 1 and extra 1 becomes {3, 2}.
        if (axis == rank) {
            dims[rank++] = 1;
        }
        axisLen = static_cast<int64_t>(dims[axis]) + extra;
        if (axisLen > INT_MAX) return false;
        dims[axis] = static_cast<int>(axisLen);
        return true;
    };
    bool fits = true;
    // A scalar is spread over one whole slab: 5 joined to a 2 x 3 matrix on axis 0 gives 3 x 3
    // with a first row of fives. Two scalars also take this branch, B then filling slab 1.
    if (A.scalar) {
        if (axis > rb) return SetError(interp, "Dimension out of bounds");
        fits = grow(B.info, 1);
        aStart = aStop = 0;
        bStart = 1;
        bStop = -1;
    } else if (B.scalar) {
        if (axis > ra) return SetError(interp, "Dimension out of bounds");
        fits = grow(A.info, 1);
        aStart = 0;
        aStop = -2;
        bStart = bStop = -1;
    } else {
        if (axis > ra || axis > rb) return SetError(interp, "Dimension out of bounds");
        if (ra == rb) {
            for (int i = 0; i < ra; i++) {
                if (i != axis && A.info->dims[i] != B.info->dims[i]) return SetError(interp, "Dimension mismatch");
            }
            // Joining on a new last axis stacks the operands: two vectors of length 3 on axis 1
            // become the columns of a 3 x 2 matrix.
            if (axis == ra) {
                fits = grow(A.info, 1);
                aStart = aStop = 0;
                bStart = bStop = 1;
            } else {
                int ka = A.info->dims[axis], kb = B.info->dims[axis];
                fits = grow(A.info, kb);
                aStart = 0;
                aStop = ka - 1;
                // Counted from the end, B's slabs start right after A's: 2 x 3 and 2 x 4 on axis 1
                // give 2 x 7, with A in 0 to 2 and B in -4 to -1, that is 3 to 6.
                bStart = -kb;
                bStop = -1;
            }
        } else {
            // The ranks differ by exactly one here, and the operand of lower rank becomes a single
            // slab. The axis check above keeps axis below the larger rank, so grow appends no
            // axis.
            const Part &lo = ra < rb ? A : B;
            big = ra < rb ? B.info : A.info;
            for (int i = 0, j = 0; i < big->nDim; i++) {
                if (i == axis) continue;
                // j skips the joined axis, so {2} fits a 2 x 3 matrix on axis 1 and the result is
                // 2 x 4.
                if (lo.info->dims[j++] != big->dims[i]) return SetError(interp, "Dimension mismatch");
            }
            fits = grow(big, 1);
            if (ra < rb) {
                aStart = aStop = 0;
                bStart = 1;
                bStop = -1;
            } else {
                aStart = 0;
                aStop = -2;
                bStart = bStop = -1;
            }
        }
    }
    if (!fits) return SetError(interp, kTooLargeMsg);
    Tcl_Obj *result = NewArrayObj(interp, rank, dims.get(), type);
    if (!result) return TCL_ERROR;
    // Releases the result if a fill fails; on success the interpreter holds its own reference
    // before this one goes.
    ObjRef hold(result);
    NumArrayInfo *rinfo = InfoOf(result);
    NumArraySharedBuffer *rbuf = BufferOf(result);
    // In each case above the two ranges cover the axis without gap or overlap, so no element of
    // the result stays unwritten.
    if (FillSlabs(rinfo, rbuf, axis, aStart, aStop, A) != 0 ||
        FillSlabs(rinfo, rbuf, axis, bStart, bStop, B) != 0) {
        return SetError(interp, "Error in datatype matching");
    }
    Tcl_SetObjResult(interp, result);
    return TCL_OK;
}
