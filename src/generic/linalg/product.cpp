/*
 * product.cpp --
 *
 *	The matrix and tensor product `*` (the last axis of the left operand
 *	contracted with the first axis of the right one), and the matrix forms
 *	`/`, `^` and `**`, which hand a scalar operand to the element-wise
 *	operators.
 */

#include "linalg/linalg.h"

#include <type_traits>

using namespace morlix;
using namespace morlix::linalg;

namespace {

template <int code> struct TypeOfCode;
template <> struct TypeOfCode<NumArray_TypeInt> { using type = NaWideInt; };
template <> struct TypeOfCode<NumArray_TypeDouble> { using type = double; };
template <> struct TypeOfCode<NumArray_TypeComplex> { using type = NumArray_Complex; };

/* The wider of two element types (int < double < complex). */
template <typename A, typename B>
using CommonT = typename TypeOfCode<(ElemTraits<A>::code > ElemTraits<B>::code
                                         ? ElemTraits<A>::code
                                         : ElemTraits<B>::code)>::type;

/* One product, and one product added to a running sum; integers wrap. */
template <typename T> struct Ring;
template <> struct Ring<NaWideInt> {
    static NaWideInt Zero() { return 0; }
    static NaWideInt Mul(NaWideInt a, NaWideInt b) {
        return static_cast<NaWideInt>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
    }
    static NaWideInt MulAdd(NaWideInt s, NaWideInt a, NaWideInt b) {
        return static_cast<NaWideInt>(static_cast<uint64_t>(s) +
                                      static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
    }
};
template <> struct Ring<double> {
    static double Zero() { return 0.0; }
    static double Mul(double a, double b) { return a * b; }
    static double MulAdd(double s, double a, double b) { return s + a * b; }
};
template <> struct Ring<NumArray_Complex> {
    using C = NumArray_Complex;
    static C Zero() { return C{0.0, 0.0}; }
    static C Mul(C a, C b) { return CMul(a, b); }
    // Both parts of the product are formed completely, then added.
    static C MulAdd(C s, C a, C b) {
        C p = CMul(a, b);
        return C{s.re + p.re, s.im + p.im};
    }
};

/* Everything a typed product needs, taken from the operands after both were converted. */
struct ProductArgs {
    NumArrayInfo *a;
    NumArraySharedBuffer *abuf;
    NumArrayInfo *b;
    NumArraySharedBuffer *bbuf;
    char *out;		/* the fresh canonical result */
};

/* A copy of info with one axis cut to its first index. */
NumArrayInfo *AtFirstIndex(const NumArrayInfo *info, int axis) {
    NumArrayInfo *cut = DupNumArrayInfo(info);
    NumArrayInfoSlice1Axis(nullptr, cut, axis, 0, 0, 1);
    return cut;
}

/* The walks of every product: A's leading axes and B's trailing axes, at k = 0. */
struct OuterWalks {
    explicit OuterWalks(const ProductArgs &p)
        : lead(AtFirstIndex(p.a, p.a->nDim - 1)), trail(AtFirstIndex(p.b, 0)),
          aWalk(lead.get(), p.abuf), bWalk(trail.get(), p.bbuf) {}
    InfoHolder lead, trail;
    IteratorHolder aWalk, bWalk;
};

template <typename T> inline const T *ElemPtr(const char *p) { return reinterpret_cast<const T *>(p); }

/* A[i] * B[0][j] for a vector A and a 1 x m matrix B, row-major. */
template <typename TA, typename TB> void OuterProduct(const ProductArgs &p) {
    using TR = CommonT<TA, TB>;
    const TA *a = ElemPtr<TA>(p.abuf->data + p.a->offset);
    const TB *b = ElemPtr<TB>(p.bbuf->data + p.b->offset);
    const ptrdiff_t sa = p.a->pitches[0] / static_cast<int>(sizeof(TA));
    const ptrdiff_t sb = p.b->pitches[1] / static_cast<int>(sizeof(TB));
    const int n = p.a->dims[0], m = p.b->dims[1];
    TR *out = reinterpret_cast<TR *>(p.out);
    for (int i = 0; i < n; i++) {
        TR x = Widen<TR>(a[i * sa]);
        for (int j = 0; j < m; j++) *out++ = Ring<TR>::Mul(x, Widen<TR>(b[j * sb]));
    }
}

/*
 * Register-blocked contraction. A tile of kMR result rows by NR columns
 * stays in registers while k runs over a block of B rows packed (and
 * widened) into a small contiguous strip; between k blocks the partial sums
 * wait in the result. Every sum starts from zero and takes its products in
 * the order k = 0 .. K-1, one rounding per product and one per addition, so
 * the bits are those of one sum at a time, whatever the tile shape or the
 * vector width. With the sums in registers the inner loop stores nothing,
 * so loads of B no longer wait behind stores to addresses 4 KiB apart from
 * them, as they did when the sums of a block lived in memory.
 */

#define PRODUCT_INLINE inline __attribute__((always_inline))
#define FOR_UNROLLED _Pragma("GCC unroll 8")

typedef double V2d __attribute__((vector_size(16)));
typedef double V4d __attribute__((vector_size(32)));

/* Products of kKC consecutive k share one packed strip of B (in L1). */
enum { kKC = 256, kMC = 128 };

/* Lane arithmetic for a scalar (one lane) or a vector of doubles. */
template <typename V> struct Lanes {
    static constexpr int W = sizeof(V) / sizeof(double);
    // Each lane a copy of x, bits and all (an addition would turn -0 into +0).
    static PRODUCT_INLINE void Splat(V &v, double x) {
        if constexpr (W == 4) {
            v = V{x, x, x, x};
        } else {
            v = V{x, x};
        }
    }
    static PRODUCT_INLINE void Load(V &v, const double *p) {
        if constexpr (W == 4) {
            v = V{p[0], p[1], p[2], p[3]};
        } else {
            v = V{p[0], p[1]};
        }
    }
    static PRODUCT_INLINE void Store(double *p, const V &v) {
        for (int i = 0; i < W; i++) p[i] = v[i];
    }
};
template <> struct Lanes<double> {
    static constexpr int W = 1;
    static PRODUCT_INLINE void Splat(double &v, double x) { v = x; }
    static PRODUCT_INLINE void Load(double &v, const double *p) { v = *p; }
    static PRODUCT_INLINE void Store(double *p, const double &v) { *p = v; }
};
template <> struct Lanes<uint64_t> {
    static constexpr int W = 1;
    static PRODUCT_INLINE void Splat(uint64_t &v, uint64_t x) { v = x; }
    static PRODUCT_INLINE void Load(uint64_t &v, const uint64_t *p) { v = *p; }
    static PRODUCT_INLINE void Store(uint64_t *p, const uint64_t &v) { *p = v; }
};

/* How each result type is packed and accumulated: S is the lane's scalar,
 * P the number of S per element (2 for complex, split re/im). */
template <typename TR> struct Pack;
template <> struct Pack<NaWideInt> {
    using S = uint64_t;
    enum { P = 1 };
    static PRODUCT_INLINE void Put(S *strip, int nr, int j, NaWideInt v) {
        (void)nr;
        strip[j] = static_cast<uint64_t>(v);
    }
    static PRODUCT_INLINE S Part(NaWideInt v, int) { return static_cast<uint64_t>(v); }
    static PRODUCT_INLINE NaWideInt Make(const S *parts) { return static_cast<NaWideInt>(parts[0]); }
};
template <> struct Pack<double> {
    using S = double;
    enum { P = 1 };
    static PRODUCT_INLINE void Put(S *strip, int nr, int j, double v) {
        (void)nr;
        strip[j] = v;
    }
    static PRODUCT_INLINE S Part(double v, int) { return v; }
    static PRODUCT_INLINE double Make(const S *parts) { return parts[0]; }
};
template <> struct Pack<NumArray_Complex> {
    using S = double;
    enum { P = 2 };
    static PRODUCT_INLINE void Put(S *strip, int nr, int j, NumArray_Complex v) {
        strip[j] = v.re;
        strip[nr + j] = v.im;
    }
    static PRODUCT_INLINE S Part(NumArray_Complex v, int i) { return i ? v.im : v.re; }
    static PRODUCT_INLINE NumArray_Complex Make(const S *parts) {
        return NumArray_Complex{parts[0], parts[1]};
    }
};

/*
 * One tile: rows[r][k * sa] for r < kMR against the packed strip of kc rows
 * of NR = NV * W columns. acc starts from the result (partial sums of the
 * earlier k blocks) or from zero, and only nrows x ncols of it are stored.
 */
template <typename TA, typename TR, typename V, int kMR, int NV>
PRODUCT_INLINE void Tile(const TA *const *rows, ptrdiff_t sa, const typename Pack<TR>::S *strip,
                         int kc, TR *c, ptrdiff_t ldc, int nrows, int ncols, bool load) {
    using S = typename Pack<TR>::S;
    constexpr int W = Lanes<V>::W, NR = NV * W, P = Pack<TR>::P;
    V acc[kMR][P][NV];
    S buf[kMR][P][NR];
    if (load) {
        for (int r = 0; r < kMR; r++) {
            for (int j = 0; j < NR; j++) {
                const TR v = (r < nrows && j < ncols) ? c[r * ldc + j] : Ring<TR>::Zero();
                for (int q = 0; q < P; q++) buf[r][q][j] = Pack<TR>::Part(v, q);
            }
        }
    } else {
        memset(buf, 0, sizeof buf);
    }
    FOR_UNROLLED
    for (int r = 0; r < kMR; r++) {
        FOR_UNROLLED
        for (int q = 0; q < P; q++) {
            FOR_UNROLLED
            for (int v = 0; v < NV; v++) Lanes<V>::Load(acc[r][q][v], &buf[r][q][v * W]);
        }
    }
    for (int k = 0; k < kc; k++) {
        const S *bk = strip + static_cast<ptrdiff_t>(k) * P * NR;
        V b[P][NV];
        FOR_UNROLLED
        for (int q = 0; q < P; q++) {
            FOR_UNROLLED
            for (int v = 0; v < NV; v++) Lanes<V>::Load(b[q][v], bk + q * NR + v * W);
        }
        FOR_UNROLLED
        for (int r = 0; r < kMR; r++) {
            const TR x = Widen<TR>(rows[r][k * sa]);
            if constexpr (P == 1) {
                V a;
                Lanes<V>::Splat(a, Pack<TR>::Part(x, 0));
                FOR_UNROLLED
                for (int v = 0; v < NV; v++) acc[r][0][v] = acc[r][0][v] + a * b[0][v];
            } else {
                // (a.re b.re - a.im b.im, a.re b.im + a.im b.re), then added.
                V ar, ai;
                Lanes<V>::Splat(ar, x.re);
                Lanes<V>::Splat(ai, x.im);
                FOR_UNROLLED
                for (int v = 0; v < NV; v++) {
                    const V pr = ar * b[0][v] - ai * b[1][v];
                    const V pi = ar * b[1][v] + ai * b[0][v];
                    acc[r][0][v] = acc[r][0][v] + pr;
                    acc[r][1][v] = acc[r][1][v] + pi;
                }
            }
        }
    }
    FOR_UNROLLED
    for (int r = 0; r < kMR; r++) {
        FOR_UNROLLED
        for (int q = 0; q < P; q++) {
            FOR_UNROLLED
            for (int v = 0; v < NV; v++) Lanes<V>::Store(&buf[r][q][v * W], acc[r][q][v]);
        }
    }
    for (int r = 0; r < nrows; r++) {
        for (int j = 0; j < ncols; j++) {
            S parts[P];
            for (int q = 0; q < P; q++) parts[q] = buf[r][q][j];
            c[r * ldc + j] = Pack<TR>::Make(parts);
        }
    }
}

/*
 * A block of nrows rows of A (row pointers at k = 0) times one run of B's
 * trailing axes (len columns, element step s, row step sb), into out with
 * row step J.
 */
template <typename TA, typename TB, typename V, int kMR, int NV>
PRODUCT_INLINE void BlockRun(const TA *const *arows, int nrows, ptrdiff_t sa, const TB *brow,
                             int len, ptrdiff_t s, ptrdiff_t sb, int K, CommonT<TA, TB> *out,
                             ptrdiff_t J) {
    using TR = CommonT<TA, TB>;
    using S = typename Pack<TR>::S;
    constexpr int NR = NV * Lanes<V>::W, P = Pack<TR>::P;
    alignas(32) S strip[kKC * P * NR];
    for (int j0 = 0; j0 < len; j0 += NR) {
        const int nb = len - j0 < NR ? len - j0 : NR;
        for (int k0 = 0; k0 < K; k0 += kKC) {
            const int kc = K - k0 < kKC ? K - k0 : kKC;
            for (int k = 0; k < kc; k++) {
                const TB *bk = brow + static_cast<ptrdiff_t>(k0 + k) * sb + j0 * s;
                S *dst = strip + static_cast<ptrdiff_t>(k) * P * NR;
                for (int j = 0; j < NR; j++) {
                    Pack<TR>::Put(dst, NR, j, j < nb ? Widen<TR>(bk[j * s]) : Ring<TR>::Zero());
                }
            }
            for (int i0 = 0; i0 < nrows; i0 += kMR) {
                const int nr = nrows - i0 < kMR ? nrows - i0 : kMR;
                const TA *rows[kMR];
                // Rows past the end repeat a real one; their sums are dropped.
                for (int r = 0; r < kMR; r++) rows[r] = arows[i0 + (r < nr ? r : 0)] + k0 * sa;
                Tile<TA, TR, V, kMR, NV>(rows, sa, strip, kc, out + i0 * J + j0, J, nr, nb, k0 > 0);
            }
        }
    }
}

/* The tile shapes of each result type and instruction set; runs too short
 * for a vector take one column at a time in scalar registers. */
template <typename TR, bool kWide> struct Shape;
template <bool kWide> struct Shape<NaWideInt, kWide> {
    using V = uint64_t;
    enum { MR = 2, NV = 4 };
};
template <bool kWide> struct Shape<double, kWide> {
    using V = std::conditional_t<kWide, V4d, V2d>;
    enum { MR = 4, NV = 2 };
};
template <bool kWide> struct Shape<NumArray_Complex, kWide> {
    using V = std::conditional_t<kWide, V4d, V2d>;
    enum { MR = 4, NV = 1 };
};
template <typename TR> struct NarrowShape {
    using V = double;
    enum { MR = std::is_same<TR, double>::value ? 8 : 4, NV = 1 };
};
template <> struct NarrowShape<NaWideInt> {
    using V = uint64_t;
    enum { MR = 4, NV = 1 };
};

/*
 * result[i..., j...] = sum over k of A[i..., k] * B[k, j...], in row-major
 * order of the result: kMC indices of A's leading axes at a time against
 * every run of B's trailing axes.
 */
template <typename TA, typename TB, bool kWide>
PRODUCT_INLINE void ContractionBody(const ProductArgs &p) {
    using TR = CommonT<TA, TB>;
    using Sh = Shape<TR, kWide>;
    constexpr int NR = Sh::NV * Lanes<typename Sh::V>::W;
    const int na = p.a->nDim;
    const int K = p.a->dims[na - 1];
    const ptrdiff_t sa = p.a->pitches[na - 1] / static_cast<int>(sizeof(TA));
    const ptrdiff_t sb = p.b->pitches[0] / static_cast<int>(sizeof(TB));
    ptrdiff_t J = 1;  // results per index of A's leading axes
    for (int i = 1; i < p.b->nDim; i++) J *= p.b->dims[i];

    // A's leading axes at k = 0, and B's trailing axes at k = 0.
    OuterWalks walks(p);
    NumArrayIterator *ia = walks.aWalk.get(), *ib = walks.bWalk.get();

    TR *out = reinterpret_cast<TR *>(p.out);
    const TA *arows[kMC];
    char *pa = NumArrayIteratorDeRefPtr(ia);
    while (pa) {
        int nr = 0;
        for (; nr < kMC && pa; pa = NumArrayIteratorAdvance(ia)) {
            arows[nr++] = ElemPtr<TA>(pa);
        }
        NumArrayIteratorReset(ib);
        const int len = NumArrayIteratorRowLength(ib);
        const ptrdiff_t s = NumArrayIteratorRowPitchTyped(ib);
        ptrdiff_t jpos = 0;
        for (char *pb = NumArrayIteratorDeRefPtr(ib); pb;
             pb = NumArrayIteratorAdvanceRow(ib)) {
            const TB *brow = ElemPtr<TB>(pb);
            // A run of half a tile or more wastes at most half of one.
            if (2 * len >= NR) {
                BlockRun<TA, TB, typename Sh::V, Sh::MR, Sh::NV>(arows, nr, sa, brow, len, s, sb, K,
                                                                 out + jpos, J);
            } else {
                using Na = NarrowShape<TR>;
                BlockRun<TA, TB, typename Na::V, Na::MR, Na::NV>(arows, nr, sa, brow, len, s, sb, K,
                                                                 out + jpos, J);
            }
            jpos += len;
        }
        out += nr * J;
    }
}

template <typename TA, typename TB> void ContractionBase(const ProductArgs &p) {
    ContractionBody<TA, TB, false>(p);
}

#if defined(__x86_64__) || defined(__i386__)
template <typename TA, typename TB>
__attribute__((target("avx2"))) void ContractionAvx2(const ProductArgs &p) {
    ContractionBody<TA, TB, true>(p);
}
bool HaveAvx2() {
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}
#endif

}  // namespace

#ifdef MORLIX_TEST_HOOKS
namespace morlix {
namespace linalg {
/* Which contraction `*` runs: 0 the widest kernel the processor has, 1 the
 * baseline (SSE2) kernel, 2 the plain product, one sum at a time. */
int productKernel = 0;
}  // namespace linalg
}  // namespace morlix
#endif

namespace {

#ifdef MORLIX_TEST_HOOKS
/* The plain product: one sum at a time, element by element, k in order. */
template <typename TA, typename TB> void PlainContraction(const ProductArgs &p) {
    using TR = CommonT<TA, TB>;
    const int na = p.a->nDim;
    const int K = p.a->dims[na - 1];
    const ptrdiff_t sa = p.a->pitches[na - 1] / static_cast<int>(sizeof(TA));
    const ptrdiff_t sb = p.b->pitches[0] / static_cast<int>(sizeof(TB));
    OuterWalks walks(p);
    NumArrayIterator *ia = walks.aWalk.get(), *ib = walks.bWalk.get();
    TR *out = reinterpret_cast<TR *>(p.out);
    for (char *pa = NumArrayIteratorDeRefPtr(ia); pa; pa = NumArrayIteratorAdvance(ia)) {
        NumArrayIteratorReset(ib);
        for (char *pb = NumArrayIteratorDeRefPtr(ib); pb;
             pb = NumArrayIteratorAdvance(ib)) {
            TR sum = Ring<TR>::Zero();
            for (int k = 0; k < K; k++) {
                sum = Ring<TR>::MulAdd(sum, Widen<TR>(ElemPtr<TA>(pa)[k * sa]),
                                       Widen<TR>(ElemPtr<TB>(pb)[k * sb]));
            }
            *out++ = sum;
        }
    }
}
#endif

template <typename TA, typename TB> void Contraction(const ProductArgs &p) {
#ifdef MORLIX_TEST_HOOKS
    if (productKernel == 2) {
        PlainContraction<TA, TB>(p);
        return;
    }
#endif
#if defined(__x86_64__) || defined(__i386__)
    bool wide = HaveAvx2();
#ifdef MORLIX_TEST_HOOKS
    if (productKernel == 1) wide = false;
#endif
    if (wide) {
        ContractionAvx2<TA, TB>(p);
        return;
    }
#endif
    ContractionBase<TA, TB>(p);
}

template <typename TA, typename TB> void ProductKernel(const ProductArgs &p, bool outer) {
    if (outer) {
        OuterProduct<TA, TB>(p);
    } else {
        Contraction<TA, TB>(p);
    }
}

/* Indexed by left type * 3 + right type. */
void (*const kProductTable[9])(const ProductArgs &, bool) = {
    ProductKernel<NaWideInt, NaWideInt>, ProductKernel<NaWideInt, double>,
    ProductKernel<NaWideInt, NumArray_Complex>, ProductKernel<double, NaWideInt>,
    ProductKernel<double, double>, ProductKernel<double, NumArray_Complex>,
    ProductKernel<NumArray_Complex, NaWideInt>, ProductKernel<NumArray_Complex, double>,
    ProductKernel<NumArray_Complex, NumArray_Complex>,
};

inline bool KnownType(NumArrayType t) { return t >= NumArray_TypeInt && t <= NumArray_TypeComplex; }

int Product(Tcl_Interp *interp, Tcl_Obj *aObj, Tcl_Obj *bObj) {
    NumArrayInfo *a = InfoOf(aObj), *b = InfoOf(bObj);
    if (!KnownType(a->type) || !KnownType(b->type)) {
        SetStatic(interp, "Unknown datatypes");
        return TCL_ERROR;
    }
    const bool outer = a->nDim == 1;
    // The empty vector would need a 0 x m result, which no layout admits.
    const bool meet = outer ? b->nDim == 2 && b->dims[0] == 1 && a->dims[0] != 0
                            : a->dims[a->nDim - 1] == b->dims[0];
    if (!meet) {
        SetStatic(interp, "incompatible operands");
        return TCL_ERROR;
    }
    // Result lengths: A's without the last, then B's without the first (the
    // outer product: n, then m).
    WorkArray<int> dims(static_cast<size_t>(a->nDim) + b->nDim);
    int nd = 0;
    for (int i = 0; i < (outer ? 1 : a->nDim - 1); i++) dims[nd++] = a->dims[i];
    for (int i = 1; i < b->nDim; i++) dims[nd++] = b->dims[i];
    const NumArrayType rtype = NumArray_UpcastCommonType(a->type, b->type);
    Tcl_Obj *result = NewArrayObj(interp, nd, dims.get(), rtype);
    if (!result) return TCL_ERROR;
    ProductArgs args{a, BufferOf(aObj), b, BufferOf(bObj), ElementsOf<char>(result)};
    const int index = a->type * 3 + b->type;
    kProductTable[index](args, outer);
    Tcl_SetObjResult(interp, result);
    return TCL_OK;
}

/*
 * The front end of the three matrix commands: a scalar operand goes to the
 * element-wise command with the words unchanged; otherwise `*` multiplies
 * and the others are not implemented (notImplemented is their message).
 */
int MatrixCommand(ClientData cd, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[],
                  const char *usage, Tcl_ObjCmdProc *elementwise, const char *notImplemented) {
    if (objc != 3) {
        Tcl_WrongNumArgs(interp, 1, objv, usage);
        return TCL_ERROR;
    }
    if (ConvertPair(interp, objv[1], objv[2]) != TCL_OK) return TCL_ERROR;
    if (IsScalar(InfoOf(objv[1])) || IsScalar(InfoOf(objv[2]))) {
        return elementwise(cd, interp, 3, objv);
    }
    if (notImplemented) {
        SetStatic(interp, notImplemented);
        return TCL_ERROR;
    }
    return Product(interp, objv[1], objv[2]);
}

} // namespace

extern "C" {

MORLIX_EXPORT int NumArrayDotCmd(ClientData cd, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    return MatrixCommand(cd, interp, objc, objv, "numarray1 numarray2", NumArrayTimesCmd, nullptr);
}

MORLIX_EXPORT int NumArraySlashCmd(ClientData cd, Tcl_Interp *interp, int objc,
                                   Tcl_Obj *const objv[]) {
    return MatrixCommand(cd, interp, objc, objv, "array1 array2", NumArrayRdivideCmd,
                         "Matrix rdivide not implemented");
}

MORLIX_EXPORT int NumArrayMatrixPowCmd(ClientData cd, Tcl_Interp *interp, int objc,
                                       Tcl_Obj *const objv[]) {
    return MatrixCommand(cd, interp, objc, objv, "array1 array2", NumArrayPowCmd,
                         "Matrix power operator not implemented");
}

} // extern "C"
