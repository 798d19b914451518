/*
 * kernels.h --
 *
 *	Element operations of the two-operand element loops (the binary
 *	operators, and the assignment operators that combine a target with a
 *	value).  Each operator is a functor with one overload of f per element
 *	type it computes in; the overload's return type is the result's element
 *	type.  An operator names the type both elements are widened to before f
 *	(Arg), so a mixed pair converts one element at a time inside the walk.
 */

#ifndef MORLIX_ELEMENTWISE_KERNELS_H
#define MORLIX_ELEMENTWISE_KERNELS_H

#include "unary_kernels.h"

#include <cmath>
#include <type_traits>
#include <utility>

namespace morlix {
namespace elementwise {

/* ---- Integer arithmetic: wraps at 64 bits, so it is done on uint64_t ---- */

inline NaWideInt WrapSub(NaWideInt x, NaWideInt y) {
    return static_cast<NaWideInt>(static_cast<uint64_t>(x) - static_cast<uint64_t>(y));
}
inline NaWideInt WrapMul(NaWideInt x, NaWideInt y) {
    return static_cast<NaWideInt>(static_cast<uint64_t>(x) * static_cast<uint64_t>(y));
}

/*
 * Truncating division and its remainder for a divisor that is not 0.  The
 * one quotient that overflows, -2^63 / -1, wraps like the other integer
 * operations (to -2^63, remainder 0) instead of trapping in the hardware.
 */
inline NaWideInt IntQuotient(NaWideInt x, NaWideInt y) {
    return y == -1 ? WrapNeg(x) : x / y;
}
inline NaWideInt IntRemainder(NaWideInt x, NaWideInt y) {
    return y == -1 ? 0 : x % y;
}

inline constexpr char kIntDivByZeroMsg[] = "Integer division by zero";

/* ---- Complex arithmetic: the plain formulas, every product and sum rounded on its own ---- */

inline NumArray_Complex CAdd(NumArray_Complex a, NumArray_Complex b) {
    return NumArray_Complex{a.re + b.re, a.im + b.im};
}
inline NumArray_Complex CSub(NumArray_Complex a, NumArray_Complex b) {
    return NumArray_Complex{a.re - b.re, a.im - b.im};
}
/* No test for a zero divisor: 1/(0,0) is (NaN, NaN). */
inline NumArray_Complex CDiv(NumArray_Complex a, NumArray_Complex b) { return ComplexQuotient(a, b); }

/*
 * Operators with a rare range fallback (the complex quotient) also give
 * plain(x, y, unsound), the element without it, counting in unsound the
 * elements that need it: the loops compute a row plainly, so that it
 * vectorises, and only those elements again through f.
 */
template <typename Op, typename A, typename = void> struct HasPlainForm : std::false_type {};
template <typename Op, typename A>
struct HasPlainForm<Op, A, std::void_t<decltype(Op::plain(std::declval<A>(), std::declval<A>(),
                                                           std::declval<double &>()))>>
    : std::true_type {};

/* ---- Type selection ---- */

/* The wider of two element types (int < double < complex). */
template <typename L, typename R>
using WiderOf = std::conditional_t<(ElemTraits<L>::code >= ElemTraits<R>::code), L, R>;

/* Most operators compute in the wider of the two element types. */
struct InWiderType {
    template <typename L, typename R> using Arg = WiderOf<L, R>;
};
/* The power is never an integer power: int pairs compute in double. */
struct InFloatType {
    template <typename L, typename R> using Arg = WiderOf<WiderOf<L, R>, double>;
};

/*
 * An operator without a branch for some element type declares this
 * catch-all: it is an exact match for every pair without an overload of its
 * own, so the missing branch reads as undefined instead of being reached
 * through an implicit conversion (a double taken as an integer).
 */
#define MORLIX_NO_OTHER_PAIR \
    template <typename X, typename Y> static void f(X, Y) = delete

/* Defined<Op, A>: Op has a branch for two elements of type A. */
template <typename Op, typename A, typename = void> struct HasPairBranch : std::false_type {};
template <typename Op, typename A>
struct HasPairBranch<Op, A, std::void_t<decltype(Op::f(std::declval<A>(), std::declval<A>()))>>
    : std::true_type {};

/*
 * Operators whose element can fail (the integer divisions) declare
 * Checked<A> true and give valid(l, r), tested just before each element.
 */
struct Unchecked {
    template <typename A> static constexpr bool Checked = false;
};

/* ---- The operators ---- */

struct PlusOp : InWiderType, Unchecked {
    static NaWideInt f(NaWideInt l, NaWideInt r) { return WrapAdd(l, r); }
    static double f(double l, double r) { return l + r; }
    static NumArray_Complex f(NumArray_Complex l, NumArray_Complex r) { return CAdd(l, r); }
};

struct MinusOp : InWiderType, Unchecked {
    static NaWideInt f(NaWideInt l, NaWideInt r) { return WrapSub(l, r); }
    static double f(double l, double r) { return l - r; }
    static NumArray_Complex f(NumArray_Complex l, NumArray_Complex r) { return CSub(l, r); }
};

struct TimesOp : InWiderType, Unchecked {
    static NaWideInt f(NaWideInt l, NaWideInt r) { return WrapMul(l, r); }
    static double f(double l, double r) { return l * r; }
    static NumArray_Complex f(NumArray_Complex l, NumArray_Complex r) { return CMul(l, r); }
};

/* Left divided by right. */
struct RdivideOp : InWiderType {
    template <typename A> static constexpr bool Checked = std::is_same<A, NaWideInt>::value;
    static bool valid(NaWideInt, NaWideInt r) { return r != 0; }
    static NaWideInt f(NaWideInt l, NaWideInt r) { return IntQuotient(l, r); }
    static double f(double l, double r) { return l / r; }
    static NumArray_Complex f(NumArray_Complex l, NumArray_Complex r) { return CDiv(l, r); }
    static NumArray_Complex plain(NumArray_Complex l, NumArray_Complex r, double &unsound) {
        return PlainComplexQuotient(l, r, unsound);
    }
};

/* Right divided by left: the left element is the divisor. */
struct LdivideOp : InWiderType {
    template <typename A> static constexpr bool Checked = std::is_same<A, NaWideInt>::value;
    static bool valid(NaWideInt l, NaWideInt) { return l != 0; }
    static NaWideInt f(NaWideInt l, NaWideInt r) { return IntQuotient(r, l); }
    static double f(double l, double r) { return r / l; }
    static NumArray_Complex f(NumArray_Complex l, NumArray_Complex r) { return CDiv(r, l); }
    static NumArray_Complex plain(NumArray_Complex l, NumArray_Complex r, double &unsound) {
        return PlainComplexQuotient(r, l, unsound);
    }
};

struct ReminderOp : InWiderType {
    template <typename A> static constexpr bool Checked = std::is_same<A, NaWideInt>::value;
    static bool valid(NaWideInt, NaWideInt r) { return r != 0; }
    static NaWideInt f(NaWideInt l, NaWideInt r) { return IntRemainder(l, r); }
    MORLIX_NO_OTHER_PAIR;
};

struct PowOp : InFloatType, Unchecked {
    static double f(double l, double r) { return std::pow(l, r); }
    static NumArray_Complex f(NumArray_Complex l, NumArray_Complex r) { return NumArray_ComplexPow(l, r); }
    MORLIX_NO_OTHER_PAIR;
};

/* Comparisons give the int 0 or 1; an int meets a double as the nearest double. */
#define MORLIX_ORDER_OP(Name, rel)                                                  \
    struct Name : InWiderType, Unchecked {                                          \
        static NaWideInt f(NaWideInt l, NaWideInt r) { return (l rel r) ? 1 : 0; }  \
        static NaWideInt f(double l, double r) { return (l rel r) ? 1 : 0; }        \
        MORLIX_NO_OTHER_PAIR;                                                       \
    }
MORLIX_ORDER_OP(GreaterOp, >);
MORLIX_ORDER_OP(LesserOp, <);
MORLIX_ORDER_OP(GreaterEqualOp, >=);
MORLIX_ORDER_OP(LesserEqualOp, <=);
#undef MORLIX_ORDER_OP

/* A real element meets a complex one as (x, +0.0): both parts must agree. */
struct EqualOp : InWiderType, Unchecked {
    static NaWideInt f(NaWideInt l, NaWideInt r) { return l == r ? 1 : 0; }
    static NaWideInt f(double l, double r) { return l == r ? 1 : 0; }
    static NaWideInt f(NumArray_Complex l, NumArray_Complex r) {
        return (l.re == r.re && l.im == r.im) ? 1 : 0;
    }
};

/* Always the opposite of EqualOp: a NaN counts as a difference. */
struct UnequalOp : InWiderType, Unchecked {
    template <typename A> static auto f(A l, A r) -> decltype(EqualOp::f(l, r)) {
        return 1 - EqualOp::f(l, r);
    }
};

struct AndOp : InWiderType, Unchecked {
    static NaWideInt f(NaWideInt l, NaWideInt r) { return (l != 0 && r != 0) ? 1 : 0; }
    MORLIX_NO_OTHER_PAIR;
};

struct OrOp : InWiderType, Unchecked {
    static NaWideInt f(NaWideInt l, NaWideInt r) { return (l != 0 || r != 0) ? 1 : 0; }
    MORLIX_NO_OTHER_PAIR;
};

/*
 * The strict test takes the right element on a tie, for a NaN on either
 * side and for zeros of opposite sign (std::min and fmin decide otherwise).
 */
struct MinOp : InWiderType, Unchecked {
    static NaWideInt f(NaWideInt l, NaWideInt r) { return l < r ? l : r; }
    static double f(double l, double r) { return l < r ? l : r; }
    MORLIX_NO_OTHER_PAIR;
};

struct MaxOp : InWiderType, Unchecked {
    static NaWideInt f(NaWideInt l, NaWideInt r) { return l > r ? l : r; }
    static double f(double l, double r) { return l > r ? l : r; }
    MORLIX_NO_OTHER_PAIR;
};

} // namespace elementwise
} // namespace morlix

#endif /* MORLIX_ELEMENTWISE_KERNELS_H */
