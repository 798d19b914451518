/*
 * binary.cpp --
 *
 *	The seventeen element-wise binary operators: their 3 x 3 dispatch
 *	tables, indexed by left type * 3 + right type, and the common front end
 *	of their command procedures.
 */

#include "loops.h"

using namespace morlix;
using namespace morlix::elementwise;

namespace morlix {
namespace elementwise {

// Has the same signature as the working loops, so an undefined pair can fail through the same
// table call. It reads both element types for the message, so both words must already hold arrays,
// and it leaves the result pointer unset: a caller must not read it after TCL_ERROR.
int UndefinedPairLoop(Tcl_Interp *interp, Tcl_Obj *left, Tcl_Obj *right, Tcl_Obj **) {
    Tcl_SetObjResult(interp, Tcl_ObjPrintf("Operator undefined for types %s, %s",
                                           NumArray_typename[InfoOf(left)->type],
                                           NumArray_typename[InfoOf(right)->type]));
    return TCL_ERROR;
}

} // namespace elementwise
} // namespace morlix

namespace {

/*
 * Every operator with its procedure's name.  The table and the per-pair loop
 * names (NumArrayPlusCmd_loop_NaWideInt_double ...) are made from it.
 */
#define MORLIX_BINARY_OPERATORS(X)          \
    X(NumArrayPlusCmd, PlusOp)              \
    X(NumArrayMinusCmd, MinusOp)            \
    X(NumArrayTimesCmd, TimesOp)            \
    X(NumArrayLdivideCmd, LdivideOp)        \
    X(NumArrayRdivideCmd, RdivideOp)        \
    X(NumArrayReminderCmd, ReminderOp)      \
    X(NumArrayGreaterCmd, GreaterOp)        \
    X(NumArrayLesserCmd, LesserOp)          \
    X(NumArrayGreaterEqualCmd, GreaterEqualOp) \
    X(NumArrayLesserEqualCmd, LesserEqualOp) \
    X(NumArrayEqualCmd, EqualOp)            \
    X(NumArrayUnequalCmd, UnequalOp)        \
    X(NumArrayAndCmd, AndOp)                \
    X(NumArrayOrCmd, OrOp)                  \
    X(NumArrayPowCmd, PowOp)                \
    X(NumArrayMinCmd, MinOp)                \
    X(NumArrayMaxCmd, MaxOp)

// The loop is picked at compile time, so each name is a constant pointer and a table lookup is the
// only choice left at run time.
#define MORLIX_LOOP(Cmd, Op, L, R) \
    constexpr NumArrayBinaryLoopProc *Cmd##_loop_##L##_##R = BinaryLoopFor<Op, L, R>();

// The entry order has to match the index left * 3 + right, with int, double, complex as 0, 1, 2. A
// double left and a complex right give 1 * 3 + 2 = 5, the sixth entry. Swapping two entries would
// run a loop on elements of the wrong type.
#define MORLIX_TABLE(Cmd, Op)                                                            \
    MORLIX_LOOP(Cmd, Op, NaWideInt, NaWideInt)                                           \
    MORLIX_LOOP(Cmd, Op, NaWideInt, double)                                              \
    MORLIX_LOOP(Cmd, Op, NaWideInt, NumArray_Complex)                                    \
    MORLIX_LOOP(Cmd, Op, double, NaWideInt)                                              \
    MORLIX_LOOP(Cmd, Op, double, double)                                                 \
    MORLIX_LOOP(Cmd, Op, double, NumArray_Complex)                                       \
    MORLIX_LOOP(Cmd, Op, NumArray_Complex, NaWideInt)                                    \
    MORLIX_LOOP(Cmd, Op, NumArray_Complex, double)                                       \
    MORLIX_LOOP(Cmd, Op, NumArray_Complex, NumArray_Complex)                             \
    NumArrayBinaryLoopProc *const Cmd##_table[9] = {                                     \
        Cmd##_loop_NaWideInt_NaWideInt,        Cmd##_loop_NaWideInt_double,              \
        Cmd##_loop_NaWideInt_NumArray_Complex, Cmd##_loop_double_NaWideInt,              \
        Cmd##_loop_double_double,              Cmd##_loop_double_NumArray_Complex,       \
        Cmd##_loop_NumArray_Complex_NaWideInt, Cmd##_loop_NumArray_Complex_double,       \
        Cmd##_loop_NumArray_Complex_NumArray_Complex};

MORLIX_BINARY_OPERATORS(MORLIX_TABLE)

/* Result element type code of Op's loop for (L, R), or -1 for an undefined pair. */
template <typename Op, typename L, typename R> constexpr int ResultCode() {
    using A = typename Op::template Arg<L, R>;
    // The test is on the widened type, not on L and R: AndOp with an int and a double asks for a
    // double branch, finds the deleted catch-all and yields -1. The constexpr branch keeps the
    // loop's Out type from being formed for such a pair.
    if constexpr (HasPairBranch<Op, A>::value) {
        return ElemTraits<typename BinaryLoop<Op, L, R>::Out>::code;
    } else {
        return -1;
    }
}

// Counts how many of one operator's nine pairs give the code. PlusOp has 1 int, 3 double and 5
// complex results; ReminderOp has 1 int and 8 undefined pairs.
template <typename Op> constexpr int CountResults(int code) {
    const int codes[9] = {
        ResultCode<Op, NaWideInt, NaWideInt>(),        ResultCode<Op, NaWideInt, double>(),
        ResultCode<Op, NaWideInt, NumArray_Complex>(), ResultCode<Op, double, NaWideInt>(),
        ResultCode<Op, double, double>(),              ResultCode<Op, double, NumArray_Complex>(),
        ResultCode<Op, NumArray_Complex, NaWideInt>(), ResultCode<Op, NumArray_Complex, double>(),
        ResultCode<Op, NumArray_Complex, NumArray_Complex>()};
    int n = 0;
    for (int c : codes) n += c == code;
    return n;
}

#define MORLIX_COUNT(Cmd, Op) +CountResults<Op>(kCode)
// Each list entry expands to a term with a leading plus, so the leading 0 starts one sum over all
// operators.
template <int kCode> constexpr int kLoopsWithResult = 0 MORLIX_BINARY_OPERATORS(MORLIX_COUNT);
#undef MORLIX_COUNT

// The tables hold 44 loops with an int result, 25 double, 30 complex, and 54 undefined pairs.
static_assert(kLoopsWithResult<NumArray_TypeInt> == 44, "int results");
// The five arithmetic operators give 3 each, the power 4 because an int pair also computes in
// double, and the minimum and maximum 3 each: 15 + 4 + 6 = 25.
static_assert(kLoopsWithResult<NumArray_TypeDouble> == 25, "double results");
static_assert(kLoopsWithResult<NumArray_TypeComplex> == 30, "complex results");
// The four counts add up to 153, which is 17 operators times 9 pairs, so no pair is left out. A
// new operator or branch must update them.
static_assert(kLoopsWithResult<-1> == 54, "undefined pairs");

int BinaryCmd(NumArrayBinaryLoopProc *const table[9], Tcl_Interp *interp, int objc,
              Tcl_Obj *const objv[]) {
    if (objc != 3) {
        Tcl_WrongNumArgs(interp, 1, objv, "numarray1 numarray2");
        return TCL_ERROR;
    }
    // Must come before the table lookup, which reads the type of both words.
    if (ConvertPair(interp, objv[1], objv[2]) != TCL_OK) return TCL_ERROR;
    Tcl_Obj *result;
    NumArrayBinaryLoopProc *loop = table[InfoOf(objv[1])->type * 3 + InfoOf(objv[2])->type];
    // The result is set only when the loop succeeds; on failure the interpreter keeps the loop's
    // error.
    if (loop(interp, objv[1], objv[2], &result) != TCL_OK) return TCL_ERROR;
    Tcl_SetObjResult(interp, result);
    return TCL_OK;
}

} // namespace

#define MORLIX_BINARY_CMD(Cmd, Op) \
    MORLIX_CMD(Cmd) { return BinaryCmd(Cmd##_table, interp, objc, objv); }

extern "C" {
MORLIX_BINARY_OPERATORS(MORLIX_BINARY_CMD)
} // extern "C"
