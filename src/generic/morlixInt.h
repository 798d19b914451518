/*
 * morlixInt.h --
 *
 *	Pieces shared inside the library: allocation, checked sizes, element
 *	traits and small RAII holders.  Nothing here is exported.
 */

#ifndef MORLIX_INT_H
#define MORLIX_INT_H

#include "morlix.h"
#include "complexarith.h"

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

/* The double reader that, unlike the host's, accepts a NaN. */
int myTcl_GetDoubleFromObj(Tcl_Interp *interp, Tcl_Obj *obj, double *dblPtr);

/*
 * The integer reader of int elements: the whole signed 64-bit range and
 * nothing beyond it.  The host's reader wraps values up to 2^64 - 1 into
 * negative numbers; such a value is refused here (so an array of them reads
 * as double, like any other integer beyond the range).
 */
int GetElementIntFromObj(Tcl_Interp *interp, Tcl_Obj *obj, NaWideInt *out);

/*
 * The reader of complex elements: a text that the int or the double reader
 * accepts is the same number as in an int or double array (017 is 15, a NaN
 * is accepted whatever it holds); other texts go to the complex reader.
 */
int GetElementComplexFromObj(Tcl_Interp *interp, Tcl_Obj *obj, NumArray_Complex *out);

/* Its first half, shared with the "complex" type: a text that reads as an int or a double, as (x, 0). */
bool GetRealAsComplexFromObj(Tcl_Obj *obj, NumArray_Complex *out);

#ifdef MORLIX_TEST_HOOKS
/* The buffer size of the last string form of an array, its zero byte included. */
extern size_t morlixLastTextCapacity;
#endif

/* The array parser by the list walk alone: the authority that the text scanner is tested against. */
int ParseNumArrayListWalk(Tcl_Interp *interp, Tcl_Obj *obj);

/*
 * The text scanner for arrays of plain decimal numbers: 1 when it read the
 * value's string form into an array representation, 0 (value unchanged) when
 * the list walk must decide.
 */
int ScanNumArrayText(Tcl_Obj *obj);

namespace morlix {

/*
 * Allocation of the library's own blocks.  The sanitizer build routes them
 * through malloc so that overruns inside small blocks are seen; Tcl's
 * allocator caches small blocks in pools where a sanitizer cannot see them.
 * Blocks that Tcl frees itself (string forms) never come from here.
 */
#ifdef MORLIX_USE_MALLOC
inline void *Alloc(size_t n) {
    void *p = std::malloc(n ? n : 1);
    if (!p) Tcl_Panic("morlix: out of memory (%zu bytes)", n);
    return p;
}
inline void *AttemptAlloc(size_t n) { return std::malloc(n ? n : 1); }
inline void Free(void *p) { std::free(p); }
#else
inline void *Alloc(size_t n) {
    if (n > UINT_MAX) Tcl_Panic("morlix: allocation of %zu bytes", n);
    return ckalloc(static_cast<unsigned>(n));
}
inline void *AttemptAlloc(size_t n) {
    return n > UINT_MAX ? nullptr : attemptckalloc(static_cast<unsigned>(n));
}
inline void Free(void *p) { ckfree(static_cast<char *>(p)); }
#endif

/*
 * Array storage of this many bytes or more is mapped on its own, at a huge
 * page boundary and marked for huge pages (not in the sanitizer build):
 * faulting in a fresh block 4 KiB at a time costs more than the loop that
 * fills it.  Smaller blocks come from the allocator, which serves them again
 * from memory it already holds.
 */
constexpr int kHugeStorageBytes = 32 << 20;
#ifdef MORLIX_TEST_HOOKS
/* Set: every such mapping fails, as when the system has no memory to give. */
extern bool failHugeStorage;
#endif

template <typename T> inline T *AllocArray(size_t n) {
    return static_cast<T *>(Alloc(n * sizeof(T)));
}

/* The one message for shapes whose byte size does not fit the layout's 32-bit fields. */
extern const char *const kTooLargeMsg;
/* The one message for storage that could not be allocated. */
extern const char *const kNoMemoryMsg;

/*
 * Byte size of an array of the given shape, computed in 64 bits: the element
 * size times the product of the lengths.  Returns false when a length is
 * negative or the size exceeds INT_MAX (the count of 0 gives a size of 0).
 */
bool ArrayByteSize(int nDim, const int64_t *dims, NumArrayType type, int64_t *bytes);
bool ArrayByteSize(int nDim, const int *dims, NumArrayType type, int64_t *bytes);

/* As ArrayByteSize, leaving kTooLargeMsg in the interpreter on failure. */
int CheckArraySize(Tcl_Interp *interp, int nDim, const int *dims, NumArrayType type);

/* New storage of the given byte size, counted 0; NULL with kNoMemoryMsg set. */
NumArraySharedBuffer *NewSharedBufferOrError(Tcl_Interp *interp, int size);

/*
 * A new array value with a fresh canonical layout of the given shape and
 * uninitialised storage (storage count 1), or NULL with a message (too large,
 * out of memory).  The value's reference count is 0.
 */
Tcl_Obj *NewArrayObj(Tcl_Interp *interp, int nDim, const int *dims, NumArrayType type);

/* Makes storage (counted once more) and layout the value's representation; its string form stays. */
void InstallArrayRep(Tcl_Obj *obj, NumArraySharedBuffer *buf, NumArrayInfo *info);

/* Internal representation of a "NumArray" value. */
inline NumArraySharedBuffer *BufferOf(Tcl_Obj *obj) {
    return static_cast<NumArraySharedBuffer *>(obj->internalRep.twoPtrValue.ptr1);
}
inline NumArrayInfo *InfoOf(Tcl_Obj *obj) {
    return static_cast<NumArrayInfo *>(obj->internalRep.twoPtrValue.ptr2);
}
inline bool IsNumArray(Tcl_Obj *obj) { return obj->typePtr == &NumArrayTclType; }

/* The most axes that an array read from text may have. */
constexpr int kMaxAxes = 19;

/* A fixed message as the result; returns TCL_ERROR (no interpreter: nothing is set). */
inline int SetError(Tcl_Interp *interp, const char *msg) {
    if (interp) Tcl_SetResult(interp, const_cast<char *>(msg), TCL_STATIC);
    return TCL_ERROR;
}

/* Converts to "NumArray" (message left in interp on failure). */
inline int ConvertToNumArray(Tcl_Interp *interp, Tcl_Obj *obj) {
    return IsNumArray(obj) ? TCL_OK : Tcl_ConvertToType(interp, obj, &NumArrayTclType);
}

/*
 * Converts two words to arrays so that both hold them at the end: reading the
 * second may convert the first away when one stands inside the other.
 * Layouts and storage may be taken only after this.
 */
int ConvertPair(Tcl_Interp *interp, Tcl_Obj *a, Tcl_Obj *b);
/* The same for n words (the operands of a command that takes many). */
int ConvertAll(Tcl_Interp *interp, int n, Tcl_Obj *const *objs);

/* The empty array: one axis of length 0. */
inline bool IsEmpty(const NumArrayInfo *info) { return info->nDim == 1 && info->dims[0] == 0; }
/* The number of elements of a view. */
inline int64_t ElementCount(const NumArrayInfo *info) {
    int64_t n = 1;
    for (int k = 0; k < info->nDim; k++) n *= info->dims[k];
    return n;
}

/*
 * Whether a view's elements lie densely in row-major order from its first
 * element (axes of length 1 aside, whatever their stride): such a view is one
 * long row of unit stride.  Tested on the strides, not on the canonical flag,
 * which work layouts restricted by NumArrayInfoSlice1Axis keep.
 */
inline bool IsDenseRowMajor(const NumArrayInfo *info) {
    int64_t expect = NumArrayType_SizeOf(info->type);
    for (int k = info->nDim - 1; k >= 0; k--) {
        const int d = info->dims[k];
        if (d == 1) continue;
        if (d == 0) break;  // the empty array: nothing is read
        if (info->pitches[k] != expect) return false;
        expect *= d;
    }
    return true;
}

/* A scalar operand: exactly one axis, of length 1. */
inline bool IsScalar(const NumArrayInfo *info) { return info->nDim == 1 && info->dims[0] == 1; }

/* ---- Element traits ---- */

template <typename T> struct ElemTraits;
template <> struct ElemTraits<NaWideInt> {
    static constexpr NumArrayType code = NumArray_TypeInt;
    static constexpr const char *token = "NaWideInt";
};
template <> struct ElemTraits<double> {
    static constexpr NumArrayType code = NumArray_TypeDouble;
    static constexpr const char *token = "double";
};
template <> struct ElemTraits<NumArray_Complex> {
    static constexpr NumArrayType code = NumArray_TypeComplex;
    static constexpr const char *token = "NumArray_Complex";
};

/* Widening of one element: int -> double -> complex (x, +0.0). */
template <typename To, typename From> inline To Widen(From x);
template <> inline NaWideInt Widen<NaWideInt, NaWideInt>(NaWideInt x) { return x; }
template <> inline double Widen<double, NaWideInt>(NaWideInt x) { return static_cast<double>(x); }
template <> inline double Widen<double, double>(double x) { return x; }
template <> inline NumArray_Complex Widen<NumArray_Complex, NaWideInt>(NaWideInt x) {
    return NumArray_Complex{static_cast<double>(x), 0.0};
}
template <> inline NumArray_Complex Widen<NumArray_Complex, double>(double x) {
    return NumArray_Complex{x, 0.0};
}
template <> inline NumArray_Complex Widen<NumArray_Complex, NumArray_Complex>(NumArray_Complex x) {
    return x;
}

/* Calls f with a value of the element type selected by the code (tag dispatch). */
template <typename F> inline auto DispatchType(NumArrayType t, F &&f) {
    switch (t) {
    case NumArray_TypeInt: return f(NaWideInt{});
    case NumArray_TypeDouble: return f(double{});
    default: return f(NumArray_Complex{});
    }
}

/* ---- RAII holders (errors stay return codes; these only clean up) ---- */

/* One counted reference to a Tcl value. */
class ObjRef {
  public:
    ObjRef() = default;
    explicit ObjRef(Tcl_Obj *o) : obj_(o) { if (obj_) Tcl_IncrRefCount(obj_); }
    ObjRef(const ObjRef &) = delete;
    ObjRef &operator=(const ObjRef &) = delete;
    ~ObjRef() { if (obj_) Tcl_DecrRefCount(obj_); }
    void reset(Tcl_Obj *o = nullptr) {
        if (o) Tcl_IncrRefCount(o);
        if (obj_) Tcl_DecrRefCount(obj_);
        obj_ = o;
    }
    Tcl_Obj *get() const { return obj_; }
    operator Tcl_Obj *() const { return obj_; }
  private:
    Tcl_Obj *obj_ = nullptr;
};

/* A new value (reference count 0) that is freed unless it is handed out (release()). */
class NewObjHolder {
  public:
    explicit NewObjHolder(Tcl_Obj *o = nullptr) : obj_(o) {}
    NewObjHolder(const NewObjHolder &) = delete;
    NewObjHolder &operator=(const NewObjHolder &) = delete;
    ~NewObjHolder() { Drop(obj_); }
    void reset(Tcl_Obj *o) {
        Drop(obj_);
        obj_ = o;
    }
    Tcl_Obj *get() const { return obj_; }
    operator Tcl_Obj *() const { return obj_; }
    Tcl_Obj *release() {
        Tcl_Obj *o = obj_;
        obj_ = nullptr;
        return o;
    }
  private:
    static void Drop(Tcl_Obj *o) {
        if (o) {
            Tcl_IncrRefCount(o);
            Tcl_DecrRefCount(o);
        }
    }
    Tcl_Obj *obj_;
};

/* Owns a layout record until it is installed in a value (release()). */
class InfoHolder {
  public:
    explicit InfoHolder(NumArrayInfo *i = nullptr) : info_(i) {}
    InfoHolder(const InfoHolder &) = delete;
    InfoHolder &operator=(const InfoHolder &) = delete;
    ~InfoHolder() { if (info_) DeleteNumArrayInfo(info_); }
    void reset(NumArrayInfo *i = nullptr) {
        if (info_) DeleteNumArrayInfo(info_);
        info_ = i;
    }
    NumArrayInfo *get() const { return info_; }
    NumArrayInfo *operator->() const { return info_; }
    NumArrayInfo *release() { NumArrayInfo *i = info_; info_ = nullptr; return i; }
  private:
    NumArrayInfo *info_;
};

/* One counted reference to storage. */
class BufferRef {
  public:
    explicit BufferRef(NumArraySharedBuffer *b = nullptr) : buf_(b) {
        if (buf_) NumArraySharedBufferIncrRefcount(buf_);
    }
    BufferRef(const BufferRef &) = delete;
    BufferRef &operator=(const BufferRef &) = delete;
    ~BufferRef() { if (buf_) NumArraySharedBufferDecrRefcount(buf_); }
    NumArraySharedBuffer *get() const { return buf_; }
  private:
    NumArraySharedBuffer *buf_;
};

/* An iterator released on every path. */
class IteratorHolder {
  public:
    IteratorHolder(NumArrayInfo *info, NumArraySharedBuffer *buf) {
        NumArrayIteratorInit(info, buf, &it_);
    }
    IteratorHolder(const IteratorHolder &) = delete;
    IteratorHolder &operator=(const IteratorHolder &) = delete;
    ~IteratorHolder() { NumArrayIteratorFree(&it_); }
    NumArrayIterator *operator->() { return &it_; }
    NumArrayIterator *get() { return &it_; }
  private:
    NumArrayIterator it_;
};

/*
 * The row walk of two views of compatible shapes in lock step: their rows
 * have the same length and the walks end together, so the i-th elements of
 * both in row-major order are paired.  f(p, sp, q, sq, n) gets the first
 * elements of a row of each and their strides in elements; a false result
 * ends the walk (and is returned).
 */
template <typename F>
bool WalkRowPairs(NumArrayInfo *a, NumArraySharedBuffer *abuf, NumArrayInfo *b,
                  NumArraySharedBuffer *bbuf, F &&f) {
    IteratorHolder ia(a, abuf), ib(b, bbuf);
    const ptrdiff_t n = NumArrayIteratorRowLength(ia.get());
    const ptrdiff_t sp = NumArrayIteratorRowPitchTyped(ia.get());
    const ptrdiff_t sq = NumArrayIteratorRowPitchTyped(ib.get());
    char *p = NumArrayIteratorDeRefPtr(ia.get());
    char *q = NumArrayIteratorDeRefPtr(ib.get());
    while (p && q) {
        if (!f(p, sp, q, sq, n)) return false;
        p = NumArrayIteratorAdvanceRow(ia.get());
        q = NumArrayIteratorAdvanceRow(ib.get());
    }
    return true;
}

/* A work table of n elements from the library's allocator. */
template <typename T> class WorkArray {
    static_assert(std::is_trivially_copyable<T>::value, "plain elements only");
  public:
    explicit WorkArray(size_t n) : p_(AllocArray<T>(n)) {}
    WorkArray(const WorkArray &) = delete;
    WorkArray &operator=(const WorkArray &) = delete;
    ~WorkArray() { Free(p_); }
    T &operator[](size_t i) { return p_[i]; }
    T *get() { return p_; }
  private:
    T *p_;
};

/* A work table from the attempt-allocator, for sizes that come from scripts: check ok(). */
template <typename T> class AttemptArray {
    static_assert(std::is_trivially_copyable<T>::value, "plain elements only");
  public:
    explicit AttemptArray(int64_t n)
        : p_(n >= 0 && static_cast<uint64_t>(n) <= SIZE_MAX / sizeof(T)
                 ? static_cast<T *>(AttemptAlloc(static_cast<size_t>(n) * sizeof(T)))
                 : nullptr) {}
    AttemptArray(const AttemptArray &) = delete;
    AttemptArray &operator=(const AttemptArray &) = delete;
    ~AttemptArray() { if (p_) Free(p_); }
    bool ok() const { return p_ != nullptr; }
    T &operator[](size_t i) const { return p_[i]; }
    T *get() const { return p_; }
  private:
    T *p_;
};

/* The principal complex square root, sound where the written halves cancel. */
NumArray_Complex ComplexSqrt(NumArray_Complex z);

} // namespace morlix

#endif /* MORLIX_INT_H */
