/*
 * slice.cpp --
 *
 *	Slicing (views over sub-ranges of every axis) and the shape rules of
 *	the element-wise operations.
 */

#include "morlixInt.h"

using namespace morlix;

extern "C" {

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
