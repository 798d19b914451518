/*
 * sumext.c -- a small extension that uses morlix through its C interface:
 * sumext::ramp makes a double vector, sumext::sum adds up the elements of
 * any int or double array (views included) and returns the total.
 */

#include <stddef.h>

#include "morlix.h"

/* sumext::ramp n: the double vector 1.0 2.0 ... n */
static int
RampCmd(ClientData cd, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    int n, i;
    Tcl_Obj *vector;
    double *elements;

    if (objc != 2) {
        Tcl_WrongNumArgs(interp, 1, objv, "n");
        return TCL_ERROR;
    }
    if (Tcl_GetIntFromObj(interp, objv[1], &n) != TCL_OK) {
        return TCL_ERROR;
    }
    if (n < 0) {
        Tcl_SetResult(interp, "n must not be negative", TCL_STATIC);
        return TCL_ERROR;
    }
    vector = NumArrayNewVector(NumArray_TypeDouble, n);
    if (vector == NULL) {
        Tcl_SetResult(interp, "array too large", TCL_STATIC);
        return TCL_ERROR;
    }
    /* A fresh vector is dense: its elements follow each other. */
    elements = (double *) NumArrayGetPtrFromObj(interp, vector);
    for (i = 0; i < n; i++) {
        elements[i] = i + 1;
    }
    Tcl_SetObjResult(interp, vector);
    return TCL_OK;
}

/* sumext::sum array: the sum of all elements, as a double */
static int
SumCmd(ClientData cd, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    NumArrayIterator it;
    char *row;
    double total = 0.0;

    if (objc != 2) {
        Tcl_WrongNumArgs(interp, 1, objv, "array");
        return TCL_ERROR;
    }
    /* Converts the word to an array; the parser's message on failure. */
    if (NumArrayIteratorInitObj(interp, objv[1], &it) != TCL_OK) {
        return TCL_ERROR;
    }
    if (it.type == NumArray_TypeComplex) {
        NumArrayIteratorFree(&it);
        Tcl_SetResult(interp, "complex arrays are not summed", TCL_STATIC);
        return TCL_ERROR;
    }
    /* Row by row: the row length and the byte stride within a row. */
    for (row = NumArrayIteratorDeRefPtr(&it); row != NULL;
            row = NumArrayIteratorAdvanceRow(&it)) {
        int length = NumArrayIteratorRowLength(&it);
        int pitch = NumArrayIteratorRowPitch(&it);
        int k;

        for (k = 0; k < length; k++) {
            const char *p = row + (ptrdiff_t) k * pitch;

            if (it.type == NumArray_TypeInt) {
                total += (double) *(const NaWideInt *) p;
            } else {
                total += *(const double *) p;
            }
        }
    }
    NumArrayIteratorFree(&it);
    Tcl_SetObjResult(interp, Tcl_NewDoubleObj(total));
    return TCL_OK;
}

/* Called by [load libsumext.so Sumext], after [package require morlix]. */
int
Sumext_Init(Tcl_Interp *interp)
{
    if (Tcl_InitStubs(interp, "8.5", 0) == NULL) {
        return TCL_ERROR;
    }
    if (Morlix_InitStubs(interp, "0.1", 0) == NULL) {
        return TCL_ERROR;
    }
    Tcl_CreateObjCommand(interp, "sumext::ramp", RampCmd, NULL, NULL);
    Tcl_CreateObjCommand(interp, "sumext::sum", SumCmd, NULL, NULL);
    return Tcl_PkgProvide(interp, "sumext", "0.1");
}
