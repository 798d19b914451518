/*
 * unary.cpp --
 *
 *	The twenty-five element-wise functions of one array (neg, not, the
 *	conversions, abs, sign, the complex parts, sqrt and the maths-library
 *	family).  Each function is a small operator with one overload per
 *	element type it takes; the overload's return type is the result's
 *	element type.  One skeleton walks the operand row by row and writes a
 *	fresh canonical result.
 */

#include "rowkernel.h"
#include "unary_kernels.h"

#include <cmath>

using namespace morlix;
using namespace morlix::elementwise;

namespace {

/*
 * Operators that lack a branch for some element type declare this catch-all:
 * it is an exact match for every type without an overload of its own, so the
 * missing branch is reported instead of being reached through an implicit
 * conversion (a double silently taken as an integer).
 */
#define MORLIX_NO_OTHER_BRANCH template <typename T> static void f(T) = delete

template <typename Op, typename In, typename = void> struct HasBranch : std::false_type {};
template <typename Op, typename In>
struct HasBranch<Op, In, std::void_t<decltype(Op::f(std::declval<In>()))>> : std::true_type {};

inline double FlipSign(double x) { return -x; }	// IEEE negation: the sign bit alone, NaNs too

struct NegOp {
    static NaWideInt f(NaWideInt x) { return WrapNeg(x); }
    static double f(double x) { return FlipSign(x); }
    static NumArray_Complex f(NumArray_Complex z) { return {FlipSign(z.re), FlipSign(z.im)}; }
};

struct NotOp {
    static NaWideInt f(NaWideInt x) { return x == 0 ? 1 : 0; }
    MORLIX_NO_OTHER_BRANCH;
};

struct ConvDoubleOp {
    static double f(NaWideInt x) { return Widen<double>(x); }
    static double f(double x) { return x; }
    MORLIX_NO_OTHER_BRANCH;
};

struct ConvComplexOp {
    static NumArray_Complex f(NaWideInt x) { return Widen<NumArray_Complex>(x); }
    static NumArray_Complex f(double x) { return Widen<NumArray_Complex>(x); }
    static NumArray_Complex f(NumArray_Complex z) { return z; }
};

struct AbsOp {
    // The most negative value has no positive counterpart and stays itself, as in neg.
    static NaWideInt f(NaWideInt x) { return x < 0 ? WrapNeg(x) : x; }
    static double f(double x) { return std::fabs(x); }
    static double f(NumArray_Complex z) { return std::hypot(z.re, z.im); }
};

struct SignOp {
    static NaWideInt f(NaWideInt x) { return (x > 0) - (x < 0); }
    static double f(double x) {
        if (x < 0) return -1.0;
        if (x > 0) return 1.0;
        return x == 0 ? 0.0 : x;	// both zeros give +0.0; a NaN passes unchanged
    }
    static NumArray_Complex f(NumArray_Complex z) {
        double h = std::hypot(z.re, z.im);
        if (h == 0) return {0.0, 0.0};
        return {z.re / h, z.im / h};
    }
};

struct RealOp {
    static NaWideInt f(NaWideInt x) { return x; }
    static double f(double x) { return x; }
    static double f(NumArray_Complex z) { return z.re; }
};

struct ImagOp {
    static NaWideInt f(NaWideInt) { return 0; }
    static double f(double) { return 0.0; }
    static double f(NumArray_Complex z) { return z.im; }
};

struct ArgOp {
    // A real element has argument 0, negative ones included.
    static NaWideInt f(NaWideInt) { return 0; }
    static double f(double) { return 0.0; }
    static double f(NumArray_Complex z) { return std::atan2(z.im, z.re); }
};

struct ConjOp {
    static NaWideInt f(NaWideInt x) { return x; }
    static double f(double x) { return x; }
    static NumArray_Complex f(NumArray_Complex z) { return {z.re, FlipSign(z.im)}; }
};

struct SqrtOp {
    static double f(NaWideInt x) { return std::sqrt(Widen<double>(x)); }
    static double f(double x) { return std::sqrt(x); }
    // The principal root; only a strictly negative imaginary part (not -0.0) gives the lower half.
    static NumArray_Complex f(NumArray_Complex z) { return ComplexSqrt(z); }
};

/* A function of the maths library on reals, its own complex counterpart on complex elements. */
template <double (*R)(double), NumArray_Complex (*C)(NumArray_Complex)> struct MathOp {
    static double f(NaWideInt x) { return R(Widen<double>(x)); }
    static double f(double x) { return R(x); }
    static NumArray_Complex f(NumArray_Complex z) { return C(z); }
};

/* out[i] = f(p[i * s]) for i < n; out is fresh storage. */
template <typename Op, typename In, typename Out>
MORLIX_ROW_KERNEL void MapRow(const In *p, int n, ptrdiff_t s, Out *__restrict out) {
    if (s == 1) {
        for (int i = 0; i < n; i++) out[i] = Op::f(p[i]);
    } else {
        for (int i = 0; i < n; i++) out[i] = Op::f(p[i * s]);
    }
}

/* Transforms every element of the walk into the sequential result out. */
template <typename Op, typename In, typename Out> void MapRows(NumArrayIterator *it, Out *out) {
    ForEachRow<In>(it, [&out](const In *p, int n, ptrdiff_t s) {
        RunRowKernel([&] { MapRow<Op>(p, n, s, out); });
        out += n;
    });
}

template <typename Op> int UnaryCmd(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
    if (objc != 2) {
        Tcl_WrongNumArgs(interp, 1, objv, "numarray");
        return TCL_ERROR;
    }
    if (ConvertToNumArray(interp, objv[1]) != TCL_OK) return TCL_ERROR;
    NumArrayInfo *info = InfoOf(objv[1]);
    return DispatchType(info->type, [&](auto tag) -> int {
        using In = decltype(tag);
        if constexpr (!HasBranch<Op, In>::value) {
            return UndefinedForType(interp, info->type);
        } else {
            using Out = decltype(Op::f(std::declval<In>()));
            Tcl_Obj *result = NewArrayObj(interp, info->nDim, info->dims, ElemTraits<Out>::code);
            if (result == nullptr) return TCL_ERROR;
            IteratorHolder it(info, BufferOf(objv[1]));
            MapRows<Op, In>(it.get(), reinterpret_cast<Out *>(BufferOf(result)->data));
            Tcl_SetObjResult(interp, result);
            return TCL_OK;
        }
    });
}

// Every (function, element type) pair must resolve to its own branch or to none.
static_assert(!HasBranch<NotOp, double>::value && !HasBranch<NotOp, NumArray_Complex>::value, "");
static_assert(!HasBranch<ConvDoubleOp, NumArray_Complex>::value, "");
static_assert(HasBranch<NegOp, NumArray_Complex>::value, "");

using ExpOp = MathOp<std::exp, NumArray_ComplexExp>;
using LogOp = MathOp<std::log, NumArray_ComplexLog>;
using SinOp = MathOp<std::sin, NumArray_ComplexSin>;
using CosOp = MathOp<std::cos, NumArray_ComplexCos>;
using TanOp = MathOp<std::tan, NumArray_ComplexTan>;
using SinhOp = MathOp<std::sinh, NumArray_ComplexSinh>;
using CoshOp = MathOp<std::cosh, NumArray_ComplexCosh>;
using TanhOp = MathOp<std::tanh, NumArray_ComplexTanh>;
using AsinOp = MathOp<std::asin, NumArray_ComplexAsin>;
using AcosOp = MathOp<std::acos, NumArray_ComplexAcos>;
using AtanOp = MathOp<std::atan, NumArray_ComplexAtan>;
using AsinhOp = MathOp<std::asinh, NumArray_ComplexAsinh>;
using AcoshOp = MathOp<std::acosh, NumArray_ComplexAcosh>;
using AtanhOp = MathOp<std::atanh, NumArray_ComplexAtanh>;

#undef MORLIX_NO_OTHER_BRANCH

} // namespace

#define MORLIX_UNARY_CMD(name, Op) \
    MORLIX_CMD(name) { return UnaryCmd<Op>(interp, objc, objv); }

extern "C" {

MORLIX_UNARY_CMD(NumArrayNegCmd, NegOp)
MORLIX_UNARY_CMD(NumArrayNotCmd, NotOp)
MORLIX_UNARY_CMD(NumArrayConvDoubleCmd, ConvDoubleOp)
MORLIX_UNARY_CMD(NumArrayConvComplexCmd, ConvComplexOp)
MORLIX_UNARY_CMD(NumArrayAbsCmd, AbsOp)
MORLIX_UNARY_CMD(NumArraySignCmd, SignOp)
MORLIX_UNARY_CMD(NumArrayRealCmd, RealOp)
MORLIX_UNARY_CMD(NumArrayImagCmd, ImagOp)
MORLIX_UNARY_CMD(NumArrayArgCmd, ArgOp)
MORLIX_UNARY_CMD(NumArrayConjCmd, ConjOp)
MORLIX_UNARY_CMD(NumArraySqrtCmd, SqrtOp)
MORLIX_UNARY_CMD(NumArrayExpCmd, ExpOp)
MORLIX_UNARY_CMD(NumArrayLogCmd, LogOp)
MORLIX_UNARY_CMD(NumArraySinCmd, SinOp)
MORLIX_UNARY_CMD(NumArrayCosCmd, CosOp)
MORLIX_UNARY_CMD(NumArrayTanCmd, TanOp)
MORLIX_UNARY_CMD(NumArraySinhCmd, SinhOp)
MORLIX_UNARY_CMD(NumArrayCoshCmd, CoshOp)
MORLIX_UNARY_CMD(NumArrayTanhCmd, TanhOp)
MORLIX_UNARY_CMD(NumArrayAsinCmd, AsinOp)
MORLIX_UNARY_CMD(NumArrayAcosCmd, AcosOp)
MORLIX_UNARY_CMD(NumArrayAtanCmd, AtanOp)
MORLIX_UNARY_CMD(NumArrayAsinhCmd, AsinhOp)
MORLIX_UNARY_CMD(NumArrayAcoshCmd, AcoshOp)
MORLIX_UNARY_CMD(NumArrayAtanhCmd, AtanhOp)

} // extern "C"
