/*
 * numarrayobj.cpp --
 *
 *	The "NumArray" value type: reading nested Tcl lists into arrays of the
 *	narrowest element type that holds every leaf, and printing arrays back
 *	as nested lists.
 */

#include "morlixInt.h"
#include "doubletext.h"

using namespace morlix;

static void FreeNumArrayInternalRep(Tcl_Obj *obj);
static void DupNumArrayInternalRep(Tcl_Obj *src, Tcl_Obj *dup);
static void UpdateStringOfNumArray(Tcl_Obj *obj);
static int SetNumArrayFromAny(Tcl_Interp *interp, Tcl_Obj *obj);

extern "C" MORLIX_EXPORT const Tcl_ObjType NumArrayTclType = {
    "NumArray", FreeNumArrayInternalRep, DupNumArrayInternalRep, UpdateStringOfNumArray,
    SetNumArrayFromAny};

// Phase 1 stops at this level: a value that parses has at most 19 axes.
static const int kMaxLevel = 21;

int myTcl_GetDoubleFromObj(Tcl_Interp *interp, Tcl_Obj *obj, double *dblPtr) {
    // An int value converts to itself, so it is read before trying the conversion.
    if (obj->typePtr == tclDoubleType) {
        *dblPtr = obj->internalRep.doubleValue;
        return TCL_OK;
    }
    if (obj->typePtr == tclIntType) {
        *dblPtr = static_cast<double>(obj->internalRep.longValue);
        return TCL_OK;
    }
    if (Tcl_ConvertToType(interp, obj, tclDoubleType) != TCL_OK) return TCL_ERROR;
    if (obj->typePtr == tclDoubleType) {
        *dblPtr = obj->internalRep.doubleValue;
    } else if (obj->typePtr == tclIntType) {
        *dblPtr = static_cast<double>(obj->internalRep.longValue);
    } else {
        return Tcl_GetDoubleFromObj(interp, obj, dblPtr);
    }
    return TCL_OK;
}

int GetElementIntFromObj(Tcl_Interp *interp, Tcl_Obj *obj, NaWideInt *out) {
    Tcl_WideInt w;
    if (Tcl_GetWideIntFromObj(interp, obj, &w) != TCL_OK) return TCL_ERROR;
    // The host keeps every integer within the 64-bit range as its int type;
    // a value that reads but is held otherwise is a big integer beyond it.
    if (obj->typePtr != tclIntType) {
        if (interp) {
            Tcl_SetObjResult(interp, Tcl_NewStringObj("integer value too large to represent", -1));
            Tcl_SetErrorCode(interp, "ARITH", "IOVERFLOW", "integer value too large to represent",
                             nullptr);
        }
        return TCL_ERROR;
    }
    *out = w;
    return TCL_OK;
}

bool GetRealAsComplexFromObj(Tcl_Obj *obj, NumArray_Complex *out) {
    NaWideInt l;
    if (GetElementIntFromObj(nullptr, obj, &l) == TCL_OK) {
        *out = NumArray_Complex{static_cast<double>(l), 0.0};
        return true;
    }
    double d;
    if (myTcl_GetDoubleFromObj(nullptr, obj, &d) == TCL_OK) {
        *out = NumArray_Complex{d, 0.0};
        return true;
    }
    return false;
}

int GetElementComplexFromObj(Tcl_Interp *interp, Tcl_Obj *obj, NumArray_Complex *out) {
    // The trial readers run without the interpreter: only the complex
    // reader's message is kept when none accepts the text.
    if (GetRealAsComplexFromObj(obj, out)) return TCL_OK;
    return NumArray_GetComplexFromObj(interp, obj, out) == 0 ? TCL_OK : TCL_ERROR;
}

/* ---- Reading ---- */

template <typename T> static int ReadLeaf(Tcl_Interp *interp, Tcl_Obj *leaf, T *out);
template <> int ReadLeaf<NaWideInt>(Tcl_Interp *interp, Tcl_Obj *leaf, NaWideInt *out) {
    return GetElementIntFromObj(interp, leaf, out);
}
template <> int ReadLeaf<double>(Tcl_Interp *interp, Tcl_Obj *leaf, double *out) {
    return myTcl_GetDoubleFromObj(interp, leaf, out);
}
template <> int ReadLeaf<NumArray_Complex>(Tcl_Interp *interp, Tcl_Obj *leaf,
                                           NumArray_Complex *out) {
    return GetElementComplexFromObj(interp, leaf, out);
}

namespace {

/* The lists on the current path of the odometer, one per axis. */
struct ListPath {
    Tcl_Obj ***elems;
    int *lengths;
    int *counters;
};

/* Reads the lists at depths k0 .. nDim-1 below the current counters. */
int Descend(Tcl_Interp *interp, Tcl_Obj *top, const int *dims, int nDim, int k0, ListPath &path) {
    for (int k = k0; k < nDim; k++) {
        Tcl_Obj *item = k == 0 ? top : path.elems[k - 1][path.counters[k - 1]];
        if (Tcl_ListObjGetElements(interp, item, &path.lengths[k], &path.elems[k]) != TCL_OK) {
            return TCL_ERROR;
        }
        if (path.lengths[k] != dims[k]) return SetError(interp, "Non-matching dimensions in nested list");
    }
    return TCL_OK;
}

/* One attempt of phase 2: every leaf read with the reader of T, in row-major order. */
template <typename T>
int ReadAllLeaves(Tcl_Interp *interp, Tcl_Obj *top, const int *dims, int nDim, char *data) {
    WorkArray<Tcl_Obj **> elems(nDim);
    WorkArray<int> lengths(nDim), counters(nDim);
    for (int k = 0; k < nDim; k++) counters[k] = 0;
    ListPath path{elems.get(), lengths.get(), counters.get()};
    if (Descend(interp, top, dims, nDim, 0, path) != TCL_OK) return TCL_ERROR;
    T *out = reinterpret_cast<T *>(data);
    const int last = nDim - 1;
    for (;;) {
        Tcl_Obj **row = path.elems[last];
        for (int j = 0; j < dims[last]; j++) {
            if (ReadLeaf<T>(interp, row[j], out++) != TCL_OK) return TCL_ERROR;
        }
        int k = last - 1;
        while (k >= 0 && ++counters[k] == dims[k]) counters[k--] = 0;
        if (k < 0) return TCL_OK;
        if (Descend(interp, top, dims, nDim, k + 1, path) != TCL_OK) return TCL_ERROR;
    }
}

} // namespace

void morlix::InstallArrayRep(Tcl_Obj *obj, NumArraySharedBuffer *buf, NumArrayInfo *info) {
    // A value built by list commands has its text only in its list: make the
    // text before the list goes, or the value would read back as the array's
    // own print (017 as 15, 1.50 as 1.5).
    if (!obj->bytes && obj->typePtr && obj->typePtr->updateStringProc) Tcl_GetString(obj);
    if (obj->typePtr && obj->typePtr->freeIntRepProc) obj->typePtr->freeIntRepProc(obj);
    obj->internalRep.twoPtrValue.ptr1 = buf;
    NumArraySharedBufferIncrRefcount(buf);
    obj->internalRep.twoPtrValue.ptr2 = info;
    obj->typePtr = &NumArrayTclType;
}

/* The one message of a value nested deeper than an array can be. */
static const char *const kTooDeepMsg = "Too many dimensions in nested list (at most 19)";

/*
 * Phase 1: the shape from the path of first elements and the element type
 * from the first leaf (-1: none).  Below the top level only the text decides
 * what an item is: a list representation is a shortcut for lengths other
 * than 1, whose texts never read as numbers; an item of length 1 is tried by
 * the readers first, as any word is.
 */
static int ShapeFromFirstPath(Tcl_Interp *interp, Tcl_Obj *obj, int *shape, int *nShape,
                              int *guess) {
    int len;
    if (Tcl_ListObjLength(interp, obj, &len) != TCL_OK) return TCL_ERROR;
    if (len == 0) {
        shape[(*nShape)++] = 0;
        *guess = NumArray_TypeInt;
        return TCL_OK;
    }
    Tcl_Obj *item = obj;
    for (int level = 1;; level++) {
        if (level == kMaxLevel) return SetError(interp, kTooDeepMsg);
        if (item->typePtr == tclDoubleType) {
            *guess = NumArray_TypeDouble;
            return TCL_OK;
        }
        if (item->typePtr == tclIntType) {
            *guess = NumArray_TypeInt;
            return TCL_OK;
        }
        bool listed = level == 1;
        if (!listed && item->typePtr == tclListType) {
            if (Tcl_ListObjLength(interp, item, &len) != TCL_OK) return TCL_ERROR;
            listed = len != 1;
        }
        if (!listed) {
            NaWideInt l;
            double d;
            NumArray_Complex c;
            if (GetElementIntFromObj(interp, item, &l) == TCL_OK) {
                *guess = NumArray_TypeInt;
                return TCL_OK;
            }
            if (myTcl_GetDoubleFromObj(interp, item, &d) == TCL_OK) {
                *guess = NumArray_TypeDouble;
                return TCL_OK;
            }
            if (NumArray_GetComplexFromObj(interp, item, &c) == 0) {
                *guess = NumArray_TypeComplex;
                return TCL_OK;
            }
        }
        if (Tcl_ListObjLength(interp, item, &len) != TCL_OK) return TCL_ERROR;
        if (len == 0) return SetError(interp, "Zero length dimension");
        Tcl_Obj *first;
        Tcl_ListObjIndex(interp, item, 0, &first);
        if (len == 1 && level > 1) {
            // A word that is its own only element is no number at all.
            int itemLen, firstLen;
            Tcl_GetStringFromObj(item, &itemLen);
            Tcl_GetStringFromObj(first, &firstLen);
            if (itemLen == firstLen) {
                *guess = -1;
                return TCL_OK;
            }
        }
        shape[(*nShape)++] = len;
        item = first;
    }
}

/*
 * Phase 2: every leaf read with the reader of the guessed type; any failure
 * retries with the next wider type.  On success the value holds the array.
 */
static int ReadWithGuess(Tcl_Interp *interp, Tcl_Obj *obj, int *shape, int nShape, int guess) {
    while (guess != -1) {
        if (nShape == 0) return SetError(interp, "Empty dimension list");
        for (int i = 0; i < nShape; i++) {
            if (shape[i] == 0 && i > 0) return SetError(interp, "Zero dimension");
            if (shape[i] < 0) return SetError(interp, "Negative dimension");
        }
        if (CheckArraySize(interp, nShape, shape, guess) != TCL_OK) return TCL_ERROR;
        InfoHolder info(CreateNumArrayInfo(nShape, shape, guess));
        NumArraySharedBuffer *buf = NewSharedBufferOrError(interp, info->bufsize);
        if (!buf) return TCL_ERROR;
        int code = TCL_OK;
        if (shape[0] != 0) {
            code = DispatchType(guess, [&](auto tag) {
                return ReadAllLeaves<decltype(tag)>(interp, obj, shape, nShape, buf->data);
            });
        }
        if (code == TCL_OK) {
            InstallArrayRep(obj, buf, info.release());
            return TCL_OK;
        }
        NumArraySharedBufferDecrRefcount(buf);
        guess = NumArray_UpcastType(guess);
    }
    return TCL_ERROR;
}

int ParseNumArrayListWalk(Tcl_Interp *interp, Tcl_Obj *obj) {
    int nShape = 0;
    int guess = -1;
    if (IsNumArray(obj)) {
        // Reached only when the procedure is called directly.
        NumArrayInfo *info = InfoOf(obj);
        WorkArray<int> shape(static_cast<size_t>(info->nDim));
        for (int i = 0; i < info->nDim; i++) shape[nShape++] = info->dims[i];
        return ReadWithGuess(interp, obj, shape.get(), nShape, info->type);
    }
    WorkArray<int> shape(kMaxLevel);
    if (ShapeFromFirstPath(interp, obj, shape.get(), &nShape, &guess) != TCL_OK) return TCL_ERROR;
    if (guess == -1) return TCL_ERROR;
    return ReadWithGuess(interp, obj, shape.get(), nShape, guess);
}

static int SetNumArrayFromAny(Tcl_Interp *interp, Tcl_Obj *obj) {
    // The scanner reads text only: a value built by list commands, which has
    // none yet, is walked as the list it is.
    if (!IsNumArray(obj) && ScanNumArrayText(obj)) return TCL_OK;
    return ParseNumArrayListWalk(interp, obj);
}

/* ---- Printing ---- */

namespace {

/* An append-only text buffer that is handed over as a value's string form. */
class TextBuffer {
  public:
    explicit TextBuffer(size_t cap) : cap_(cap < 64 ? 64 : cap) { buf_ = Grow(nullptr, cap_); }
    ~TextBuffer() { if (buf_) ckfree(buf_); }
    // Room for n more bytes.
    char *Reserve(size_t n) {
        if (len_ + n + 1 > cap_) {
            size_t want = cap_ * 2 > len_ + n + 1 ? cap_ * 2 : len_ + n + 1;
            buf_ = Grow(buf_, want);
            cap_ = want;
        }
        return buf_ + len_;
    }
    void Commit(size_t n) { len_ += n; }
    void Put(char c) { *Reserve(1) = c; len_++; }
    void Unput() { len_--; }
    char Last() const { return len_ ? buf_[len_ - 1] : '\0'; }
    size_t Length() const { return len_; }
    void HandTo(Tcl_Obj *obj) {
        if (len_ > static_cast<size_t>(INT_MAX)) Tcl_Panic("max size for a Tcl value (%d bytes) exceeded", INT_MAX);
        // The capacity was a bound; a tail of more than half the text is given
        // back.  A smaller one stays: a block that shrinks is not reused for
        // the next string of the same size, whose pages are then new.
        if (cap_ - len_ > 4096 && cap_ - len_ > len_ / 2) {
            if (void *q = attemptckrealloc(buf_, static_cast<unsigned>(len_ + 1))) buf_ = static_cast<char *>(q);
        }
        buf_[len_] = '\0';
        obj->bytes = buf_;
        obj->length = static_cast<int>(len_);
        buf_ = nullptr;
    }
  private:
    static char *Grow(char *p, size_t n) {
        if (n > UINT_MAX) Tcl_Panic("max size for a Tcl value (%d bytes) exceeded", INT_MAX);
        char *q = static_cast<char *>(p ? attemptckrealloc(p, static_cast<unsigned>(n))
                                          : attemptckalloc(static_cast<unsigned>(n)));
        if (!q) Tcl_Panic("unable to alloc %zu bytes for the string form of an array", n);
        return q;
    }
    char *buf_ = nullptr;
    size_t len_ = 0;
    size_t cap_;
};

inline size_t FormatInt(char *out, NaWideInt v) {
    char tmp[24];
    uint64_t u = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    int n = 0;
    do {
        tmp[n++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u);
    size_t len = 0;
    if (v < 0) out[len++] = '-';
    while (n) out[len++] = tmp[--n];
    return len;
}

/*
 * The text of one element: at most TextMax() bytes, written into writeRoom
 * bytes of room (the writers use a little more than they keep).
 */
template <typename T> struct ElementText;
template <> struct ElementText<NaWideInt> {
    static constexpr size_t writeRoom = 24;
    size_t TextMax() const { return 20; }
    size_t operator()(char *out, const char *p) const {
        NaWideInt v;
        memcpy(&v, p, sizeof v);
        return FormatInt(out, v);
    }
};
template <> struct ElementText<double> {
    static constexpr size_t writeRoom = kDoubleWriteRoom;
    DoubleWriter writer;
    size_t TextMax() const { return writer.Shortest() ? kDoubleTextMax : TCL_DOUBLE_SPACE - 1; }
    size_t operator()(char *out, const char *p) const {
        double v;
        memcpy(&v, p, sizeof v);
        return writer.Write(out, v);
    }
};
template <> struct ElementText<NumArray_Complex> {
    static constexpr size_t writeRoom = kComplexWriteRoom;
    DoubleWriter writer;
    size_t TextMax() const {
        return 2 + 2 * (writer.Shortest() ? kDoubleTextMax : TCL_DOUBLE_SPACE - 1);
    }
    size_t operator()(char *out, const char *p) const {
        NumArray_Complex v;
        memcpy(&v, p, sizeof v);
        return writer.WriteComplex(out, v);
    }
};

/*
 * A bound of the string form's length, so that one buffer holds it: every
 * element at its longest with a separator, per sublist two braces and a
 * separator, and the writers' room.  The counts are those of a layout whose
 * bytes fit INT_MAX; a bound beyond it is cut there (the buffer then grows
 * if it has to).
 */
template <typename T> size_t TextBound(const NumArrayInfo *info, const ElementText<T> &format) {
    uint64_t elements = 1, sublists = 0;
    for (int k = 0; k < info->nDim; k++) {
        if (k > 0) sublists += elements;
        elements *= static_cast<uint64_t>(info->dims[k]);
    }
    uint64_t bound = elements * (format.TextMax() + 1) + 3 * sublists + ElementText<T>::writeRoom;
    return bound > static_cast<uint64_t>(INT_MAX) + 1 ? static_cast<size_t>(INT_MAX) + 1
                                                     : static_cast<size_t>(bound);
}

/* The nested list of the view, in its own index order (strides applied). */
template <typename T> void PrintArray(const NumArrayInfo *info, const char *base, Tcl_Obj *obj) {
    const ElementText<T> format{};
    const size_t textMax = format.TextMax();
    TextBuffer text(TextBound<T>(info, format));
    const int nDim = info->nDim;
    const int last = nDim - 1;
    WorkArray<int> counters(nDim);
    WorkArray<const char *> ptrs(nDim);
    for (int k = 0; k < nDim; k++) {
        counters[k] = 0;
        ptrs[k] = base;
    }
    // Sublists and elements are separated as Tcl's list builder does: one space,
    // none right after an opening brace.
    auto separate = [&text]() {
        if (text.Length() && text.Last() != '{') text.Put(' ');
    };
    const int rowLength = info->dims[last];
    const ptrdiff_t rowPitch = info->pitches[last];
    // Room is asked for a block of elements at a time, not for each one.
    const int block = 1024;
    for (;;) {
        for (int k = last; k >= 1 && counters[k] == 0; k--) {
            separate();
            text.Put('{');
        }
        separate();
        const char *src = ptrs[last];
        for (int j = 0; j < rowLength; j += block) {
            const int m = rowLength - j < block ? rowLength - j : block;
            char *start = text.Reserve(static_cast<size_t>(m) * (textMax + 1) +
                                       ElementText<T>::writeRoom);
            char *out = start;
            for (int i = 0; i < m; i++) {
                out += format(out, src);
                *out++ = ' ';
                src += rowPitch;
            }
            text.Commit(static_cast<size_t>(out - start));
        }
        text.Unput();  // the space after the row's last element
        int k = last - 1;
        for (;;) {
            if (k < 0) {
                text.HandTo(obj);
                return;
            }
            text.Put('}');
            counters[k]++;
            ptrs[k] += info->pitches[k];
            if (counters[k] < info->dims[k]) {
                for (int j = k + 1; j < nDim; j++) ptrs[j] = ptrs[k];
                break;
            }
            counters[k] = 0;
            k--;
        }
    }
}

} // namespace

static void UpdateStringOfNumArray(Tcl_Obj *obj) {
    NumArrayInfo *info = InfoOf(obj);
    if (info->dims[0] == 0) {
        obj->bytes = static_cast<char *>(ckalloc(1));
        obj->bytes[0] = '\0';
        obj->length = 0;
        return;
    }
    const char *base = BufferOf(obj)->data + info->offset;
    DispatchType(info->type, [&](auto tag) { PrintArray<decltype(tag)>(info, base, obj); });
}

static void DupNumArrayInternalRep(Tcl_Obj *src, Tcl_Obj *dup) {
    dup->internalRep.twoPtrValue.ptr1 = BufferOf(src);
    NumArraySharedBufferIncrRefcount(BufferOf(src));
    dup->internalRep.twoPtrValue.ptr2 = DupNumArrayInfo(InfoOf(src));
    dup->typePtr = &NumArrayTclType;
}

static void FreeNumArrayInternalRep(Tcl_Obj *obj) {
    DeleteNumArrayInfo(InfoOf(obj));
    NumArraySharedBufferDecrRefcount(BufferOf(obj));
    obj->typePtr = nullptr;
}
