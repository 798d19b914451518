/*
 * unary_kernels.h --
 *
 *	Pieces shared by the one-operand element loops (unary functions and
 *	axis reductions) and the bytecode evaluator: the row walk over one
 *	operand, element arithmetic that wraps or works part by part, the
 *	message for an element type a command does not take, and a buffer from
 *	the attempt-allocator.
 */

#ifndef MORLIX_UNARY_KERNELS_H
#define MORLIX_UNARY_KERNELS_H

#include "morlixInt.h"

#include <cstddef>
#include <type_traits>
#include <utility>

namespace morlix {
namespace elementwise {

/*
 * Calls row(p, n, s) once per row of the walk: p the first element of the
 * row, n its length, s the stride between its elements in elements (0 for a
 * view whose axes all have length 1, negative for a reversed one).
 */
template <typename T, typename RowFn> inline void ForEachRow(NumArrayIterator *it, RowFn &&row) {
    const int n = NumArrayIteratorRowLength(it);
    const ptrdiff_t s = NumArrayIteratorRowPitchTyped(it);
    for (char *p = NumArrayIteratorDeRefPtr(it); p != nullptr; p = NumArrayIteratorAdvanceRow(it)) {
        row(reinterpret_cast<const T *>(p), n, s);
    }
}

/* Integer arithmetic on arrays wraps at 64 bits, so it is done on uint64_t. */
inline NaWideInt WrapNeg(NaWideInt x) {
    return static_cast<NaWideInt>(uint64_t{0} - static_cast<uint64_t>(x));
}
inline NaWideInt WrapAdd(NaWideInt x, NaWideInt y) {
    return static_cast<NaWideInt>(static_cast<uint64_t>(x) + static_cast<uint64_t>(y));
}

/* Sums and quotients as the reductions form them: complex numbers part by part. */
inline NaWideInt Add(NaWideInt x, NaWideInt y) { return WrapAdd(x, y); }
inline double Add(double x, double y) { return x + y; }
inline NumArray_Complex Add(NumArray_Complex x, NumArray_Complex y) {
    return NumArray_Complex{x.re + y.re, x.im + y.im};
}
inline double DivideBy(double x, double d) { return x / d; }
inline NumArray_Complex DivideBy(NumArray_Complex x, double d) {
    return NumArray_Complex{x.re / d, x.im / d};
}

/* "Undefined function for datatype %s" with the type's name. */
inline int UndefinedForType(Tcl_Interp *interp, NumArrayType type) {
    Tcl_SetObjResult(interp, Tcl_ObjPrintf("Undefined function for datatype %s", NumArray_typename[type]));
    return TCL_ERROR;
}


} // namespace elementwise
} // namespace morlix

#endif /* MORLIX_UNARY_KERNELS_H */
