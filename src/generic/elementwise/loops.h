/*
 * loops.h --
 *
 *	The skeleton of the two-operand element loops.  BinaryLoop<Op, L, R> is
 *	the loop of one binary operator for a left operand of element type L and
 *	a right operand of type R: shape check, result shape, a fresh canonical
 *	result, and the three walks (scalar left operand, scalar right operand,
 *	both in lock step).  Each element is widened to Op's computing type as
 *	it is read, so no operand is ever copied.
 */

#ifndef MORLIX_ELEMENTWISE_LOOPS_H
#define MORLIX_ELEMENTWISE_LOOPS_H

#include "kernels.h"
#include "rowkernel.h"

#include <cstddef>

namespace morlix {
namespace elementwise {

inline constexpr char kIncompatibleMsg[] = "incompatible operands";

inline void SetStaticResult(Tcl_Interp *interp, const char *msg) {
    Tcl_SetResult(interp, const_cast<char *>(msg), TCL_STATIC);
}

/* ---- Element readers of one row: i-th element of the row ---- */

template <typename T> struct UnitRow {
    const T *p;
    T operator()(ptrdiff_t i) const { return p[i]; }
};
template <typename T> struct StridedRow {
    const T *p;
    ptrdiff_t s;
    T operator()(ptrdiff_t i) const { return p[i * s]; }
};
/* A scalar operand, read and widened once before the walk. */
template <typename T> struct Broadcast {
    T v;
    T operator()(ptrdiff_t) const { return v; }
};

/* The first element of a dense view (one long row of unit stride), or null. */
inline const char *DenseStart(const NumArrayInfo *info, const NumArraySharedBuffer *buf) {
    return IsDenseRowMajor(info) ? buf->data + info->offset : nullptr;
}

/* A value made by a loop (reference count 0), freed unless handed out. */
class NewValueHolder {
  public:
    explicit NewValueHolder(Tcl_Obj *obj) : obj_(obj) {}
    NewValueHolder(const NewValueHolder &) = delete;
    NewValueHolder &operator=(const NewValueHolder &) = delete;
    ~NewValueHolder() {
        if (obj_) {
            Tcl_IncrRefCount(obj_);
            Tcl_DecrRefCount(obj_);
        }
    }
    Tcl_Obj *get() const { return obj_; }
    Tcl_Obj *release() {
        Tcl_Obj *o = obj_;
        obj_ = nullptr;
        return o;
    }
  private:
    Tcl_Obj *obj_;
};

/* Elements of a row computed plainly before the flagged ones among them are redone. */
inline constexpr ptrdiff_t kPlainChunk = 256;

/*
 * out[i] = op(l(i), r(i)) for i < n, each element widened to A as it is
 * read.  A checked operator tests each pair just before its element; the
 * first failure stops the row (false).  out is fresh storage that no operand
 * shares, hence restrict: unit-stride rows then vectorise.
 */
template <typename Op, typename A, typename Out, typename GL, typename GR>
MORLIX_ROW_KERNEL bool ApplyRowKernel(Out *__restrict out, ptrdiff_t n, GL l, GR r) {
    if constexpr (HasPlainForm<Op, A>::value) {
        // A chunk at a time plainly, each element's flag kept: only the flagged ones are redone.
        double flag[kPlainChunk];
        for (ptrdiff_t i0 = 0; i0 < n; i0 += kPlainChunk) {
            const ptrdiff_t m = n - i0 < kPlainChunk ? n - i0 : kPlainChunk;
            // An integer "or" of the flags: a sum of doubles would chain the vector lanes in order.
            int any = 0;
            for (ptrdiff_t i = 0; i < m; i++) {
                double f = 0.0;
                out[i0 + i] = Op::plain(Widen<A>(l(i0 + i)), Widen<A>(r(i0 + i)), f);
                flag[i] = f;
                any |= static_cast<int>(f != 0.0);
            }
            if (any == 0) continue;
            for (ptrdiff_t i = 0; i < m; i++) {
                if (flag[i] != 0.0) out[i0 + i] = Op::f(Widen<A>(l(i0 + i)), Widen<A>(r(i0 + i)));
            }
        }
        return true;
    }
    for (ptrdiff_t i = 0; i < n; i++) {
        const A x = Widen<A>(l(i));
        const A y = Widen<A>(r(i));
        if constexpr (Op::template Checked<A>) {
            if (!Op::valid(x, y)) return false;
        }
        out[i] = Op::f(x, y);
    }
    return true;
}

template <typename Op, typename A, typename Out, typename GL, typename GR>
inline bool ApplyRow(Out *out, ptrdiff_t n, GL l, GR r) {
    return RunRowKernel([&] { return ApplyRowKernel<Op, A>(out, n, l, r); });
}

template <typename Op, typename L, typename R> class BinaryLoop {
  public:
    using A = typename Op::template Arg<L, R>;
    using Out = decltype(Op::f(std::declval<A>(), std::declval<A>()));

    static int Run(Tcl_Interp *interp, Tcl_Obj *left, Tcl_Obj *right, Tcl_Obj **resultPtr) {
        NumArrayInfo *a = InfoOf(left);
        NumArrayInfo *b = InfoOf(right);
        const bool scalarA = IsScalar(a), scalarB = IsScalar(b);
        if (!scalarA && !scalarB && !NumArrayCompatibleDimensions(a, b)) {
            SetStaticResult(interp, kIncompatibleMsg);
            return TCL_ERROR;
        }
        // Equal numbers of axes go to the right operand.
        const NumArrayInfo *shape = scalarA ? b : scalarB ? a : (a->nDim > b->nDim ? a : b);
        NewValueHolder result(NewArrayObj(interp, shape->nDim, shape->dims, ElemTraits<Out>::code));
        if (!result.get()) return TCL_ERROR;
        Out *out = reinterpret_cast<Out *>(BufferOf(result.get())->data);

        bool ok;
        if (scalarA) {
            ok = WalkOne<true, R>(Broadcast<A>{ScalarOf<L>(left)}, b, BufferOf(right), out);
        } else if (scalarB) {
            ok = WalkOne<false, L>(Broadcast<A>{ScalarOf<R>(right)}, a, BufferOf(left), out);
        } else {
            ok = WalkBoth(a, BufferOf(left), b, BufferOf(right), out);
        }
        if (!ok) {
            SetStaticResult(interp, kIntDivByZeroMsg);
            return TCL_ERROR;
        }
        *resultPtr = result.release();
        return TCL_OK;
    }

  private:
    template <typename T> static A ScalarOf(Tcl_Obj *obj) {
        return Widen<A>(*reinterpret_cast<const T *>(BufferOf(obj)->data + InfoOf(obj)->offset));
    }

    /* The scalar on its own side, the row reader g on the other. */
    template <bool ScalarLeft, typename G>
    static bool Row(Out *out, ptrdiff_t n, Broadcast<A> s, G g) {
        if constexpr (ScalarLeft) {
            return ApplyRow<Op, A>(out, n, s, g);
        } else {
            return ApplyRow<Op, A>(out, n, g, s);
        }
    }

    /* A scalar operand against every element of the other operand (of type T). */
    template <bool ScalarLeft, typename T>
    static bool WalkOne(Broadcast<A> s, NumArrayInfo *info, NumArraySharedBuffer *buf, Out *out) {
        if (const char *d = DenseStart(info, buf)) {
            return Row<ScalarLeft>(out, ElementCount(info), s, UnitRow<T>{reinterpret_cast<const T *>(d)});
        }
        IteratorHolder it(info, buf);
        const ptrdiff_t n = NumArrayIteratorRowLength(it.get());
        const ptrdiff_t st = NumArrayIteratorRowPitchTyped(it.get());
        for (char *p = NumArrayIteratorDeRefPtr(it.get()); p; p = NumArrayIteratorAdvanceRow(it.get())) {
            const T *row = reinterpret_cast<const T *>(p);
            const bool ok = st == 1 ? Row<ScalarLeft>(out, n, s, UnitRow<T>{row})
                                    : Row<ScalarLeft>(out, n, s, StridedRow<T>{row, st});
            if (!ok) return false;
            out += n;
        }
        return true;
    }

    /*
     * Compatible shapes have the same sequence of lengths other than 1, so
     * both walks have rows of the same length and end together: the i-th
     * elements of both operands in row-major order are paired.
     */
    static bool WalkBoth(NumArrayInfo *a, NumArraySharedBuffer *abuf, NumArrayInfo *b,
                         NumArraySharedBuffer *bbuf, Out *out) {
        const char *da = DenseStart(a, abuf);
        const char *db = DenseStart(b, bbuf);
        if (da && db) {
            return ApplyRow<Op, A>(out, ElementCount(a), UnitRow<L>{reinterpret_cast<const L *>(da)},
                                   UnitRow<R>{reinterpret_cast<const R *>(db)});
        }
        return WalkRowPairs(a, abuf, b, bbuf,
                            [&out](char *p, ptrdiff_t sp, char *q, ptrdiff_t sq, ptrdiff_t n) {
            const L *lp = reinterpret_cast<const L *>(p);
            const R *rp = reinterpret_cast<const R *>(q);
            const bool ok = (sp == 1 && sq == 1)
                                ? ApplyRow<Op, A>(out, n, UnitRow<L>{lp}, UnitRow<R>{rp})
                                : ApplyRow<Op, A>(out, n, StridedRow<L>{lp, sp}, StridedRow<R>{rp, sq});
            out += n;
            return ok;
        });
    }
};

/* The loop of every pair that an operator does not define: only the types are looked at. */
int UndefinedPairLoop(Tcl_Interp *interp, Tcl_Obj *left, Tcl_Obj *right, Tcl_Obj **resultPtr);

/* The table entry of Op for the pair (L, R): its working loop, or the undefined-pair loop. */
template <typename Op, typename L, typename R> constexpr NumArrayBinaryLoopProc *BinaryLoopFor() {
    using A = typename Op::template Arg<L, R>;
    if constexpr (HasPairBranch<Op, A>::value) {
        return &BinaryLoop<Op, L, R>::Run;
    } else {
        return &UndefinedPairLoop;
    }
}

/* ==================================================================== */
/*
 * In-place assignment loops.  AssignLoop<Op, T, V> updates a target view of
 * element type T in place with a value array of type V, never wider than T:
 * t := Op::f(t, s), each value element widened to T as it is read.  The
 * target is the variable's layout or a slice of it over storage that only
 * the command holds (copy-on-write came first), and the value has storage
 * of its own, so a row of the target never overlaps the value.
 */

/* The i-th target element of a row: unit stride, or the row's own stride. */
template <typename T> struct UnitSlots {
    T *p;
    T &operator()(ptrdiff_t i) const { return p[i]; }
};
template <typename T> struct StridedSlots {
    T *p;
    ptrdiff_t s;
    T &operator()(ptrdiff_t i) const { return p[i * s]; }
};

/*
 * t(i) := op(t(i), s(i)) for i < n, in order.  A checked operator tests each
 * pair just before its element; the first failure stops the walk (false)
 * with the elements before it already replaced.
 */
template <typename Op, typename T, typename Slots, typename G>
MORLIX_ROW_KERNEL bool AssignRowKernel(Slots t, ptrdiff_t n, G s) {
    if constexpr (HasPlainForm<Op, T>::value) {
        // A chunk at a time plainly into a buffer, each element's flag kept; then
        // stored, and only the flagged ones redone from the target's old values.
        double flag[kPlainChunk];
        T res[kPlainChunk];
        for (ptrdiff_t i0 = 0; i0 < n; i0 += kPlainChunk) {
            const ptrdiff_t m = n - i0 < kPlainChunk ? n - i0 : kPlainChunk;
            int any = 0;
            for (ptrdiff_t i = 0; i < m; i++) {
                double f = 0.0;
                res[i] = Op::plain(t(i0 + i), Widen<T>(s(i0 + i)), f);
                flag[i] = f;
                any |= static_cast<int>(f != 0.0);
            }
            if (any == 0) {
                for (ptrdiff_t i = 0; i < m; i++) t(i0 + i) = res[i];
                continue;
            }
            for (ptrdiff_t i = 0; i < m; i++) {
                T &x = t(i0 + i);
                x = flag[i] != 0.0 ? Op::f(x, Widen<T>(s(i0 + i))) : res[i];
            }
        }
        return true;
    }
    for (ptrdiff_t i = 0; i < n; i++) {
        T &x = t(i);
        const T y = Widen<T>(s(i));
        if constexpr (Op::template Checked<T>) {
            if (!Op::valid(x, y)) return false;
        }
        x = Op::f(x, y);
    }
    return true;
}

template <typename Op, typename T, typename Slots, typename G>
inline bool AssignRow(Slots t, ptrdiff_t n, G s) {
    return RunRowKernel([&] { return AssignRowKernel<Op, T>(t, n, s); });
}

template <typename Op, typename T, typename V> class AssignLoop {
    static_assert(ElemTraits<T>::code >= ElemTraits<V>::code, "the target is never narrower");
    static_assert(std::is_same<decltype(Op::f(std::declval<T>(), std::declval<T>())), T>::value,
                  "an assignment keeps the target's element type");

  public:
    static int Run(Tcl_Interp *interp, NumArraySharedBuffer *buf, NumArrayInfo *target,
                   Tcl_Obj *value) {
        NumArrayInfo *vinfo = InfoOf(value);
        NumArraySharedBuffer *vbuf = BufferOf(value);
        const bool ok = IsScalar(vinfo) ? WalkScalar(target, buf, vinfo, vbuf)
                                        : WalkBoth(target, buf, vinfo, vbuf);
        return ok ? TCL_OK : SetError(interp, kIntDivByZeroMsg);
    }

  private:
    template <typename G> static bool Row(T *row, ptrdiff_t st, ptrdiff_t n, G s) {
        return st == 1 ? AssignRow<Op, T>(UnitSlots<T>{row}, n, s)
                       : AssignRow<Op, T>(StridedSlots<T>{row, st}, n, s);
    }

    /* The value's one element, read and widened once, against every target element. */
    static bool WalkScalar(NumArrayInfo *target, NumArraySharedBuffer *buf, NumArrayInfo *vinfo,
                           NumArraySharedBuffer *vbuf) {
        const Broadcast<T> s{Widen<T>(*reinterpret_cast<const V *>(vbuf->data + vinfo->offset))};
        if (DenseStart(target, buf)) {
            return Row(reinterpret_cast<T *>(buf->data + target->offset), 1, ElementCount(target), s);
        }
        IteratorHolder it(target, buf);
        const ptrdiff_t n = NumArrayIteratorRowLength(it.get());
        const ptrdiff_t st = NumArrayIteratorRowPitchTyped(it.get());
        for (char *p = NumArrayIteratorDeRefPtr(it.get()); p; p = NumArrayIteratorAdvanceRow(it.get())) {
            if (!Row(reinterpret_cast<T *>(p), st, n, s)) return false;
        }
        return true;
    }

    /*
     * Compatible shapes: the k-th elements of target and value in row-major
     * order are paired.
     */
    static bool WalkBoth(NumArrayInfo *target, NumArraySharedBuffer *buf, NumArrayInfo *vinfo,
                         NumArraySharedBuffer *vbuf) {
        const char *dv = DenseStart(vinfo, vbuf);
        if (DenseStart(target, buf) && dv) {
            return Row(reinterpret_cast<T *>(buf->data + target->offset), 1, ElementCount(target),
                       UnitRow<V>{reinterpret_cast<const V *>(dv)});
        }
        return WalkRowPairs(target, buf, vinfo, vbuf,
                            [](char *p, ptrdiff_t st, char *q, ptrdiff_t sv, ptrdiff_t n) {
            const V *vp = reinterpret_cast<const V *>(q);
            return sv == 1 ? Row(reinterpret_cast<T *>(p), st, n, UnitRow<V>{vp})
                           : Row(reinterpret_cast<T *>(p), st, n, StridedRow<V>{vp, sv});
        });
    }
};

/*
 * X(a, b, T, V) for the nine element type pairs in table order (index
 * code(T) * 3 + code(V)); a and b are handed through.
 */
#define MORLIX_FOR_EACH_TYPE_PAIR(X, a, b)                                              \
    X(a, b, NaWideInt, NaWideInt) X(a, b, NaWideInt, double)                             \
    X(a, b, NaWideInt, NumArray_Complex) X(a, b, double, NaWideInt)                      \
    X(a, b, double, double) X(a, b, double, NumArray_Complex)                            \
    X(a, b, NumArray_Complex, NaWideInt) X(a, b, NumArray_Complex, double)               \
    X(a, b, NumArray_Complex, NumArray_Complex)

/* The entry of every pair that an assignment operator does not define. */
int UndefinedAssignLoop(Tcl_Interp *interp, NumArraySharedBuffer *buf, NumArrayInfo *target,
                        Tcl_Obj *value);

/*
 * What the table of Op holds for a target of type T and a value of type V:
 * nothing for a value wider than the target (the command widens the target
 * first, so that entry is never reached), else the working loop, or the
 * undefined one when Op has no branch for T.
 */
enum class AssignEntry { Empty, Loop, Undefined };

template <typename Op, typename T, typename V> constexpr AssignEntry AssignEntryOf() {
    if constexpr (ElemTraits<T>::code < ElemTraits<V>::code) {
        return AssignEntry::Empty;
    } else if constexpr (HasPairBranch<Op, T>::value) {
        return AssignEntry::Loop;
    } else {
        return AssignEntry::Undefined;
    }
}

template <typename Op, typename T, typename V> constexpr NumArrayAssignLoopProc *AssignLoopFor() {
    constexpr AssignEntry entry = AssignEntryOf<Op, T, V>();
    if constexpr (entry == AssignEntry::Empty) {
        return nullptr;
    } else if constexpr (entry == AssignEntry::Loop) {
        return &AssignLoop<Op, T, V>::Run;
    } else {
        return &UndefinedAssignLoop;
    }
}

} // namespace elementwise
} // namespace morlix

#endif /* MORLIX_ELEMENTWISE_LOOPS_H */
