/*
 * copy.cpp --
 *
 *	Moving elements between layouts: the strided widening copy, the fill
 *	of a view with one scalar, the conversion of a whole value to a wider
 *	type, and the copy-on-write helpers.
 */

#include "morlixInt.h"

using namespace morlix;

namespace {


/* One row of n elements, each side stepping by its own stride (in elements). */
template <typename To, typename From>
void CopyRow(To *dst, ptrdiff_t ds, const From *src, ptrdiff_t ss, int n) {
    if (ds == 1 && ss == 1) {
        if constexpr (std::is_same<To, From>::value) {
            // memmove: a client may copy between overlapping views of one storage.
            memmove(dst, src, sizeof(To) * static_cast<size_t>(n));
        } else {
            for (int i = 0; i < n; i++) dst[i] = Widen<To, From>(src[i]);
        }
        return;
    }
    for (int i = 0; i < n; i++) dst[i * ds] = Widen<To, From>(src[i * ss]);
}

/* The row walk of both sides in lock step; their shapes are compatible. */
template <typename To, typename From>
void CopyView(NumArrayInfo *srcinfo, NumArraySharedBuffer *srcbuf, NumArrayInfo *destinfo,
              NumArraySharedBuffer *destbuf) {
    if constexpr (std::is_same<To, From>::value) {
        // Two dense views of compatible shapes hold their elements in the same
        // order: one block.
        if (IsDenseRowMajor(srcinfo) && IsDenseRowMajor(destinfo)) {
            memmove(destbuf->data + destinfo->offset, srcbuf->data + srcinfo->offset,
                    static_cast<size_t>(ElementCount(srcinfo)) * sizeof(To));
            return;
        }
    }
    WalkRowPairs(srcinfo, srcbuf, destinfo, destbuf,
                 [](char *sp, ptrdiff_t ss, char *dp, ptrdiff_t ds, ptrdiff_t n) {
                     CopyRow(reinterpret_cast<To *>(dp), ds, reinterpret_cast<const From *>(sp), ss,
                             static_cast<int>(n));
                     return true;
                 });
}

using CopyProc = void (*)(NumArrayInfo *, NumArraySharedBuffer *, NumArrayInfo *,
                          NumArraySharedBuffer *);

/* Widening pairs by [target][source]; a null entry is a narrowing pair. */
const CopyProc kCopyTable[3][3] = {
    {CopyView<NaWideInt, NaWideInt>, nullptr, nullptr},
    {CopyView<double, NaWideInt>, CopyView<double, double>, nullptr},
    {CopyView<NumArray_Complex, NaWideInt>, CopyView<NumArray_Complex, double>,
     CopyView<NumArray_Complex, NumArray_Complex>},
};

inline bool KnownType(NumArrayType t) { return t >= 0 && t < 3; }

template <typename T> void FillView(NumArrayInfo *info, NumArraySharedBuffer *buf, T value) {
    IteratorHolder it(info, buf);
    const int n = NumArrayIteratorRowLength(it.get());
    const ptrdiff_t s = NumArrayIteratorRowPitchTyped(it.get());
    for (char *p = NumArrayIteratorDeRefPtr(it.get()); p; p = NumArrayIteratorAdvanceRow(it.get())) {
        T *row = reinterpret_cast<T *>(p);
        if (s == 1) {
            for (int i = 0; i < n; i++) row[i] = value;
        } else {
            for (int i = 0; i < n; i++) row[i * s] = value;
        }
    }
}

/* The scalar widened to the array's type, which is at least as wide. */
template <typename T> T WidenValue(const NumArrayValue &v) {
    if constexpr (std::is_same<T, NaWideInt>::value) {
        return v.intValue;
    } else if constexpr (std::is_same<T, double>::value) {
        return v.type == NumArray_TypeInt ? Widen<double, NaWideInt>(v.intValue) : v.doubleValue;
    } else {
        switch (v.type) {
        case NumArray_TypeInt: return Widen<T, NaWideInt>(v.intValue);
        case NumArray_TypeDouble: return Widen<T, double>(v.doubleValue);
        default: return v.complexValue;
        }
    }
}

} // namespace

namespace morlix {

/*
 * Reading one word can convert another's value away when it is one of its
 * list elements (numarray + $x [list $x] reads $x as a number), so all are
 * converted until all hold arrays.  A value cannot contain itself, so this
 * ends (in practice after one more round).
 */
int ConvertAll(Tcl_Interp *interp, int n, Tcl_Obj *const *objs) {
    for (bool done = false; !done;) {
        done = true;
        for (int i = 0; i < n; i++) {
            if (IsNumArray(objs[i])) continue;
            done = false;
            if (ConvertToNumArray(interp, objs[i]) != TCL_OK) return TCL_ERROR;
        }
    }
    return TCL_OK;
}

int ConvertPair(Tcl_Interp *interp, Tcl_Obj *a, Tcl_Obj *b) {
    Tcl_Obj *const pair[2] = {a, b};
    return ConvertAll(interp, 2, pair);
}
} // namespace morlix

extern "C" {

MORLIX_EXPORT int NumArrayCopy(NumArrayInfo *srcinfo, NumArraySharedBuffer *srcbuf,
                               NumArrayInfo *destinfo, NumArraySharedBuffer *destbuf) {
    if (!KnownType(srcinfo->type) || !KnownType(destinfo->type)) return 1;
    CopyProc copy = kCopyTable[destinfo->type][srcinfo->type];
    if (!copy) return 1;
    // The walk pairs rows of equal length: other shapes would run past the target.
    if (!NumArrayCompatibleDimensions(srcinfo, destinfo)) return 1;
    copy(srcinfo, srcbuf, destinfo, destbuf);
    return 0;
}

MORLIX_EXPORT int NumArraySetValue(NumArrayInfo *info, NumArraySharedBuffer *sharedbuf,
                                   NumArrayValue value) {
    if (!KnownType(info->type) || !KnownType(value.type) || info->type < value.type) return 1;
    DispatchType(info->type, [&](auto tag) {
        using T = decltype(tag);
        FillView<T>(info, sharedbuf, WidenValue<T>(value));
    });
    return 0;
}

MORLIX_EXPORT int NumArrayObjCopy(Tcl_Interp *interp, Tcl_Obj *srcObj, Tcl_Obj *destObj) {
    if (ConvertPair(interp, srcObj, destObj) != TCL_OK) return TCL_ERROR;
    if (NumArrayCopy(InfoOf(srcObj), BufferOf(srcObj), InfoOf(destObj), BufferOf(destObj)) != 0) {
        return SetError(interp, "Can't copy data");
    }
    return TCL_OK;
}

MORLIX_EXPORT int NumArrayConvertToType(Tcl_Interp *interp, Tcl_Obj *naObj, NumArrayType type,
                                        Tcl_Obj **dest) {
    if (ConvertToNumArray(interp, naObj) != TCL_OK) return TCL_ERROR;
    NumArrayInfo *info = InfoOf(naObj);
    if (info->type > type) {
        return SetError(interp, "Cannot downcast numeric array to requested type");
    }
    if (info->type == type) return TCL_OK;
    if (!KnownType(type)) return SetError(interp, "Unknown data type conversion");
    // A wider element can take the shape past the size limit.
    if (CheckArraySize(interp, info->nDim, info->dims, type) != TCL_OK) return TCL_ERROR;
    InfoHolder converted(CreateNumArrayInfo(info->nDim, info->dims, type));
    NumArraySharedBuffer *buf = NewSharedBufferOrError(interp, converted->bufsize);
    if (!buf) return TCL_ERROR;
    NumArrayCopy(info, BufferOf(naObj), converted.get(), buf);
    Tcl_Obj *out = Tcl_NewObj();
    NumArraySetInternalRep(out, buf, converted.release());
    *dest = out;
    return TCL_OK;
}

MORLIX_EXPORT int NumArrayUnshareBuffer(Tcl_Obj *naObj) {
    if (naObj->typePtr != MorlixNumArrayObjType) return 0;
    NumArrayInfo *info = InfoOf(naObj);
    NumArraySharedBuffer *old = BufferOf(naObj);
    NumArrayInfo *fresh = CreateNumArrayInfo(info->nDim, info->dims, info->type);
    if (!fresh) return 1;
    NumArraySharedBuffer *buf = NumArrayNewSharedBuffer(fresh->bufsize);
    if (!buf) {
        DeleteNumArrayInfo(fresh);
        return 1;
    }
    NumArrayCopy(info, old, fresh, buf);
    // The elements are unchanged, so the string form stays valid.
    naObj->internalRep.twoPtrValue.ptr1 = buf;
    NumArraySharedBufferIncrRefcount(buf);
    naObj->internalRep.twoPtrValue.ptr2 = fresh;
    NumArraySharedBufferDecrRefcount(old);
    DeleteNumArrayInfo(info);
    return 0;
}

MORLIX_EXPORT int NumArrayEnsureWriteable(Tcl_Obj *naObj) {
    if (naObj->typePtr != MorlixNumArrayObjType || !NumArrayIsShared(BufferOf(naObj))) return 0;
    return NumArrayUnshareBuffer(naObj);
}

MORLIX_EXPORT int NumArrayEnsureContiguous(Tcl_Obj *naObj) {
    if (naObj->typePtr != MorlixNumArrayObjType || InfoOf(naObj)->canonical) return 0;
    return NumArrayUnshareBuffer(naObj);
}

} // extern "C"
