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

// The host's reading of a double: it decides what is a number.
static int HostDouble(Tcl_Interp *interp, Tcl_Obj *obj, double *dblPtr) {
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

static inline bool IsHostSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int myTcl_GetDoubleFromObj(Tcl_Interp *interp, Tcl_Obj *obj, double *dblPtr) {
    if (HostDouble(interp, obj, dblPtr) != TCL_OK) return TCL_ERROR;
    // The text is a number; when it is a decimal, its value is the correctly
    // rounded one, which the host's reader does not always give.  A double
    // without text is its own value.
    if (obj->bytes) {
        const char *s = obj->bytes, *end = s + obj->length;
        while (s < end && IsHostSpace(*s)) s++;
        while (end > s && IsHostSpace(end[-1])) end--;
        double d;
        if (ReadDecimal(s, end, &d) == end) *dblPtr = d;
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

static int SetTooDeepError(Tcl_Interp *interp) {
    if (interp) {
        Tcl_SetObjResult(interp,
                         Tcl_ObjPrintf("Too many dimensions in nested list (at most %d)", kMaxAxes));
    }
    return TCL_ERROR;
}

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
    // The item at a level is an element of the lists above it: the leaves of
    // an array of the most axes are one level below them.
    for (int level = 1;; level++) {
        if (level > kMaxAxes + 1) return SetTooDeepError(interp);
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
    int shape[kMaxAxes + 1];
    if (ShapeFromFirstPath(interp, obj, shape, &nShape, &guess) != TCL_OK) return TCL_ERROR;
    if (guess == -1) return TCL_ERROR;
    return ReadWithGuess(interp, obj, shape, nShape, guess);
}

static int SetNumArrayFromAny(Tcl_Interp *interp, Tcl_Obj *obj) {
    // The scanner reads text only: a value built by list commands, which has
    // none yet, is walked as the list it is.
    if (ScanNumArrayText(obj)) return TCL_OK;
    return ParseNumArrayListWalk(interp, obj);
}

/* ---- Printing ---- */

#ifdef MORLIX_TEST_HOOKS
size_t morlixLastTextCapacity = 0;
#endif

// Up to this bound of the text the buffer is sized by the bound.
static const uint64_t kSmallText = 65536;

namespace {

/*
 * An append-only text buffer that is handed over as a value's string form.
 * It grows by doubling, as the host's string builders do; a string form
 * cannot report an error, so only a failure to grow at all is fatal.  A
 * short text is written on the stack and copied out at its own length.
 */
class TextBuffer {
  public:
    explicit TextBuffer(size_t cap) {
        if (cap <= sizeof local_) {
            buf_ = local_;
            cap_ = sizeof local_;
        } else {
            buf_ = Allocate(nullptr, cap);
            cap_ = cap;
        }
    }
    ~TextBuffer() { if (buf_ && buf_ != local_) ckfree(buf_); }
    // The bytes that can be written without growing (the zero byte kept aside).
    size_t Free() const { return cap_ - len_ - 1; }
    // Room for n more bytes.
    char *Reserve(size_t n) {
        if (n > Free()) Grow(n);
        return buf_ + len_;
    }
    void Commit(size_t n) { len_ += n; }
    void Append(const char *p, size_t n) {
        memcpy(Reserve(n), p, n);
        len_ += n;
    }
    void Put(char c) { *Reserve(1) = c; len_++; }
    void Unput() { len_--; }
    char Last() const { return len_ ? buf_[len_ - 1] : '\0'; }
    size_t Length() const { return len_; }
    void HandTo(Tcl_Obj *obj) {
        if (len_ > static_cast<size_t>(INT_MAX)) Tcl_Panic("max size for a Tcl value (%d bytes) exceeded", INT_MAX);
        if (buf_ == local_) {
            buf_ = Allocate(nullptr, len_ + 1);
            memcpy(buf_, local_, len_);
            cap_ = len_ + 1;
        } else if (cap_ - len_ - 1 > len_ / 8) {
            // The estimate was too high: the tail is given back.
            if (void *q = attemptckrealloc(buf_, static_cast<unsigned>(len_ + 1))) {
                buf_ = static_cast<char *>(q);
                cap_ = len_ + 1;
            }
        }
#ifdef MORLIX_TEST_HOOKS
        morlixLastTextCapacity = cap_;
#endif
        buf_[len_] = '\0';
        obj->bytes = buf_;
        obj->length = static_cast<int>(len_);
        buf_ = nullptr;
    }
  private:
    void Grow(size_t n) {
        const size_t need = len_ + n + 1;
        if (need > UINT_MAX) Tcl_Panic("max size for a Tcl value (%d bytes) exceeded", INT_MAX);
        size_t want = cap_ * 2 > need ? cap_ * 2 : need;
        if (want > UINT_MAX) want = UINT_MAX;
        char *old = buf_ == local_ ? nullptr : buf_;
        char *q = static_cast<char *>(old ? attemptckrealloc(old, static_cast<unsigned>(want))
                                          : attemptckalloc(static_cast<unsigned>(want)));
        if (!q) {
            // Less than twice: what is needed and as much again as this step asks for.
            want = need + n + 1024 < UINT_MAX ? need + n + 1024 : need;
            q = Allocate(old, want);
        }
        if (!old) memcpy(q, local_, len_);
        buf_ = q;
        cap_ = want;
    }
    static char *Allocate(char *p, size_t n) {
        char *q = static_cast<char *>(p ? attemptckrealloc(p, static_cast<unsigned>(n))
                                          : attemptckalloc(static_cast<unsigned>(n)));
        if (!q) Tcl_Panic("unable to alloc %zu bytes for the string form of an array", n);
        return q;
    }
    char *buf_;
    size_t len_ = 0;
    size_t cap_;
    char local_[2048];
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
 * The length of the string form, to start its buffer with: for small arrays
 * a bound (every element at its longest with a separator, per sublist two
 * braces and a separator, and the writers' room), whose excess is given back
 * at the end; for larger ones from the text length of elements sampled at
 * evenly spread places.  At most the bound, and at most INT_MAX + 1.
 */
template <typename T>
size_t TextEstimate(const NumArrayInfo *info, const char *base, const ElementText<T> &format) {
    uint64_t elements = 1, sublists = 0;
    for (int k = 0; k < info->nDim; k++) {
        if (k > 0) sublists += elements;
        elements *= static_cast<uint64_t>(info->dims[k]);
    }
    const uint64_t framing = 3 * sublists + ElementText<T>::writeRoom + 1;
    const uint64_t bound = elements * (format.TextMax() + 1) + framing;
    const uint64_t limit = static_cast<uint64_t>(INT_MAX) + 1;
    if (bound <= kSmallText) return static_cast<size_t>(bound);
    const int samples = 256;
    char out[ElementText<T>::writeRoom];
    uint64_t sampled = 0;
    for (int i = 0; i < samples; i++) {
        uint64_t flat = elements * static_cast<uint64_t>(i) / samples;
        const char *p = base;
        for (int k = info->nDim - 1; k >= 0; k--) {
            const uint64_t n = static_cast<uint64_t>(info->dims[k]);
            p += static_cast<ptrdiff_t>(flat % n) * info->pitches[k];
            flat /= n;
        }
        sampled += format(out, p) + 1;
    }
    // A little more than the sample says: one step of growth costs a copy
    // of everything written so far.
    uint64_t estimate = elements * sampled / samples;
    estimate += estimate / 32 + framing;
    if (estimate > bound) estimate = bound;
    return static_cast<size_t>(estimate < limit ? estimate : limit);
}

/* The nested list of the view, in its own index order (strides applied). */
template <typename T> void PrintArray(const NumArrayInfo *info, const char *base, Tcl_Obj *obj) {
    const ElementText<T> format{};
    const size_t textMax = format.TextMax();
    constexpr size_t room = ElementText<T>::writeRoom;
    TextBuffer text(TextEstimate<T>(info, base, format));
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
    // The elements are written in place as long as the room left holds them
    // at their longest, at most a block at a time; near the end of the room
    // one at a time through a scratch buffer, so that the buffer grows only
    // when the text itself needs it.
    const size_t block = 1024;
    for (;;) {
        for (int k = last; k >= 1 && counters[k] == 0; k--) {
            separate();
            text.Put('{');
        }
        separate();
        const char *src = ptrs[last];
        for (size_t j = 0, n = static_cast<size_t>(rowLength); j < n;) {
            const size_t free = text.Free();
            size_t m = free > room ? (free - room) / (textMax + 1) : 0;
            if (m == 0) {
                char scratch[room];
                const size_t len = format(scratch, src);
                scratch[len] = ' ';
                text.Append(scratch, len + 1);
                src += rowPitch;
                j++;
                continue;
            }
            if (m > n - j) m = n - j;
            if (m > block) m = block;
            char *start = text.Reserve(0);
            char *out = start;
            for (size_t i = 0; i < m; i++) {
                out += format(out, src);
                *out++ = ' ';
                src += rowPitch;
            }
            text.Commit(static_cast<size_t>(out - start));
            j += m;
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
