/*
 * layout.cpp --
 *
 *	Element types, the layout record, counted storage and the small
 *	accessors of array values.
 */

#include "morlixInt.h"

#include <cstdio>

#ifndef MORLIX_USE_MALLOC
#include <sys/mman.h>
#endif

using namespace morlix;

extern "C" {

// The null in the fourth slot closes the table, so a search through the names can stop there
// without knowing the count.
MORLIX_EXPORT const char *NumArray_typename[4] = {"int", "double", "complex", nullptr};

// Codes run from the narrowest type to the widest, so the next wider one is the code plus 1: 0
// gives 1, 1 gives 2, and 2 gives -1. That -1 is what ends the retry loop of ReadWithGuess.
MORLIX_EXPORT int NumArray_UpcastType(NumArrayType type) {
    return type + 1 < 3 ? type + 1 : -1;
}

MORLIX_EXPORT int NumArray_UpcastCommonType(NumArrayType a, NumArrayType b) {
    // A negative code stands for no type, and it passes through: a -1 from an earlier step gives
    // -1 again instead of losing to the other operand.
    if (a < 0 || b < 0) return -1;
    int t = a > b ? a : b;
    return t > 2 ? -1 : t;
}

MORLIX_EXPORT int NumArrayType_SizeOf(NumArrayType type) {
    switch (type) {
    case NumArray_TypeInt: return sizeof(NaWideInt);
    case NumArray_TypeDouble: return sizeof(double);
    case NumArray_TypeComplex: return sizeof(NumArray_Complex);
    default:
        printf("Error: unknown data type %d", type);
        // Not 0, because NumArrayIteratorRowPitchTyped divides by this result.
        return 1;
    }
}

} // extern "C"

namespace morlix {

// Both texts are handed to Tcl_SetResult as TCL_STATIC, which keeps the pointer, so they must live
// as long as the process.
const char *const kTooLargeMsg = "array too large";
const char *const kNoMemoryMsg = "not enough memory for array";

// The element size without the message for an unknown code (the caller prints it once).
static int QuietSizeOf(NumArrayType type) {
    return type == NumArray_TypeComplex ? 16 : (type == 0 || type == 1) ? 8 : 1;
}

// Computes the bytes of all elements, or returns false when a length is negative or the total
// exceeds INT_MAX. On false *bytes is left unset. A null dims counts as an empty array.
template <typename Len>
static bool ByteSize(int nDim, const Len *dims, NumArrayType type, int64_t *bytes) {
    int64_t size = QuietSizeOf(type);
    bool empty = dims == nullptr;
    // All axes are looked at before anything is multiplied: a zero length anywhere makes the array
    // empty, however large the other axes are, and the division below never meets a zero.
    for (int i = 0; i < nDim && dims; i++) {
        if (dims[i] < 0) return false;
        if (dims[i] == 0) empty = true;
    }
    if (empty) {
        *bytes = 0;
        return true;
    }
    for (int i = 0; i < nDim; i++) {
        int64_t d = dims[i];
        // Dividing first keeps the product from passing INT_MAX. For doubles of 20000 x 20000,
        // size goes from 8 to 160000; then INT_MAX / 20000 is 107374, which is less, so the array
        // is refused.
        if (d > INT_MAX || size > INT_MAX / d) return false;
        size *= d;
    }
    *bytes = size;
    return true;
}

bool ArrayByteSize(int nDim, const int64_t *dims, NumArrayType type, int64_t *bytes) {
    return ByteSize(nDim, dims, type, bytes);
}
bool ArrayByteSize(int nDim, const int *dims, NumArrayType type, int64_t *bytes) {
    return ByteSize(nDim, dims, type, bytes);
}

int CheckArraySize(Tcl_Interp *interp, int nDim, const int *dims, NumArrayType type) {
    int64_t bytes;
    if (ArrayByteSize(nDim, dims, type, &bytes)) return TCL_OK;
    if (interp) Tcl_SetResult(interp, const_cast<char *>(kTooLargeMsg), TCL_STATIC);
    return TCL_ERROR;
}

// The buffer comes back with a count of 0. Attaching it to a value makes the count 1; a caller
// that gives it up instead calls NumArraySharedBufferDecrRefcount once, as ReadWithGuess does
// after a failed attempt.
NumArraySharedBuffer *NewSharedBufferOrError(Tcl_Interp *interp, int size) {
    NumArraySharedBuffer *buf = NumArrayNewSharedBuffer(size);
    if (!buf && interp) Tcl_SetResult(interp, const_cast<char *>(kNoMemoryMsg), TCL_STATIC);
    return buf;
}

Tcl_Obj *NewArrayObj(Tcl_Interp *interp, int nDim, const int *dims, NumArrayType type) {
    if (CheckArraySize(interp, nDim, dims, type) != TCL_OK) return nullptr;
    NumArrayInfo *info = CreateNumArrayInfo(nDim, dims, type);
    NumArraySharedBuffer *buf = NewSharedBufferOrError(interp, info->bufsize);
    if (!buf) {
        // No value owns the record yet, so it is released here; after NumArraySetInternalRep it
        // belongs to the value.
        DeleteNumArrayInfo(info);
        return nullptr;
    }
    Tcl_Obj *obj = Tcl_NewObj();
    NumArraySetInternalRep(obj, buf, info);
    return obj;
}

} // namespace morlix

#ifndef MORLIX_USE_MALLOC
/*
 * Storage as handed out: the public record first, so that a pointer to it is
 * a pointer to the whole.  mapped is the length of the mapping that holds
 * data, or 0 for a block of the library's allocator.
 */
struct Storage {
    NumArraySharedBuffer buf;
    size_t mapped;
};
static_assert(std::is_standard_layout<Storage>::value, "the record must come first");

#ifdef MORLIX_TEST_HOOKS
bool morlix::failHugeStorage = false;
#endif

/*
 * A block of len bytes (a whole number of pages) at a 2 MiB boundary, mapped
 * for this storage alone and marked for huge pages; null when the system
 * refuses the memory.
 */
static void *MapHugeStorage(size_t len) {
#ifdef MORLIX_TEST_HOOKS
    if (failHugeStorage) return nullptr;
#endif
    constexpr size_t kHuge = size_t{2} << 20;
    // Mapped with room to spare, then cut to the aligned run.
    void *p = mmap(nullptr, len + kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    char *start = static_cast<char *>(p);
    // Rounds start up to the next 2 MiB boundary; the spare 2 MiB guarantee that len bytes still
    // fit behind it. With len 4 MiB and a start 1 MiB past a boundary, 1 MiB is cut in front and 1
    // MiB behind.
    char *aligned =
        reinterpret_cast<char *>((reinterpret_cast<uintptr_t>(start) + kHuge - 1) & ~(kHuge - 1));
    if (aligned > start) munmap(start, aligned - start);
    const size_t tail = (start + len + kHuge) - (aligned + len);
    if (tail) munmap(aligned + len, tail);
    // Only advice: without huge pages the block is still good storage.
    madvise(aligned, len, MADV_HUGEPAGE);
    return aligned;
}
#endif

static NumArrayInfo *NewInfo(int nDim, const int *dims, NumArrayType type, bool colMajor) {
    const int e = NumArrayType_SizeOf(type);
    // At least one slot, so that a record without axes still has arrays to copy and free.
    const size_t slots = nDim > 0 ? nDim : 1;
    NumArrayInfo *info = AllocArray<NumArrayInfo>(1);
    info->type = type;
    info->nDim = nDim;
    info->offset = 0;
    info->canonical = colMajor ? 0 : 1;
    info->dims = AllocArray<int>(slots);
    info->pitches = AllocArray<int>(slots);
    // A negative length counts as 0.
    for (int i = 0; i < nDim; i++) info->dims[i] = (dims && dims[i] > 0) ? dims[i] : 0;
    int64_t bytes;
    bool fits = ArrayByteSize(nDim, info->dims, type, &bytes);
    // Strides in 64 bits: with an axis of length 0 among others the byte size
    // stays small while a stride may not fit.
    int64_t pitch = e;
    // Walks from the fastest axis to the slowest, each stride being the product of the lengths
    // before it. Doubles of 3 x 4 get the strides 32 and 8 in row-major order, 8 and 24 in
    // column-major order.
    for (int j = 0; j < nDim && fits; j++) {
        const int i = colMajor ? j : nDim - 1 - j;
        info->pitches[i] = static_cast<int>(pitch);
        pitch *= info->dims[i];
        // The product after the last axis is no stride, so only the earlier ones must fit. Doubles
        // of 0 x 50000 x 50000 take no bytes, yet the first axis would need a stride of
        // 20000000000, so the result is null.
        fits = j == nDim - 1 || pitch <= INT_MAX;
    }
    if (!fits) {
        DeleteNumArrayInfo(info);
        return nullptr;
    }
    // An empty array still gets one byte, so bufsize cannot serve as a test for emptiness.
    info->bufsize = bytes == 0 ? 1 : static_cast<int>(bytes);
    return info;
}

extern "C" {

MORLIX_EXPORT NumArrayInfo *CreateNumArrayInfo(int nDim, const int *dims, NumArrayType type) {
    return NewInfo(nDim, dims, type, false);
}

MORLIX_EXPORT NumArrayInfo *CreateNumArrayInfoColMaj(int nDim, const int *dims, NumArrayType type) {
    return NewInfo(nDim, dims, type, true);
}

MORLIX_EXPORT NumArrayInfo *DupNumArrayInfo(const NumArrayInfo *src) {
    NumArrayInfo *info = AllocArray<NumArrayInfo>(1);
    *info = *src;
    // The structure copy above also copied the pointers of src. Both arrays are replaced by new
    // ones, or deleting one record would free the arrays of the other.
    size_t n = src->nDim > 0 ? src->nDim : 1;
    info->dims = AllocArray<int>(n);
    info->pitches = AllocArray<int>(n);
    memcpy(info->dims, src->dims, sizeof(int) * src->nDim);
    memcpy(info->pitches, src->pitches, sizeof(int) * src->nDim);
    return info;
}

MORLIX_EXPORT void DeleteNumArrayInfo(NumArrayInfo *info) {
    Free(info->pitches);
    Free(info->dims);
    Free(info);
}

MORLIX_EXPORT NumArraySharedBuffer *NumArrayNewSharedBuffer(int size) {
    if (size < 0) return nullptr;
#ifdef MORLIX_USE_MALLOC
    // The sanitizer build keeps every block in the allocator, where overruns are seen.
    char *data = static_cast<char *>(AttemptAlloc(size > 0 ? size : 1));
    if (!data) return nullptr;
    NumArraySharedBuffer *buf = AllocArray<NumArraySharedBuffer>(1);
    buf->refcount = 0;
    buf->data = data;
    return buf;
#else
    // Large blocks are rounded up to whole pages of 4096 bytes, as 4097 would become 8192. The
    // rounded length is kept in the record because munmap needs it later; 0 sends the release to
    // the allocator.
    const size_t mapped =
        size >= kHugeStorageBytes ? (static_cast<size_t>(size) + 4095) & ~size_t{4095} : 0;
    char *data = static_cast<char *>(mapped ? MapHugeStorage(mapped) : AttemptAlloc(size > 0 ? size : 1));
    if (!data) return nullptr;
    Storage *s = AllocArray<Storage>(1);
    s->buf.refcount = 0;
    s->buf.data = data;
    s->mapped = mapped;
    return &s->buf;
#endif
}

MORLIX_EXPORT char *NumArrayGetPtrFromSharedBuffer(NumArraySharedBuffer *sharedbuf) {
    return sharedbuf->data;
}

MORLIX_EXPORT void NumArraySharedBufferIncrRefcount(NumArraySharedBuffer *sharedbuf) {
    sharedbuf->refcount++;
}

MORLIX_EXPORT void NumArraySharedBufferDecrRefcount(NumArraySharedBuffer *sharedbuf) {
    // The test is <= 0 rather than == 0 so that a buffer never attached to a value, whose count is
    // still 0, is also released by one call.
    if (--sharedbuf->refcount <= 0) {
#ifdef MORLIX_USE_MALLOC
        Free(sharedbuf->data);
        Free(sharedbuf);
#else
        // Works only for records made by NumArrayNewSharedBuffer, which have the mapped field
        // behind the public part.
        Storage *s = reinterpret_cast<Storage *>(sharedbuf);
        if (s->mapped) {
            munmap(s->buf.data, s->mapped);
        } else {
            Free(s->buf.data);
        }
        Free(s);
#endif
    }
}

MORLIX_EXPORT int NumArrayIsShared(NumArraySharedBuffer *sharedbuf) {
    return sharedbuf->refcount > 1;
}

// Takes over info and adds one reference to sharedbuf. An earlier internal representation is not
// released here, so the value must be new or already stripped of it. The text is dropped, whereas
// InstallArrayRep keeps it.
MORLIX_EXPORT void NumArraySetInternalRep(Tcl_Obj *naObj, NumArraySharedBuffer *sharedbuf,
                                          NumArrayInfo *info) {
    Tcl_InvalidateStringRep(naObj);
    naObj->internalRep.twoPtrValue.ptr1 = sharedbuf;
    NumArraySharedBufferIncrRefcount(sharedbuf);
    naObj->internalRep.twoPtrValue.ptr2 = info;
    naObj->typePtr = MorlixNumArrayObjType;
}

static int ConvertExported(Tcl_Interp *interp, Tcl_Obj *naObj) {
    // Needs start-up to have run: until then the exported pointer is null, like the type of a pure
    // string, and the two would compare equal.
    if (naObj->typePtr == MorlixNumArrayObjType) return TCL_OK;
    return Tcl_ConvertToType(interp, naObj, MorlixNumArrayObjType);
}

// The record still belongs to the value: the caller must not delete it, and it is gone once the
// value changes its type.
MORLIX_EXPORT NumArrayInfo *NumArrayGetInfoFromObj(Tcl_Interp *interp, Tcl_Obj *naObj) {
    return ConvertExported(interp, naObj) == TCL_OK ? InfoOf(naObj) : nullptr;
}

MORLIX_EXPORT NumArraySharedBuffer *NumArrayGetSharedBufferFromObj(Tcl_Interp *interp,
                                                                   Tcl_Obj *naObj) {
    return ConvertExported(interp, naObj) == TCL_OK ? BufferOf(naObj) : nullptr;
}

MORLIX_EXPORT char *NumArrayGetPtrFromObj(Tcl_Interp *interp, Tcl_Obj *naObj) {
    if (ConvertExported(interp, naObj) != TCL_OK) return nullptr;
    // Points at the first element of the view, which need not be the start of the storage.
    return BufferOf(naObj)->data + InfoOf(naObj)->offset;
}

MORLIX_EXPORT int NumArrayGetScalarValueFromObj(Tcl_Interp *interp, Tcl_Obj *naObj,
                                                NumArrayValue *value) {
    if (ConvertExported(interp, naObj) != TCL_OK) return TCL_ERROR;
    NumArrayInfo *info = InfoOf(naObj);
    if (!IsScalar(info)) {
        if (interp) Tcl_SetResult(interp, const_cast<char *>("Expected scalar value"), TCL_STATIC);
        return TCL_ERROR;
    }
    const char *p = BufferOf(naObj)->data + info->offset;
    value->type = info->type;
    switch (info->type) {
    case NumArray_TypeInt: memcpy(&value->intValue, p, sizeof(NaWideInt)); break;
    case NumArray_TypeDouble: memcpy(&value->doubleValue, p, sizeof(double)); break;
    case NumArray_TypeComplex: memcpy(&value->complexValue, p, sizeof(NumArray_Complex)); break;
    default:
        if (interp) Tcl_SetResult(interp, const_cast<char *>("Unknown data type in array"), TCL_STATIC);
        return TCL_ERROR;
    }
    return TCL_OK;
}

// Takes over info in every case: it ends in the new value or is deleted. A null, from a layout
// that does not fit, passes through, so the public constructors report both failures as null
// without a message.
static Tcl_Obj *NewMatrixObj(NumArrayInfo *info) {
    if (!info) return nullptr;
    NumArraySharedBuffer *buf = NumArrayNewSharedBuffer(info->bufsize);
    if (!buf) {
        DeleteNumArrayInfo(info);
        return nullptr;
    }
    Tcl_Obj *obj = Tcl_NewObj();
    NumArraySetInternalRep(obj, buf, info);
    return obj;
}

MORLIX_EXPORT Tcl_Obj *NumArrayNewMatrix(NumArrayType type, int m, int n) {
    int dims[2] = {m, n};
    return NewMatrixObj(CreateNumArrayInfo(2, dims, type));
}

MORLIX_EXPORT Tcl_Obj *NumArrayNewVector(NumArrayType type, int m) {
    return NewMatrixObj(CreateNumArrayInfo(1, &m, type));
}

// For doubles of 3 x 4 the strides are 8 and 24, so element (1,2) lies at byte 8 + 48 = 56.
MORLIX_EXPORT Tcl_Obj *NumArrayNewMatrixColMaj(NumArrayType type, int m, int n) {
    int dims[2] = {m, n};
    return NewMatrixObj(CreateNumArrayInfoColMaj(2, dims, type));
}

// Counts a holder of the storage, not of the Tcl value, and does nothing for a value of another
// type. The value must therefore still be an array, with the same storage, when the matching
// NumArrayDecrRefcount comes, or the count stays too high.
MORLIX_EXPORT void NumArrayIncrRefcount(Tcl_Obj *naObj) {
    if (naObj->typePtr == MorlixNumArrayObjType) NumArraySharedBufferIncrRefcount(BufferOf(naObj));
}

MORLIX_EXPORT void NumArrayDecrRefcount(Tcl_Obj *naObj) {
    // Only gives back what NumArrayIncrRefcount took: a further call would use up the value's own
    // reference and free storage it still points to.
    if (naObj->typePtr == MorlixNumArrayObjType) NumArraySharedBufferDecrRefcount(BufferOf(naObj));
}

} // extern "C"
