/*
 * reduce.cpp --
 *
 *	Reductions along one axis: sum, mean, std, std1, axismin, axismax, all
 *	and any.  A fold turns the N elements of one line along the axis into
 *	one result element, always taking x0 first and then x1 .. x(N-1) in
 *	order; the skeleton visits the lines in row-major order of the other
 *	axes, which is the storage order of the canonical result.
 */

#include "reduce.h"
#include "rowkernel.h"
#include "unary_kernels.h"

#include <cmath>

using namespace morlix;
using namespace morlix::elementwise;

namespace {

/*
 * Positions handled together when neighbouring positions lie closer than
 * the steps along the axis: their running states stay in a table while the
 * fold steps down the axis, so each step reads a run of neighbouring
 * elements instead of one long stride per line (a whole-row stride defeats
 * the cache once the array outgrows it).  Every state still sees its own
 * line in order x0, x1, ...
 */
constexpr int kBlock = 1024;

template <typename T> constexpr bool IsComplex = std::is_same<T, NumArray_Complex>::value;
template <typename T> constexpr bool IsInt = std::is_same<T, NaWideInt>::value;

/*
 * A fold over elements of type T: accepts (whether the reduction takes T),
 * Acc (the running state), Out (the result element), start(x0), step(acc,
 * xj) and finish(acc, N).
 */
template <typename T> struct SumFold {
    static constexpr bool accepts = true;
    using Acc = T;
    using Out = T;
    static Acc start(T x) { return x; }
    static void step(Acc &acc, T x) { acc = Add(acc, x); }
    static Out finish(const Acc &acc, int) { return acc; }
};

/* The sum of an int source is formed in double, each element converted before it is added. */
template <typename T> struct MeanFold {
    static constexpr bool accepts = true;
    using Acc = std::conditional_t<IsComplex<T>, NumArray_Complex, double>;
    using Out = Acc;
    static Acc start(T x) { return Widen<Acc>(x); }
    static void step(Acc &acc, T x) { acc = Add(acc, Widen<Acc>(x)); }
    static Out finish(const Acc &acc, int n) { return DivideBy(acc, static_cast<double>(n)); }
};

/* Sums of the differences to the first element: they stay small for data far from 0. */
struct ShiftedSums {
    double x0, s1, s2;
};

template <typename T, bool Sample> struct StdFold {
    static constexpr bool accepts = !IsComplex<T>;
    using Acc = ShiftedSums;
    using Out = double;
    static Acc start(T x) { return {Widen<double>(x), 0.0, 0.0}; }
    static void step(Acc &acc, T x) {
        double d = Widen<double>(x) - acc.x0;
        acc.s1 = acc.s1 + d;
        acc.s2 = acc.s2 + d * d;
    }
    static Out finish(const Acc &acc, int n) {
        double dn = n;
        if (Sample) {
            if (n == 1) return 0.0;
            double dn1 = n - 1;
            return std::sqrt(acc.s2 / dn1 - ((acc.s1 * acc.s1) / dn) / dn1);
        }
        return std::sqrt(acc.s2 / dn - (acc.s1 / dn) * (acc.s1 / dn));
    }
    class Table;  // the states of a block of positions
};

/*
 * The states of a block of positions as three arrays, x0, s1 and s2 each
 * side by side: the steps are then plain vector arithmetic, where a table
 * of records would have each vector gathered from three.  The same
 * operations in the same order as step().
 */
template <typename T, bool Sample> class StdFold<T, Sample>::Table {
  public:
    Table() : words_(3 * kBlock) {}
    MORLIX_ROW_KERNEL void start(const T *row, int m, ptrdiff_t s) {
        double *__restrict x0 = words_.get(), *__restrict s1 = x0 + kBlock, *__restrict s2 = s1 + kBlock;
        for (int i = 0; i < m; i++) {
            x0[i] = Widen<double>(row[i * s]);
            s1[i] = 0.0;
            s2[i] = 0.0;
        }
    }
    MORLIX_ROW_KERNEL void step(const T *a, const T *b, int m, ptrdiff_t s) {
        const double *__restrict x0 = words_.get();
        double *__restrict s1 = words_.get() + kBlock, *__restrict s2 = s1 + kBlock;
        if (s == 1) {
            for (int i = 0; i < m; i++) {
                const double d = Widen<double>(a[i]) - x0[i], e = Widen<double>(b[i]) - x0[i];
                s1[i] = (s1[i] + d) + e;
                s2[i] = (s2[i] + d * d) + e * e;
            }
        } else {
            for (int i = 0; i < m; i++) {
                const double d = Widen<double>(a[i * s]) - x0[i], e = Widen<double>(b[i * s]) - x0[i];
                s1[i] = (s1[i] + d) + e;
                s2[i] = (s2[i] + d * d) + e * e;
            }
        }
    }
    MORLIX_ROW_KERNEL void step(const T *row, int m, ptrdiff_t s) {
        const double *__restrict x0 = words_.get();
        double *__restrict s1 = words_.get() + kBlock, *__restrict s2 = s1 + kBlock;
        if (s == 1) {
            for (int i = 0; i < m; i++) {
                const double d = Widen<double>(row[i]) - x0[i];
                s1[i] = s1[i] + d;
                s2[i] = s2[i] + d * d;
            }
        } else {
            for (int i = 0; i < m; i++) {
                const double d = Widen<double>(row[i * s]) - x0[i];
                s1[i] = s1[i] + d;
                s2[i] = s2[i] + d * d;
            }
        }
    }
    MORLIX_ROW_KERNEL void finish(int m, int N, double *out) {
        const double *x0 = words_.get(), *s1 = x0 + kBlock, *s2 = s1 + kBlock;
        for (int i = 0; i < m; i++) out[i] = StdFold::finish(ShiftedSums{x0[i], s1[i], s2[i]}, N);
    }
  private:
    WorkArray<double> words_;
};

template <typename T> using SampleStdFold = StdFold<T, true>;
template <typename T> using PopulationStdFold = StdFold<T, false>;

/*
 * A later element replaces the extreme only when it compares strictly
 * beyond it: a NaN first element stays, later NaNs are passed over, and of
 * equal elements (both zeros too) the first one stays.
 */
template <typename T, bool Max> struct ExtremeFold {
    static constexpr bool accepts = !IsComplex<T>;
    using Acc = T;
    using Out = T;
    static Acc start(T x) { return x; }
    // A select rather than a conditional store, so that a table of states
    // can be stepped with vector compares.
    static void step(Acc &acc, T x) { acc = (Max ? x > acc : x < acc) ? x : acc; }
    static Out finish(const Acc &acc, int) { return acc; }
};
template <typename T> using MaxFold = ExtremeFold<T, true>;
template <typename T> using MinFold = ExtremeFold<T, false>;

/* Truth of whole 64-bit elements: any or all of them not 0. */
template <typename T, bool All> struct TruthFold {
    static constexpr bool accepts = IsInt<T>;
    using Acc = NaWideInt;
    using Out = NaWideInt;
    static Acc start(T x) { return x != 0; }
    static void step(Acc &acc, T x) { acc = All ? (acc & (x != 0)) : (acc | (x != 0)); }
    static Out finish(const Acc &acc, int) { return acc; }
};
template <typename T> using AllFold = TruthFold<T, true>;
template <typename T> using AnyFold = TruthFold<T, false>;

/*
 * Lines folded side by side when each line is the closer run: one step of a
 * fold waits for the one before it on the same line, so K independent lines
 * keep the arithmetic units busy while each still takes its elements in
 * order.
 */
constexpr int kLines = 8;

/* Folds the K lines that start at p, p + s, ..., p + (K-1) s; q is the step along the axis. */
template <typename F, int K, typename T>
MORLIX_ROW_KERNEL void FoldLines(const T *p, ptrdiff_t s, ptrdiff_t q, int N, typename F::Out *out) {
    typename F::Acc acc[K];
    for (int k = 0; k < K; k++) acc[k] = F::start(p[k * s]);
    for (int j = 1; j < N; j++) {
        const T *x = p + j * q;
        for (int k = 0; k < K; k++) F::step(acc[k], x[k * s]);
    }
    for (int k = 0; k < K; k++) out[k] = F::finish(acc[k], N);
}

/*
 * The running states of a block of kBlock positions, one Acc each, stepped
 * a row of the block at a time.
 */
template <typename F> class StateTable {
  public:
    StateTable() : acc_(kBlock) {}
    template <typename T> MORLIX_ROW_KERNEL void start(const T *row, int m, ptrdiff_t s) {
        typename F::Acc *acc = acc_.get();
        for (int i = 0; i < m; i++) acc[i] = F::start(row[i * s]);
    }
    /* Steps every state with its element of row a, then with that of row b. */
    template <typename T> MORLIX_ROW_KERNEL void step(const T *a, const T *b, int m, ptrdiff_t s) {
        typename F::Acc *acc = acc_.get();
        if (s == 1) {
            for (int i = 0; i < m; i++) {
                typename F::Acc x = acc[i];
                F::step(x, a[i]);
                F::step(x, b[i]);
                acc[i] = x;
            }
        } else {
            for (int i = 0; i < m; i++) {
                typename F::Acc x = acc[i];
                F::step(x, a[i * s]);
                F::step(x, b[i * s]);
                acc[i] = x;
            }
        }
    }
    template <typename T> MORLIX_ROW_KERNEL void step(const T *row, int m, ptrdiff_t s) {
        typename F::Acc *acc = acc_.get();
        if (s == 1) {
            for (int i = 0; i < m; i++) F::step(acc[i], row[i]);
        } else {
            for (int i = 0; i < m; i++) F::step(acc[i], row[i * s]);
        }
    }
    MORLIX_ROW_KERNEL void finish(int m, int N, typename F::Out *out) {
        const typename F::Acc *acc = acc_.get();
        for (int i = 0; i < m; i++) out[i] = F::finish(acc[i], N);
    }
  private:
    WorkArray<typename F::Acc> acc_;
};

/*
 * The table of a fold that names its own (Table), else a StateTable.
 */
template <typename F, typename = void> struct TableOf {
    using type = StateTable<F>;
};
template <typename F> struct TableOf<F, std::void_t<typename F::Table>> {
    using type = typename F::Table;
};

/*
 * Folds the lines that start at the n positions p[0], p[s], ... (one row of
 * the walk over the restricted layout); q is the stride along the axis in
 * elements, N the length of the axis, table the states of a block of
 * positions.  Results go to out, sequentially.  Of the two runs, along the
 * lines and across the positions, the one closer in storage is read as the
 * inner one.
 */
template <typename F, typename T, typename Table>
MORLIX_ROW_KERNEL void FoldRow(const T *p, int n, ptrdiff_t s, ptrdiff_t q, int N, Table &table,
                               typename F::Out *out) {
    if (n == 1 || (q < 0 ? -q : q) < (s < 0 ? -s : s)) {
        int i = 0;
        for (; i + kLines <= n; i += kLines) FoldLines<F, kLines>(p + i * s, s, q, N, out + i);
        if (n - i >= 4) FoldLines<F, 4>(p + i * s, s, q, N, out + i), i += 4;
        if (n - i >= 2) FoldLines<F, 2>(p + i * s, s, q, N, out + i), i += 2;
        if (n - i >= 1) FoldLines<F, 1>(p + i * s, s, q, N, out + i);
        return;
    }
    for (int b = 0; b < n; b += kBlock) {
        const int m = n - b < kBlock ? n - b : kBlock;
        const T *base = p + b * s;
        table.start(base, m, s);
        // Two rows a pass: each state is loaded and stored half as often.
        int j = 1;
        for (; j + 1 < N; j += 2) table.step(base + j * q, base + (j + 1) * q, m, s);
        if (j < N) table.step(base + j * q, m, s);
        table.finish(m, N, out + b);
    }
}

/*
 * The plain walk: one position at a time in row-major order of the other
 * axes, each line folded alone.  Kept as the authority the grouped walk is
 * tested against.
 */
template <typename F, typename T>
void FoldEachLine(NumArrayIterator *it, ptrdiff_t q, int N, typename F::Out *out) {
    for (; !NumArrayIteratorFinished(it); NumArrayIteratorAdvance(it)) {
        FoldLines<F, 1>(reinterpret_cast<const T *>(NumArrayIteratorDeRefPtr(it)), 0, q, N, out++);
    }
}

template <template <typename> class Fold, bool Grouped>
int ReduceCmd(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    if (objc != 2 && objc != 3) {
        Tcl_WrongNumArgs(interp, 1, objv, "numarray ?axis?");
        return TCL_ERROR;
    }
    if (ConvertToNumArray(interp, objv[1]) != TCL_OK) return TCL_ERROR;
    int axis = 0;
    if (objc == 3) {
        if (Tcl_GetIntFromObj(interp, objv[2], &axis) != TCL_OK) return TCL_ERROR;
        // The axis word may be the array word itself, now read as an integer.
        if (ConvertToNumArray(interp, objv[1]) != TCL_OK) return TCL_ERROR;
    }
    NumArrayInfo *info = InfoOf(objv[1]);
    if (axis < 0 || axis >= info->nDim) {
        Tcl_SetResult(interp, const_cast<char *>("Dimension mismatch"), TCL_STATIC);
        return TCL_ERROR;
    }
    if (IsEmpty(info)) {
        Tcl_SetResult(interp, const_cast<char *>("Empty array"), TCL_STATIC);
        return TCL_ERROR;
    }

    // Result shape: a vector reduces to [1], axis 0 becomes a length of 1,
    // any other axis is removed.
    WorkArray<int> dims(info->nDim);
    int nOut = 0;
    if (info->nDim == 1) {
        dims[nOut++] = 1;
    } else {
        for (int i = 0; i < info->nDim; i++) {
            if (i != axis) dims[nOut++] = info->dims[i];
            else if (axis == 0) dims[nOut++] = 1;
        }
    }

    return DispatchType(info->type, [&](auto tag) -> int {
        using T = decltype(tag);
        using F = Fold<T>;
        if constexpr (!F::accepts) {
            return UndefinedForType(interp, info->type);
        } else {
            using Out = typename F::Out;
            Tcl_Obj *result = NewArrayObj(interp, nOut, dims.get(), ElemTraits<Out>::code);
            if (result == nullptr) return TCL_ERROR;
            Out *out = reinterpret_cast<Out *>(BufferOf(result)->data);

            // The first element of every line: index 0 of the axis, through the source's strides.
            InfoHolder starts(DupNumArrayInfo(info));
            NumArrayInfoSlice1Axis(nullptr, starts.get(), axis, 0, 0, 1);
            const int N = info->dims[axis];
            const ptrdiff_t q = info->pitches[axis] / static_cast<int>(sizeof(T));
            IteratorHolder it(starts.get(), BufferOf(objv[1]));
            if (!Grouped) {
                FoldEachLine<F, T>(it.get(), q, N, out);
            } else {
                typename TableOf<F>::type table;
                ForEachRow<T>(it.get(), [&](const T *p, int n, ptrdiff_t s) {
                    RunRowKernel([&] { FoldRow<F>(p, n, s, q, N, table, out); });
                    out += n;
                });
            }
            Tcl_SetObjResult(interp, result);
            return TCL_OK;
        }
    });
}

} // namespace

#define MORLIX_REDUCE_CMD(name, Fold) \
    MORLIX_CMD(name) { return ReduceCmd<Fold, true>(interp, objc, objv); }

extern "C" {

MORLIX_REDUCE_CMD(NumArraySumCmd, SumFold)
MORLIX_REDUCE_CMD(NumArrayMeanCmd, MeanFold)
MORLIX_REDUCE_CMD(NumArrayStdCmd, SampleStdFold)
MORLIX_REDUCE_CMD(NumArrayStd1Cmd, PopulationStdFold)
MORLIX_REDUCE_CMD(NumArrayAxisMinCmd, MinFold)
MORLIX_REDUCE_CMD(NumArrayAxisMaxCmd, MaxFold)
MORLIX_REDUCE_CMD(NumArrayAllCmd, AllFold)
MORLIX_REDUCE_CMD(NumArrayAnyCmd, AnyFold)

} // extern "C"

#ifdef MORLIX_TEST_HOOKS
namespace morlix {
namespace elementwise {

namespace {
template <template <typename> class Fold>
int LineByLine(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    return ReduceCmd<Fold, false>(interp, objc, objv);
}
} // namespace

const ReductionProcs reductionProcs[] = {
    {"sum", NumArraySumCmd, LineByLine<SumFold>},
    {"mean", NumArrayMeanCmd, LineByLine<MeanFold>},
    {"std", NumArrayStdCmd, LineByLine<SampleStdFold>},
    {"std1", NumArrayStd1Cmd, LineByLine<PopulationStdFold>},
    {"axismin", NumArrayAxisMinCmd, LineByLine<MinFold>},
    {"axismax", NumArrayAxisMaxCmd, LineByLine<MaxFold>},
    {"all", NumArrayAllCmd, LineByLine<AllFold>},
    {"any", NumArrayAnyCmd, LineByLine<AnyFold>},
    {nullptr, nullptr, nullptr},
};

} // namespace elementwise
} // namespace morlix
#endif /* MORLIX_TEST_HOOKS */
