/*
 * slice.cpp --
 *
 *	Slicing (views over sub-ranges of every axis) and the shape rules of
 *	the element-wise operations.
 */

#include "morlixInt.h"

using namespace morlix;

namespace {


/* One axis restriction, checked and computed before anything is changed. */
struct AxisCut {
    bool empty;     // start after stop: nothing selected
    int length;
    int64_t shift;  // bytes added to the offset
    int pitch;
};

/*
 * The index rules of one axis.  Lengths, strides and offsets of a valid
 * layout fit 32 bits, but the increment is the script's: its magnitude, the
 * stride times it and the shift are all formed in 64 bits.
 */
int CutAxis(Tcl_Interp *interp, int dim, int pitch, int start, int stop, int incr, AxisCut *cut) {
    int64_t first = start, last = stop;
    if (first < 0) first += dim;
    if (first < 0 || first >= dim) return SetError(interp, "Start index out of bounds");
    if (last < 0) last += dim;
    if (last < 0 || last >= dim) return SetError(interp, "Stop index out of bounds");
    if (first > last) {
        cut->empty = true;
        return TCL_OK;
    }
    if (incr == 0) return SetError(interp, "Zero increment in slice");
    const int64_t step = incr;
    const int64_t magnitude = step < 0 ? -step : step;
    const int64_t count = (last - first) / magnitude + 1;
    cut->empty = false;
    cut->length = static_cast<int>(count);
    cut->shift = (step > 0 ? first : last) * static_cast<int64_t>(pitch);
    // With more than one element the new stride spans less than the axis
    // did; a single element is never stepped over, so only its direction
    // is kept when the product would not fit.
    const int64_t newPitch = static_cast<int64_t>(pitch) * step;
    if (count > 1 || (newPitch >= INT_MIN && newPitch <= INT_MAX)) {
        cut->pitch = static_cast<int>(newPitch);
    } else {
        cut->pitch = step < 0 ? -pitch : pitch;
    }
    return TCL_OK;
}

inline void ApplyCut(NumArrayInfo *info, int axis, const AxisCut &cut) {
    info->dims[axis] = cut.length;
    info->offset = static_cast<int>(info->offset + cut.shift);
    info->pitches[axis] = cut.pitch;
}

} // namespace

extern "C" {

MORLIX_EXPORT int NumArrayInfoSlice(Tcl_Interp *interp, NumArrayInfo *info, Tcl_Obj *slicelist,
                                    NumArrayInfo **sliceinfo) {
    // The slice list may be the very value that owns info: reading it as a
    // list would free info, so the work copy is made before any word is read.
    InfoHolder sliced(DupNumArrayInfo(info));
    sliced->canonical = 0;
    const int nDim = sliced->nDim;

    int nAxes;
    Tcl_Obj **axes;
    if (Tcl_ListObjGetElements(interp, slicelist, &nAxes, &axes) != TCL_OK) return TCL_ERROR;
    if (nAxes != nDim) return SetError(interp, "Dimension mismatch");
    for (int i = 0; i < nDim; i++) {
        int nIdx;
        Tcl_Obj **idx;
        if (Tcl_ListObjGetElements(interp, axes[i], &nIdx, &idx) != TCL_OK) return TCL_ERROR;
        if (nIdx != 3) {
            return SetError(interp, "Slice list must contain 3 indices (start, stop, increment)");
        }
        int start, stop, incr;
        if (Tcl_GetIntFromObj(interp, idx[0], &start) != TCL_OK ||
            Tcl_GetIntFromObj(interp, idx[1], &stop) != TCL_OK ||
            Tcl_GetIntFromObj(interp, idx[2], &incr) != TCL_OK) {
            return TCL_ERROR;
        }
        AxisCut cut;
        if (CutAxis(interp, sliced->dims[i], sliced->pitches[i], start, stop, incr, &cut) != TCL_OK) {
            return TCL_ERROR;
        }
        if (cut.empty) {
            *sliceinfo = CreateNumArrayInfo(1, nullptr, sliced->type);
            return TCL_OK;
        }
        ApplyCut(sliced.get(), i, cut);
    }
    NumArrayStripSingletonDimensions(sliced.get());
    *sliceinfo = sliced.release();
    return TCL_OK;
}

MORLIX_EXPORT int NumArrayInfoSlice1Axis(Tcl_Interp *interp, NumArrayInfo *info, int axis,
                                         int start, int stop, int incr) {
    if (axis < 0 || axis >= info->nDim) {
        SetError(interp, "Dimension mismatch.");
        return 1;
    }
    AxisCut cut;
    if (CutAxis(interp, info->dims[axis], info->pitches[axis], start, stop, incr, &cut) != TCL_OK) {
        return 1;
    }
    if (cut.empty) {
        info->nDim = 1;
        info->dims[0] = 0;
        return 0;
    }
    ApplyCut(info, axis, cut);
    return 0;
}

MORLIX_EXPORT int NumArrayStripSingletonDimensions(NumArrayInfo *info) {
    int k = 0;
    for (int j = 0; j < info->nDim; j++) {
        if (info->dims[j] != 1) {
            info->dims[k] = info->dims[j];
            info->pitches[k] = info->pitches[j];
            k++;
        }
    }
    if (k == 0) {
        info->dims[0] = 1;
        info->pitches[0] = info->pitches[info->nDim - 1];
        k = 1;
    }
    info->nDim = k;
    return k;
}

MORLIX_EXPORT int NumArrayCompatibleDimensions(NumArrayInfo *info1, NumArrayInfo *info2) {
    int i = 0, j = 0;
    for (;;) {
        while (i < info1->nDim && info1->dims[i] == 1) i++;
        while (j < info2->nDim && info2->dims[j] == 1) j++;
        if (i == info1->nDim || j == info2->nDim) break;
        if (info1->dims[i] != info2->dims[j]) return 0;
        i++;
        j++;
    }
    return i == info1->nDim && j == info2->nDim;
}

} // extern "C"
