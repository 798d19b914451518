/*
 * iterator.cpp --
 *
 *	The cursor of every element loop: a row-major (or column-major) walk
 *	over any strided view, one element or one row at a time, and direct
 *	indexing of arrays of up to three axes.
 */

#include "morlixInt.h"

#include <cstdio>

using namespace morlix;

static void InitLevels(NumArrayInfo *info, NumArraySharedBuffer *sharedbuf, NumArrayIterator *it,
                       bool colMajor) {
    const int nDim = info->nDim;
    it->finished = 0;
    it->type = info->type;
    it->levels = AllocArray<NumArrayIteratorLevel>(static_cast<size_t>(nDim) + 1);
    it->baseptr = it->ptr = sharedbuf->data + info->offset;
    NumArrayIteratorLevel *lv = it->levels;
    if (IsEmpty(info)) {
        it->finished = 1;
        it->nLevels = 1;
        lv[0] = NumArrayIteratorLevel{0, 0, 0};
    } else {
        int n = 0;
        for (int j = 0; j < nDim; j++) {
            // Axes of length 1 never move, so they get no level.
            int axis = colMajor ? j : nDim - 1 - j;
            int d = info->dims[axis];
            if (d != 1) lv[n++] = NumArrayIteratorLevel{d, info->pitches[axis], d};
        }
        if (n == 0) lv[n++] = NumArrayIteratorLevel{1, 0, 1};
        it->nLevels = n;
    }
    lv[it->nLevels] = NumArrayIteratorLevel{1, 0, 1};
}

/* Steps the walk from level `from` upwards; lower levels are reset. */
static inline char *Carry(NumArrayIterator *it, int from) {
    NumArrayIteratorLevel *lv = it->levels;
    for (int k = from; k <= it->nLevels; k++) {
        if (--lv[k].counter != 0) {
            it->ptr += lv[k].pitch;
            return it->ptr;
        }
        if (k == it->nLevels) break;
        // Level k ran out: back to the start of its axis, then carry into k+1.
        lv[k].counter = lv[k].dim;
        it->ptr -= static_cast<ptrdiff_t>(lv[k].dim - 1) * lv[k].pitch;
    }
    it->finished = 1;
    return nullptr;
}

extern "C" {

MORLIX_EXPORT void NumArrayIteratorInit(NumArrayInfo *info, NumArraySharedBuffer *sharedbuf,
                                        NumArrayIterator *it) {
    InitLevels(info, sharedbuf, it, false);
}

MORLIX_EXPORT void NumArrayIteratorInitColMaj(NumArrayInfo *info, NumArraySharedBuffer *sharedbuf,
                                              NumArrayIterator *it) {
    InitLevels(info, sharedbuf, it, true);
}

MORLIX_EXPORT int NumArrayIteratorInitObj(Tcl_Interp *interp, Tcl_Obj *naObj, NumArrayIterator *it) {
    NumArrayInfo *info = NumArrayGetInfoFromObj(interp, naObj);
    if (!info) return TCL_ERROR;
    NumArrayIteratorInit(info, BufferOf(naObj), it);
    return TCL_OK;
}

MORLIX_EXPORT void NumArrayIteratorFree(NumArrayIterator *it) {
    Free(it->levels);
    it->levels = nullptr;
}

MORLIX_EXPORT void NumArrayIteratorReset(NumArrayIterator *it) {
    for (int k = 0; k < it->nLevels; k++) it->levels[k].counter = it->levels[k].dim;
    it->levels[it->nLevels].counter = 1;
    it->ptr = it->baseptr;
    // The empty array has nothing to visit: its walk is over at once.
    it->finished = it->levels[0].dim == 0 ? 1 : 0;
}

MORLIX_EXPORT char *NumArrayIteratorAdvance(NumArrayIterator *it) {
    return Carry(it, 0);
}

MORLIX_EXPORT char *NumArrayIteratorAdvanceRow(NumArrayIterator *it) {
    // Level 0 is the row itself: the walk carries from the next level up,
    // which for a single level is the sentinel and ends the walk.
    return Carry(it, 1);
}

MORLIX_EXPORT int NumArrayIteratorFinished(NumArrayIterator *it) { return it->finished; }
MORLIX_EXPORT int NumArrayIteratorRowLength(NumArrayIterator *it) { return it->levels[0].dim; }
MORLIX_EXPORT int NumArrayIteratorRowPitch(NumArrayIterator *it) { return it->levels[0].pitch; }

MORLIX_EXPORT int NumArrayIteratorRowPitchTyped(NumArrayIterator *it) {
    return it->levels[0].pitch / NumArrayType_SizeOf(it->type);
}

MORLIX_EXPORT char *NumArrayIteratorDeRefPtr(NumArrayIterator *it) { return it->ptr; }

MORLIX_EXPORT NaWideInt NumArrayIteratorDeRefInt(NumArrayIterator *it) {
    NaWideInt v;
    memcpy(&v, it->ptr, sizeof v);
    return v;
}

MORLIX_EXPORT double NumArrayIteratorDeRefDouble(NumArrayIterator *it) {
    double v;
    memcpy(&v, it->ptr, sizeof v);
    return v;
}

MORLIX_EXPORT NumArray_Complex NumArrayIteratorDeRefComplex(NumArrayIterator *it) {
    NumArray_Complex v;
    memcpy(&v, it->ptr, sizeof v);
    return v;
}

MORLIX_EXPORT NumArrayValue NumArrayIteratorDeRefValue(NumArrayIterator *it) {
    NumArrayValue v;
    v.type = it->type;
    switch (it->type) {
    case NumArray_TypeInt: v.intValue = NumArrayIteratorDeRefInt(it); break;
    case NumArray_TypeDouble: v.doubleValue = NumArrayIteratorDeRefDouble(it); break;
    case NumArray_TypeComplex: v.complexValue = NumArrayIteratorDeRefComplex(it); break;
    default:
        printf("Unknown data type in array %d", it->type);
        v.type = -1;
    }
    return v;
}

MORLIX_EXPORT int NumArrayIndexInit(NumArrayInfo *info, NumArraySharedBuffer *sharedbuf,
                                    NumArrayIndex *ind) {
    ind->pitches[0] = ind->pitches[1] = ind->pitches[2] = 0;
    // An index addresses at most three axes; further strides are not kept.
    for (int i = 0; i < info->nDim && i < 3; i++) ind->pitches[i] = info->pitches[i];
    ind->baseptr = sharedbuf->data + info->offset;
    return TCL_OK;
}

MORLIX_EXPORT int NumArrayIndexInitObj(Tcl_Interp *interp, Tcl_Obj *naObj, NumArrayIndex *ind) {
    NumArrayInfo *info = NumArrayGetInfoFromObj(interp, naObj);
    if (!info) return TCL_ERROR;
    return NumArrayIndexInit(info, BufferOf(naObj), ind);
}

MORLIX_EXPORT char *NumArrayIndex1DGetPtr(NumArrayIndex *ind, int i) {
    return ind->baseptr + static_cast<ptrdiff_t>(i) * ind->pitches[0];
}

MORLIX_EXPORT char *NumArrayIndex2DGetPtr(NumArrayIndex *ind, int i, int j) {
    return ind->baseptr + static_cast<ptrdiff_t>(i) * ind->pitches[0] +
           static_cast<ptrdiff_t>(j) * ind->pitches[1];
}

MORLIX_EXPORT char *NumArrayIndex3DGetPtr(NumArrayIndex *ind, int i, int j, int k) {
    return ind->baseptr + static_cast<ptrdiff_t>(i) * ind->pitches[0] +
           static_cast<ptrdiff_t>(j) * ind->pitches[1] + static_cast<ptrdiff_t>(k) * ind->pitches[2];
}

} // extern "C"
