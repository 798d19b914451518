/*
 * construct.cpp --
 *
 *	Construction, inspection and element access commands.
 */

#include "core/doubletext.h"
#include "morlixInt.h"

using namespace morlix;

extern "C" {

MORLIX_EXPORT int NumArrayCreateCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    if (objc != 2) {
        Tcl_SetResult(interp, const_cast<char *>("numarray create <valuelist>"), TCL_STATIC);
        return TCL_ERROR;
    }
    if (Tcl_ConvertToType(interp, objv[1], &NumArrayTclType) != TCL_OK) return TCL_ERROR;
    Tcl_SetObjResult(interp, objv[1]);
    return TCL_OK;
}

static Tcl_Obj *IntList(int n, const int *v) {
    Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
    for (int i = 0; i < n; i++) Tcl_ListObjAppendElement(nullptr, list, Tcl_NewIntObj(v[i]));
    return list;
}

MORLIX_EXPORT int NumArrayInfoCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    if (objc != 2) {
        Tcl_WrongNumArgs(interp, 1, objv, "<numarray>");
        return TCL_ERROR;
    }
    if (Tcl_ConvertToType(interp, objv[1], &NumArrayTclType) != TCL_OK) return TCL_ERROR;
    const NumArrayInfo *info = InfoOf(objv[1]);
    Tcl_Obj *dict = Tcl_NewDictObj();
    auto put = [&](const char *key, Tcl_Obj *value) {
        Tcl_DictObjPut(nullptr, dict, Tcl_NewStringObj(key, -1), value);
    };
    put("dimensions", IntList(info->nDim, info->dims));
    put("offset", Tcl_NewIntObj(info->offset));
    put("pitches", IntList(info->nDim, info->pitches));
    put("canonical", Tcl_NewIntObj(info->canonical ? 1 : 0));
    put("bufsize", Tcl_NewIntObj(info->bufsize));
    put("refcount", Tcl_NewIntObj(BufferOf(objv[1])->refcount));
    put("type", Tcl_NewIntObj(info->type));
    Tcl_SetObjResult(interp, dict);
    return TCL_OK;
}

MORLIX_EXPORT int NumArrayShapeCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    if (objc != 2) {
        Tcl_WrongNumArgs(interp, 1, objv, "numarray");
        return TCL_ERROR;
    }
    if (Tcl_ConvertToType(interp, objv[1], &NumArrayTclType) != TCL_OK) return TCL_ERROR;
    const NumArrayInfo *info = InfoOf(objv[1]);
    Tcl_SetObjResult(interp, IntList(info->nDim, info->dims));
    return TCL_OK;
}

MORLIX_EXPORT int NumArrayDimensionsCmd(ClientData, Tcl_Interp *interp, int objc,
                                        Tcl_Obj *const objv[]) {
    if (objc != 2) {
        Tcl_WrongNumArgs(interp, 1, objv, "numarray");
        return TCL_ERROR;
    }
    if (Tcl_ConvertToType(interp, objv[1], &NumArrayTclType) != TCL_OK) return TCL_ERROR;
    Tcl_SetObjResult(interp, Tcl_NewIntObj(InfoOf(objv[1])->nDim));
    return TCL_OK;
}

} // extern "C"

namespace {

/* Integers of a small table, on the stack for the usual few axes. */
class SmallInts {
  public:
    explicit SmallInts(size_t n) : p_(n <= kInline ? inline_ : AllocArray<int>(n)) {}
    SmallInts(const SmallInts &) = delete;
    SmallInts &operator=(const SmallInts &) = delete;
    ~SmallInts() { if (p_ != inline_) Free(p_); }
    int &operator[](size_t i) { return p_[i]; }
    int *get() { return p_; }
  private:
    static constexpr size_t kInline = 8;
    int inline_[kInline];
    int *p_;
};

/*
 * The value of a variable that a command changes in place.  A shared value is
 * replaced by a duplicate (copy layout, share storage) that this holder owns
 * until the variable takes it; a failing command thus leaves the variable as
 * it was.
 */
class VarValue {
  public:
    Tcl_Obj *Fetch(Tcl_Interp *interp, Tcl_Obj *name) {
        Tcl_Obj *value = Tcl_ObjGetVar2(interp, name, nullptr, TCL_LEAVE_ERR_MSG);
        if (value) Unshare(value);
        return obj_;
    }
    Tcl_Obj *Unshare(Tcl_Obj *value) {
        obj_ = value;
        if (Tcl_IsShared(value)) {
            obj_ = Tcl_DuplicateObj(value);
            dup_.reset(obj_);
        }
        return obj_;
    }
    // Invalidates the string form and stores the value back; the variable's
    // new value becomes the result.
    int Store(Tcl_Interp *interp, Tcl_Obj *name) {
        Tcl_InvalidateStringRep(obj_);
        Tcl_Obj *stored = Tcl_ObjSetVar2(interp, name, nullptr, obj_, TCL_LEAVE_ERR_MSG);
        if (!stored) return TCL_ERROR;
        Tcl_SetObjResult(interp, stored);
        return TCL_OK;
    }
  private:
    Tcl_Obj *obj_ = nullptr;
    ObjRef dup_;
};

/* An element of any type, kept while further words are read. */
union ElementValue {
    NaWideInt i;
    double d;
    NumArray_Complex c;
};

/* Reads a word by the array's element type, with the readers of the array
 * parser, so a text gives the same element whatever it holds; the array is
 * never widened. */
int ReadElement(Tcl_Interp *interp, NumArrayType type, Tcl_Obj *word, ElementValue *out) {
    switch (type) {
    case NumArray_TypeInt: {
        return GetElementIntFromObj(interp, word, &out->i);
    }
    case NumArray_TypeDouble: return myTcl_GetDoubleFromObj(interp, word, &out->d);
    default: return GetElementComplexFromObj(interp, word, &out->c);
    }
}

Tcl_Obj *NewElementObj(NumArrayType type, const char *p) {
    ElementValue v;
    switch (type) {
    case NumArray_TypeInt:
        memcpy(&v.i, p, sizeof v.i);
        return Tcl_NewWideIntObj(v.i);
    case NumArray_TypeDouble:
        memcpy(&v.d, p, sizeof v.d);
        return NewDoubleObj(v.d);
    default:
        memcpy(&v.c, p, sizeof v.c);
        return NumArray_NewComplexObj(v.c);
    }
}

/* The byte position of an index tuple in a layout, or -1 when it lies outside. */
int64_t ElementOffset(const NumArrayInfo *info, int nIdx, const int *index) {
    if (nIdx != info->nDim) return -1;
    int64_t pos = info->offset;
    for (int k = 0; k < nIdx; k++) {
        if (index[k] < 0 || index[k] >= info->dims[k]) return -1;
        pos += static_cast<int64_t>(index[k]) * info->pitches[k];
    }
    return pos;
}

/* The lengths of a new double array, read word by word. */
int ReadLengths(Tcl_Interp *interp, int n, Tcl_Obj *const words[], int *dims) {
    for (int k = 0; k < n; k++) {
        if (Tcl_GetIntFromObj(interp, words[k], &dims[k]) != TCL_OK) return TCL_ERROR;
        if (dims[k] == 0 && n > 1) return SetError(interp, "Zero dimension");
        if (dims[k] < 0) return SetError(interp, "Negative dimension");
    }
    return TCL_OK;
}

enum class FastOp { Copy, Add };

int FastOpCmd(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[], FastOp op) {
    if (objc != 3) {
        Tcl_WrongNumArgs(interp, 1, objv, "numarrayvar numarray");
        return TCL_ERROR;
    }
    Tcl_Obj *target = Tcl_ObjGetVar2(interp, objv[1], nullptr, TCL_LEAVE_ERR_MSG);
    if (!target) return TCL_ERROR;
    Tcl_Obj *source = objv[2];
    if (ConvertPair(interp, target, source) != TCL_OK) return TCL_ERROR;
    {
        const NumArrayInfo *t = InfoOf(target), *s = InfoOf(source);
        if (op == FastOp::Copy && t->type != s->type) return SetError(interp, "Incompatible datatypes");
        if (op == FastOp::Add && (t->type != NumArray_TypeDouble || s->type != NumArray_TypeDouble)) {
            return SetError(interp, "Datatype must be double");
        }
        if (t->nDim != s->nDim) return SetError(interp, "Dimension mismatch");
        for (int k = 0; k < t->nDim; k++) {
            if (t->dims[k] != s->dims[k]) return SetError(interp, "Size mismatch");
        }
        if (!s->canonical) return SetError(interp, "Source must be a canonical array");
    }
    VarValue var;
    target = var.Unshare(target);
    // Both storages are used from their starts in storage order, which is
    // the element order only for a canonical layout: a view (transposed,
    // reversed, a slice of larger storage) first gets canonical storage of
    // its own holding its elements.
    const NumArrayInfo *t = InfoOf(target);
    const int made = t->canonical && t->offset == 0 ? NumArrayEnsureWriteable(target)
                                                   : NumArrayUnshareBuffer(target);
    if (made != 0) return SetError(interp, kNoMemoryMsg);
    t = InfoOf(target);
    const NumArrayInfo *s = InfoOf(source);
    if (t->bufsize != s->bufsize) return SetError(interp, "Internal error");
    char *dst = BufferOf(target)->data;
    const char *src = BufferOf(source)->data;
    if (op == FastOp::Copy) {
        memmove(dst, src, static_cast<size_t>(s->bufsize));
    } else {
        const int64_t n = ElementCount(t);
        double *d = reinterpret_cast<double *>(dst);
        const double *a = reinterpret_cast<const double *>(src);
        for (int64_t i = 0; i < n; i++) d[i] += a[i];
    }
    return var.Store(interp, objv[1]);
}

} // namespace

extern "C" {

MORLIX_EXPORT int NumArrayEyeCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    if (objc != 2 && objc != 3) {
        Tcl_WrongNumArgs(interp, 1, objv, "dim1 ?dim2?");
        return TCL_ERROR;
    }
    int dims[2];
    if (Tcl_GetIntFromObj(interp, objv[1], &dims[0]) != TCL_OK) return TCL_ERROR;
    dims[1] = dims[0];
    if (objc == 3 && Tcl_GetIntFromObj(interp, objv[2], &dims[1]) != TCL_OK) return TCL_ERROR;
    if (dims[0] < 0 || dims[1] < 0) return SetError(interp, "Dimensions must be positive");
    // A second length of 1 makes a vector, so eye 1 is a scalar operand.
    const int nDim = dims[1] == 1 ? 1 : 2;
    if (nDim == 2 && (dims[0] == 0 || dims[1] == 0)) return SetError(interp, "Zero dimension");
    Tcl_Obj *result = NewArrayObj(interp, nDim, dims, NumArray_TypeDouble);
    if (!result) return TCL_ERROR;
    double *p = reinterpret_cast<double *>(NumArrayGetPtrFromObj(interp, result));
    const int64_t rows = dims[0], cols = dims[1];
    for (int64_t i = 0; i < rows; i++) {
        double *row = p + i * cols;
        for (int64_t j = 0; j < cols; j++) row[j] = i == j ? 1.0 : 0.0;
    }
    Tcl_SetObjResult(interp, result);
    return TCL_OK;
}

MORLIX_EXPORT int NumArrayConstFillCmd(ClientData, Tcl_Interp *interp, int objc,
                                       Tcl_Obj *const objv[]) {
    if (objc < 3) {
        Tcl_WrongNumArgs(interp, 1, objv, "value dim1 ?dim2 ...?");
        return TCL_ERROR;
    }
    double value;
    if (myTcl_GetDoubleFromObj(interp, objv[1], &value) != TCL_OK) return TCL_ERROR;
    const int nDim = objc - 2;
    SmallInts dims(nDim);
    if (ReadLengths(interp, nDim, objv + 2, dims.get()) != TCL_OK) return TCL_ERROR;
    Tcl_Obj *result = NewArrayObj(interp, nDim, dims.get(), NumArray_TypeDouble);
    if (!result) return TCL_ERROR;
    int64_t n = 1;
    for (int k = 0; k < nDim; k++) n *= dims[k];
    double *p = reinterpret_cast<double *>(NumArrayGetPtrFromObj(interp, result));
    for (int64_t i = 0; i < n; i++) p[i] = value;
    Tcl_SetObjResult(interp, result);
    return TCL_OK;
}

MORLIX_EXPORT int NumArrayGetCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    if (objc < 3) {
        Tcl_WrongNumArgs(interp, 1, objv, "numarray ind ?ind ...?");
        return TCL_ERROR;
    }
    Tcl_Obj *array = objv[1];
    if (ConvertToNumArray(interp, array) != TCL_OK) return TCL_ERROR;
    const int nIdx = objc - 2;
    if (nIdx != InfoOf(array)->nDim) return SetError(interp, "Dimension mismatch");
    // An index word may be the array itself (get $x $x): reading it as an
    // integer frees the layout, so the lengths are copied first and the
    // layout is fetched again once every word is read.
    SmallInts dims(nIdx), index(nIdx);
    memcpy(dims.get(), InfoOf(array)->dims, sizeof(int) * static_cast<size_t>(nIdx));
    for (int k = 0; k < nIdx; k++) {
        if (Tcl_GetIntFromObj(interp, objv[k + 2], &index[k]) != TCL_OK) return TCL_ERROR;
        if (index[k] < 0) index[k] += dims[k];
        if (index[k] < 0 || index[k] >= dims[k]) return SetError(interp, "Index out of bounds");
    }
    if (ConvertToNumArray(interp, array) != TCL_OK) return TCL_ERROR;
    const NumArrayInfo *info = InfoOf(array);
    const int64_t pos = ElementOffset(info, nIdx, index.get());
    // Only a value read back from its string in another shape gets here.
    if (pos < 0) return SetError(interp, "Dimension mismatch");
    Tcl_SetObjResult(interp, NewElementObj(info->type, BufferOf(array)->data + pos));
    return TCL_OK;
}

MORLIX_EXPORT int NumArraySetCmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    if (objc < 4) {
        Tcl_WrongNumArgs(interp, 1, objv, "<numarrvariable> ?index index ...? value");
        return TCL_ERROR;
    }
    VarValue var;
    Tcl_Obj *array = var.Fetch(interp, objv[1]);
    if (!array) return TCL_ERROR;
    if (ConvertToNumArray(interp, array) != TCL_OK) return TCL_ERROR;
    if (NumArrayEnsureWriteable(array) != 0) return SetError(interp, kNoMemoryMsg);
    const int nIdx = objc - 3;
    if (nIdx != InfoOf(array)->nDim) return SetError(interp, "Dimension mismatch.");
    // The words are read before the element's address is taken: see get.
    SmallInts dims(nIdx), index(nIdx);
    memcpy(dims.get(), InfoOf(array)->dims, sizeof(int) * static_cast<size_t>(nIdx));
    const NumArrayType type = InfoOf(array)->type;
    for (int k = 0; k < nIdx; k++) {
        if (Tcl_GetIntFromObj(interp, objv[k + 2], &index[k]) != TCL_OK) return TCL_ERROR;
        if (index[k] < 0 || index[k] >= dims[k]) return SetError(interp, "Index out of range.");
    }
    ElementValue value;
    if (ReadElement(interp, type, objv[objc - 1], &value) != TCL_OK) return TCL_ERROR;
    if (ConvertToNumArray(interp, array) != TCL_OK) return TCL_ERROR;
    if (NumArrayEnsureWriteable(array) != 0) return SetError(interp, kNoMemoryMsg);
    const NumArrayInfo *info = InfoOf(array);
    const int64_t pos = ElementOffset(info, nIdx, index.get());
    if (pos < 0 || info->type != type) return SetError(interp, "Dimension mismatch.");
    memcpy(BufferOf(array)->data + pos, &value, static_cast<size_t>(NumArrayType_SizeOf(type)));
    return var.Store(interp, objv[1]);
}

MORLIX_EXPORT int NumArrayFastCopyCmd(ClientData, Tcl_Interp *interp, int objc,
                                      Tcl_Obj *const objv[]) {
    return FastOpCmd(interp, objc, objv, FastOp::Copy);
}

MORLIX_EXPORT int NumArrayFastAddCmd(ClientData, Tcl_Interp *interp, int objc,
                                     Tcl_Obj *const objv[]) {
    return FastOpCmd(interp, objc, objv, FastOp::Add);
}

} // extern "C"
