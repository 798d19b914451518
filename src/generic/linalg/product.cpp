/*
 * product.cpp --
 *
 *	The matrix and tensor product `*` (the last axis of the left operand
 *	contracted with the first axis of the right one), and the matrix forms
 *	`/`, `^` and `**`, which hand a scalar operand to the element-wise
 *	operators.
 */

#include "linalg/linalg.h"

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
 * result[i..., j...] = sum over k of A[i..., k] * B[k, j...], each sum from
 * zero in the order k = 0 .. K-1.  Sums are formed a block at a time: up to
 * kRows indices of A's leading axes against a run of one row of B's trailing
 * axes, k outermost, so that B's rows are read contiguously and shared by the
 * rows of A, and independent sums overlap.  Every sum still sees its
 * products in the same order as one sum at a time would.
 */
template <typename TA, typename TB> void Contraction(const ProductArgs &p) {
    using TR = CommonT<TA, TB>;
    enum { kRows = 8, kBlock = 128 };
    const int na = p.a->nDim;
    const int K = p.a->dims[na - 1];
    const ptrdiff_t sa = p.a->pitches[na - 1] / static_cast<int>(sizeof(TA));
    const ptrdiff_t sb = p.b->pitches[0] / static_cast<int>(sizeof(TB));
    ptrdiff_t J = 1;  // results per index of A's leading axes
    for (int i = 1; i < p.b->nDim; i++) J *= p.b->dims[i];

    // A's leading axes at k = 0, and B's trailing axes at k = 0.
    InfoHolder lead(DupNumArrayInfo(p.a));
    NumArrayInfoSlice1Axis(nullptr, lead.get(), na - 1, 0, 0, 1);
    InfoHolder trail(DupNumArrayInfo(p.b));
    NumArrayInfoSlice1Axis(nullptr, trail.get(), 0, 0, 0, 1);
    IteratorHolder ia(lead.get(), p.abuf);
    IteratorHolder ib(trail.get(), p.bbuf);

    TR *out = reinterpret_cast<TR *>(p.out);
    TR acc[kRows][kBlock], bw[kBlock];
    const TA *arows[kRows];
    char *pa = NumArrayIteratorDeRefPtr(ia.get());
    while (pa) {
        int nr = 0;
        for (; nr < kRows && pa; pa = NumArrayIteratorAdvance(ia.get())) {
            arows[nr++] = ElemPtr<TA>(pa);
        }
        NumArrayIteratorReset(ib.get());
        const int len = NumArrayIteratorRowLength(ib.get());
        const ptrdiff_t s = NumArrayIteratorRowPitchTyped(ib.get());
        ptrdiff_t jpos = 0;
        for (char *pb = NumArrayIteratorDeRefPtr(ib.get()); pb;
             pb = NumArrayIteratorAdvanceRow(ib.get())) {
            const TB *brow = ElemPtr<TB>(pb);
            for (int j0 = 0; j0 < len; j0 += kBlock) {
                const int nb = len - j0 < kBlock ? len - j0 : kBlock;
                for (int r = 0; r < nr; r++) {
                    for (int j = 0; j < nb; j++) acc[r][j] = Ring<TR>::Zero();
                }
                for (int k = 0; k < K; k++) {
                    const TB *bk = brow + k * sb + j0 * s;
                    // A strided or narrower run of B is gathered once for all rows of A.
                    const TR *b = bw;
                    if constexpr (std::is_same<TB, TR>::value) {
                        if (s == 1) b = bk;
                    }
                    if (b == bw) {
                        for (int j = 0; j < nb; j++) bw[j] = Widen<TR>(bk[j * s]);
                    }
                    for (int r = 0; r < nr; r++) {
                        const TR x = Widen<TR>(arows[r][k * sa]);
                        TR *ar = acc[r];
                        for (int j = 0; j < nb; j++) ar[j] = Ring<TR>::MulAdd(ar[j], x, b[j]);
                    }
                }
                for (int r = 0; r < nr; r++) memcpy(out + r * J + jpos + j0, acc[r], sizeof(TR) * nb);
            }
            jpos += len;
        }
        out += nr * J;
    }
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
