/*
 * testext.c --
 *
 *	A second extension that uses morlix only through morlix.h and
 *	Morlix_InitStubs, as a client would.  Its commands (namespace
 *	::morlixtestext) make matrices, walk them with iterators, make views,
 *	copy with widening and fill, for the Tcl tests and the benchmarks.
 *	Every index from a script is checked before it addresses an element.
 */

#include <stddef.h>
#include <string.h>

#include "morlix.h"

static int
SetError(Tcl_Interp *interp, const char *msg)
{
    Tcl_SetObjResult(interp, Tcl_NewStringObj(msg, -1));
    return TCL_ERROR;
}

/* An element type named in a word: int, double or complex. */
static int
GetType(Tcl_Interp *interp, Tcl_Obj *word, int *type)
{
    return Tcl_GetIndexFromObj(interp, word, NumArray_typename, "type", 0, type);
}

static Tcl_Obj *
ValueObj(NumArrayValue v)
{
    switch (v.type) {
    case NumArray_TypeInt: return Tcl_NewWideIntObj(v.intValue);
    case NumArray_TypeDouble: return Tcl_NewDoubleObj(v.doubleValue);
    case NumArray_TypeComplex: return NumArray_NewComplexObj(v.complexValue);
    default: return Tcl_NewStringObj("?", -1);
    }
}

static Tcl_Obj *
ElementObj(NumArrayType type, const char *p)
{
    NumArrayValue v;
    v.type = type;
    switch (type) {
    case NumArray_TypeInt: memcpy(&v.intValue, p, sizeof v.intValue); break;
    case NumArray_TypeDouble: memcpy(&v.doubleValue, p, sizeof v.doubleValue); break;
    default: memcpy(&v.complexValue, p, sizeof v.complexValue); break;
    }
    return ValueObj(v);
}

/* matrix type m n: element (i, j) holds k = i*n + j (complex: k - k i). */
static int
MatrixCmd(ClientData cd, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    int type, m, n, i, j;
    Tcl_Obj *result;
    NumArrayIndex ind;

    (void) cd;
    if (objc != 4) {
	Tcl_WrongNumArgs(interp, 1, objv, "type m n");
	return TCL_ERROR;
    }
    if (GetType(interp, objv[1], &type) != TCL_OK
	    || Tcl_GetIntFromObj(interp, objv[2], &m) != TCL_OK
	    || Tcl_GetIntFromObj(interp, objv[3], &n) != TCL_OK) {
	return TCL_ERROR;
    }
    if (m < 1 || n < 1) {
	return SetError(interp, "lengths must be at least 1");
    }
    result = NumArrayNewMatrix(type, m, n);
    if (result == NULL) {
	return SetError(interp, "matrix too large");
    }
    NumArrayIndexInitObj(NULL, result, &ind);
    for (i = 0; i < m; i++) {
	for (j = 0; j < n; j++) {
	    char *p = NumArrayIndex2DGetPtr(&ind, i, j);
	    NaWideInt k = (NaWideInt) i * n + j;
	    if (type == NumArray_TypeInt) {
		memcpy(p, &k, sizeof k);
	    } else if (type == NumArray_TypeDouble) {
		double d = (double) k;
		memcpy(p, &d, sizeof d);
	    } else {
		NumArray_Complex c;
		c.re = (double) k;
		c.im = -(double) k;
		memcpy(p, &c, sizeof c);
	    }
	}
    }
    Tcl_SetObjResult(interp, result);
    return TCL_OK;
}

/* walk array ?colmajor?: every element, one step at a time. */
static int
WalkCmd(ClientData cd, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    NumArrayIterator it;
    Tcl_Obj *list;

    (void) cd;
    if (objc != 2 && objc != 3) {
	Tcl_WrongNumArgs(interp, 1, objv, "array ?colmajor?");
	return TCL_ERROR;
    }
    if (objc == 3) {
	NumArrayInfo *info = NumArrayGetInfoFromObj(interp, objv[1]);
	if (info == NULL) {
	    return TCL_ERROR;
	}
	NumArrayIteratorInitColMaj(info, NumArrayGetSharedBufferFromObj(NULL, objv[1]), &it);
    } else if (NumArrayIteratorInitObj(interp, objv[1], &it) != TCL_OK) {
	return TCL_ERROR;
    }
    list = Tcl_NewListObj(0, NULL);
    while (!NumArrayIteratorFinished(&it)) {
	Tcl_ListObjAppendElement(NULL, list, ValueObj(NumArrayIteratorDeRefValue(&it)));
	NumArrayIteratorAdvance(&it);
    }
    NumArrayIteratorFree(&it);
    Tcl_SetObjResult(interp, list);
    return TCL_OK;
}

/* rows array: the row walk, one list per row. */
static int
RowsCmd(ClientData cd, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    NumArrayIterator it;
    Tcl_Obj *list;
    char *p;
    int n, s, size;

    (void) cd;
    if (objc != 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "array");
	return TCL_ERROR;
    }
    if (NumArrayIteratorInitObj(interp, objv[1], &it) != TCL_OK) {
	return TCL_ERROR;
    }
    n = NumArrayIteratorRowLength(&it);
    s = NumArrayIteratorRowPitchTyped(&it);
    size = NumArrayType_SizeOf(it.type);
    list = Tcl_NewListObj(0, NULL);
    for (p = NumArrayIteratorDeRefPtr(&it); p != NULL; p = NumArrayIteratorAdvanceRow(&it)) {
	Tcl_Obj *row = Tcl_NewListObj(0, NULL);
	int i;
	for (i = 0; i < n; i++) {
	    Tcl_ListObjAppendElement(NULL, row,
		    ElementObj(it.type, p + (ptrdiff_t) i * s * size));
	}
	Tcl_ListObjAppendElement(NULL, list, row);
    }
    NumArrayIteratorFree(&it);
    Tcl_SetObjResult(interp, list);
    return TCL_OK;
}

/* A new value that shows the storage of src through layout. */
static Tcl_Obj *
NewView(NumArraySharedBuffer *buf, NumArrayInfo *layout)
{
    Tcl_Obj *view = Tcl_NewObj();
    NumArraySetInternalRep(view, buf, layout);
    return view;
}

/* slice array slicelist */
static int
SliceCmd(ClientData cd, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    NumArrayInfo *info, *sliced;
    NumArraySharedBuffer *buf;
    int code;

    (void) cd;
    if (objc != 3) {
	Tcl_WrongNumArgs(interp, 1, objv, "array slicelist");
	return TCL_ERROR;
    }
    info = NumArrayGetInfoFromObj(interp, objv[1]);
    if (info == NULL) {
	return TCL_ERROR;
    }
    /*
     * The slice list may be the array value itself; reading it can free the
     * value's layout and storage, so the storage is held across the call.
     */
    buf = NumArrayGetSharedBufferFromObj(NULL, objv[1]);
    NumArraySharedBufferIncrRefcount(buf);
    code = NumArrayInfoSlice(interp, info, objv[2], &sliced);
    if (code == TCL_OK) {
	Tcl_SetObjResult(interp, NewView(buf, sliced));
    }
    NumArraySharedBufferDecrRefcount(buf);
    return code;
}

/* slice1 array axis start stop incr: one axis restricted, nothing else changed. */
static int
Slice1Cmd(ClientData cd, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    int v[4], k;
    NumArrayInfo *info;

    (void) cd;
    if (objc != 6) {
	Tcl_WrongNumArgs(interp, 1, objv, "array axis start stop incr");
	return TCL_ERROR;
    }
    for (k = 0; k < 4; k++) {
	if (Tcl_GetIntFromObj(interp, objv[k + 2], &v[k]) != TCL_OK) {
	    return TCL_ERROR;
	}
    }
    info = NumArrayGetInfoFromObj(interp, objv[1]);
    if (info == NULL) {
	return TCL_ERROR;
    }
    info = DupNumArrayInfo(info);
    if (NumArrayInfoSlice1Axis(interp, info, v[0], v[1], v[2], v[3]) != 0) {
	DeleteNumArrayInfo(info);
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, NewView(NumArrayGetSharedBufferFromObj(NULL, objv[1]), info));
    return TCL_OK;
}

/* transpose array: a view with the first two axes exchanged. */
static int
TransposeCmd(ClientData cd, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    NumArrayInfo *info;
    int t;

    (void) cd;
    if (objc != 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "array");
	return TCL_ERROR;
    }
    info = NumArrayGetInfoFromObj(interp, objv[1]);
    if (info == NULL) {
	return TCL_ERROR;
    }
    if (info->nDim < 2) {
	return SetError(interp, "needs two axes");
    }
    info = DupNumArrayInfo(info);
    t = info->dims[0]; info->dims[0] = info->dims[1]; info->dims[1] = t;
    t = info->pitches[0]; info->pitches[0] = info->pitches[1]; info->pitches[1] = t;
    info->canonical = 0;
    Tcl_SetObjResult(interp, NewView(NumArrayGetSharedBufferFromObj(NULL, objv[1]), info));
    return TCL_OK;
}

/* copy array type: a fresh canonical array of that type through NumArrayCopy. */
static int
CopyCmd(ClientData cd, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    NumArrayInfo *info, *dest;
    NumArraySharedBuffer *buf;
    int type;

    (void) cd;
    if (objc != 3) {
	Tcl_WrongNumArgs(interp, 1, objv, "array type");
	return TCL_ERROR;
    }
    if (GetType(interp, objv[2], &type) != TCL_OK) {
	return TCL_ERROR;
    }
    info = NumArrayGetInfoFromObj(interp, objv[1]);
    if (info == NULL) {
	return TCL_ERROR;
    }
    dest = CreateNumArrayInfo(info->nDim, info->dims, type);
    if (dest == NULL) {
	return SetError(interp, "array too large");
    }
    buf = NumArrayNewSharedBuffer(dest->bufsize);
    if (buf == NULL) {
	DeleteNumArrayInfo(dest);
	return SetError(interp, "out of memory");
    }
    if (NumArrayCopy(info, NumArrayGetSharedBufferFromObj(NULL, objv[1]), dest, buf) != 0) {
	DeleteNumArrayInfo(dest);
	NumArraySharedBufferDecrRefcount(buf);
	return SetError(interp, "narrowing copy refused");
    }
    Tcl_SetObjResult(interp, NewView(buf, dest));
    return TCL_OK;
}

/*
 * The array held in a variable, ready to be written: a shared value is
 * duplicated (*dupPtr then holds it with one reference), shared storage is
 * made private.
 */
static Tcl_Obj *
WritableVar(Tcl_Interp *interp, Tcl_Obj *name, Tcl_Obj **dupPtr)
{
    Tcl_Obj *value = Tcl_ObjGetVar2(interp, name, NULL, TCL_LEAVE_ERR_MSG);

    *dupPtr = NULL;
    if (value == NULL) {
	return NULL;
    }
    if (Tcl_IsShared(value)) {
	value = Tcl_DuplicateObj(value);
	Tcl_IncrRefCount(value);
	*dupPtr = value;
    }
    if (NumArrayGetInfoFromObj(interp, value) == NULL) {
	goto fail;
    }
    if (NumArrayEnsureWriteable(value) != 0) {
	SetError(interp, "out of memory");
	goto fail;
    }
    return value;

  fail:
    if (*dupPtr) {
	Tcl_DecrRefCount(*dupPtr);
    }
    return NULL;
}

static int
StoreVar(Tcl_Interp *interp, Tcl_Obj *name, Tcl_Obj *value, Tcl_Obj *dup)
{
    Tcl_Obj *stored;

    Tcl_InvalidateStringRep(value);
    stored = Tcl_ObjSetVar2(interp, name, NULL, value, TCL_LEAVE_ERR_MSG);
    if (stored != NULL) {
	Tcl_SetObjResult(interp, stored);
    }
    if (dup) {
	Tcl_DecrRefCount(dup);
    }
    return stored != NULL ? TCL_OK : TCL_ERROR;
}

/* copyinto varName array: NumArrayObjCopy into the variable's array. */
static int
CopyIntoCmd(ClientData cd, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    Tcl_Obj *target, *dup;

    (void) cd;
    if (objc != 3) {
	Tcl_WrongNumArgs(interp, 1, objv, "varName array");
	return TCL_ERROR;
    }
    target = WritableVar(interp, objv[1], &dup);
    if (target == NULL) {
	return TCL_ERROR;
    }
    if (NumArrayObjCopy(interp, objv[2], target) != TCL_OK) {
	if (dup) {
	    Tcl_DecrRefCount(dup);
	}
	return TCL_ERROR;
    }
    return StoreVar(interp, objv[1], target, dup);
}

/* fill varName scalar: NumArraySetValue on the variable's array. */
static int
FillCmd(ClientData cd, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    Tcl_Obj *target, *dup;
    NumArrayValue v;

    (void) cd;
    if (objc != 3) {
	Tcl_WrongNumArgs(interp, 1, objv, "varName scalar");
	return TCL_ERROR;
    }
    /* The scalar is read first: it may be the variable's own value. */
    if (NumArrayGetScalarValueFromObj(interp, objv[2], &v) != TCL_OK) {
	return TCL_ERROR;
    }
    target = WritableVar(interp, objv[1], &dup);
    if (target == NULL) {
	return TCL_ERROR;
    }
    if (NumArraySetValue(NumArrayGetInfoFromObj(NULL, target),
	    NumArrayGetSharedBufferFromObj(NULL, target), v) != 0) {
	if (dup) {
	    Tcl_DecrRefCount(dup);
	}
	return SetError(interp, "fill refused");
    }
    return StoreVar(interp, objv[1], target, dup);
}

/* convert array type: NumArrayConvertToType; the argument itself when no value is made. */
static int
ConvertCmd(ClientData cd, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    Tcl_Obj *out = NULL;
    int type;

    (void) cd;
    if (objc != 3) {
	Tcl_WrongNumArgs(interp, 1, objv, "array type");
	return TCL_ERROR;
    }
    /* A plain integer stands for a code outside the three types. */
    if (Tcl_GetIntFromObj(NULL, objv[2], &type) != TCL_OK
	    && GetType(interp, objv[2], &type) != TCL_OK) {
	return TCL_ERROR;
    }
    if (NumArrayConvertToType(interp, objv[1], type, &out) != TCL_OK) {
	return TCL_ERROR;
    }
    Tcl_SetObjResult(interp, out ? out : objv[1]);
    return TCL_OK;
}

/* index array i ?j? ?k?: one element through NumArrayIndex, indices checked. */
static int
IndexCmd(ClientData cd, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    NumArrayInfo *info;
    NumArrayIndex ind;
    int idx[3] = {0, 0, 0}, n = objc - 2, k;
    char *p;

    (void) cd;
    if (objc < 3 || objc > 5) {
	Tcl_WrongNumArgs(interp, 1, objv, "array i ?j? ?k?");
	return TCL_ERROR;
    }
    for (k = 0; k < n; k++) {
	if (Tcl_GetIntFromObj(interp, objv[k + 2], &idx[k]) != TCL_OK) {
	    return TCL_ERROR;
	}
    }
    if (NumArrayIndexInitObj(interp, objv[1], &ind) != TCL_OK) {
	return TCL_ERROR;
    }
    info = NumArrayGetInfoFromObj(NULL, objv[1]);
    if (info->nDim != n) {
	return SetError(interp, "wrong number of indices");
    }
    for (k = 0; k < n; k++) {
	if (idx[k] < 0 || idx[k] >= info->dims[k]) {
	    return SetError(interp, "index out of range");
	}
    }
    p = n == 1 ? NumArrayIndex1DGetPtr(&ind, idx[0])
	    : n == 2 ? NumArrayIndex2DGetPtr(&ind, idx[0], idx[1])
	    : NumArrayIndex3DGetPtr(&ind, idx[0], idx[1], idx[2]);
    Tcl_SetObjResult(interp, ElementObj(info->type, p));
    return TCL_OK;
}

/* scalar value: {type element} of a one-element vector. */
static int
ScalarCmd(ClientData cd, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    NumArrayValue v;
    Tcl_Obj *pair[2];

    (void) cd;
    if (objc != 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "value");
	return TCL_ERROR;
    }
    if (NumArrayGetScalarValueFromObj(interp, objv[1], &v) != TCL_OK) {
	return TCL_ERROR;
    }
    pair[0] = Tcl_NewStringObj(NumArray_typename[v.type], -1);
    pair[1] = ValueObj(v);
    Tcl_SetObjResult(interp, Tcl_NewListObj(2, pair));
    return TCL_OK;
}

int
Morlixtestext_Init(Tcl_Interp *interp)
{
    static const struct {
	const char *name;
	Tcl_ObjCmdProc *proc;
    } cmds[] = {
	{"::morlixtestext::matrix", MatrixCmd},
	{"::morlixtestext::walk", WalkCmd},
	{"::morlixtestext::rows", RowsCmd},
	{"::morlixtestext::slice", SliceCmd},
	{"::morlixtestext::slice1", Slice1Cmd},
	{"::morlixtestext::transpose", TransposeCmd},
	{"::morlixtestext::copy", CopyCmd},
	{"::morlixtestext::copyinto", CopyIntoCmd},
	{"::morlixtestext::fill", FillCmd},
	{"::morlixtestext::convert", ConvertCmd},
	{"::morlixtestext::index", IndexCmd},
	{"::morlixtestext::scalar", ScalarCmd},
    };
    size_t i;

    if (Tcl_InitStubs(interp, "8.5", 0) == NULL) {
	return TCL_ERROR;
    }
    if (Morlix_InitStubs(interp, "0.1", 0) == NULL) {
	return TCL_ERROR;
    }
    Tcl_CreateNamespace(interp, "::morlixtestext", NULL, NULL);
    for (i = 0; i < sizeof cmds / sizeof cmds[0]; i++) {
	Tcl_CreateObjCommand(interp, cmds[i].name, cmds[i].proc, NULL, NULL);
    }
    return Tcl_PkgProvide(interp, "morlixtestext", "0.1");
}
