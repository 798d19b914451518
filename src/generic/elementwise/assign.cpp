/*
 * assign.cpp --
 *
 *	The assignment operators (=, +=, -=, .*=, ./=, .\=, .^=): they change
 *	the array that a variable holds, or a slice of it, in place.  Each owns
 *	a 3 x 3 table of in-place loops indexed by target type * 3 + value
 *	type; the front end widens the variable when the value is wider, makes
 *	its storage private and stores it back.
 */

#include "loops.h"

using namespace morlix;
using namespace morlix::elementwise;

namespace morlix {
namespace elementwise {

int UndefinedAssignLoop(Tcl_Interp *interp, NumArraySharedBuffer *, NumArrayInfo *target,
                        Tcl_Obj *value) {
    Tcl_SetObjResult(interp, Tcl_ObjPrintf("Assignment operator undefined for types %s, %s",
                                           NumArray_typename[target->type],
                                           NumArray_typename[InfoOf(value)->type]));
    return TCL_ERROR;
}

} // namespace elementwise
} // namespace morlix

namespace {

/* t := s, the value widened to the target's type: (s, +0.0) for a complex target. */
struct SetOp : Unchecked {
    template <typename A> static A f(A, A s) { return s; }
};

/* The power of the binary operator, but only a double target has one. */
struct PowAssignOp : Unchecked {
    static double f(double t, double s) { return PowOp::f(t, s); }
    MORLIX_NO_OTHER_PAIR;
};

/*
 * Every operator with its procedure's name; the other operations are those
 * of the binary operators, the target as the left element.  The tables and
 * the loop names (NumArrayPlusAssignCmd_loop_double_NaWideInt ...) are made
 * from this list.
 */
#define MORLIX_ASSIGN_OPERATORS(X)          \
    X(NumArraySetAssignCmd, SetOp)          \
    X(NumArrayPlusAssignCmd, PlusOp)        \
    X(NumArrayMinusAssignCmd, MinusOp)      \
    X(NumArrayTimesAssignCmd, TimesOp)      \
    X(NumArrayRdivideAssignCmd, RdivideOp)  \
    X(NumArrayLdivideAssignCmd, LdivideOp)  \
    X(NumArrayPowAssignCmd, PowAssignOp)

#define MORLIX_ASSIGN_LOOP(Cmd, Op, T, V) \
    constexpr NumArrayAssignLoopProc *Cmd##_loop_##T##_##V = AssignLoopFor<Op, T, V>();
#define MORLIX_ASSIGN_ENTRY(Cmd, Op, T, V) Cmd##_loop_##T##_##V,
#define MORLIX_ASSIGN_TABLE(Cmd, Op)                               \
    MORLIX_FOR_EACH_TYPE_PAIR(MORLIX_ASSIGN_LOOP, Cmd, Op)         \
    NumArrayAssignLoopProc *const Cmd##_table[9] = {MORLIX_FOR_EACH_TYPE_PAIR(MORLIX_ASSIGN_ENTRY, Cmd, Op)};

MORLIX_ASSIGN_OPERATORS(MORLIX_ASSIGN_TABLE)

#define MORLIX_ENTRY_KIND(Cmd, Op, T, V) AssignEntryOf<Op, T, V>(),
template <typename Op> constexpr int CountEntries(AssignEntry kind) {
    const AssignEntry kinds[9] = {MORLIX_FOR_EACH_TYPE_PAIR(MORLIX_ENTRY_KIND, _, Op)};
    int n = 0;
    for (AssignEntry k : kinds) n += k == kind;
    return n;
}
#undef MORLIX_ENTRY_KIND

#define MORLIX_COUNT(Cmd, Op) +CountEntries<Op>(kKind)
template <AssignEntry kKind> constexpr int kAssignEntries = 0 MORLIX_ASSIGN_OPERATORS(MORLIX_COUNT);
#undef MORLIX_COUNT

// 38 working loops, 4 undefined .^= pairs, and the 3 narrowing entries of each of the 7 tables.
static_assert(kAssignEntries<AssignEntry::Loop> == 38, "working loops");
static_assert(kAssignEntries<AssignEntry::Undefined> == 4, "undefined pairs");
static_assert(kAssignEntries<AssignEntry::Empty> == 21, "empty entries");
static_assert(CountEntries<PowAssignOp>(AssignEntry::Loop) == 2, ".^= works on double targets only");

int AssignCmd(NumArrayAssignLoopProc *const table[9], Tcl_Interp *interp, int objc,
              Tcl_Obj *const objv[]) {
    if (objc != 3 && objc != 4) {
        Tcl_WrongNumArgs(interp, 1, objv, "numarrayvar ?slicelist? numarray");
        return TCL_ERROR;
    }
    Tcl_Obj *const name = objv[1];
    Tcl_Obj *const sliceWord = objc == 4 ? objv[2] : nullptr;
    Tcl_Obj *const valueWord = objv[objc - 1];

    Tcl_Obj *current = Tcl_ObjGetVar2(interp, name, nullptr, TCL_LEAVE_ERR_MSG);
    if (!current) return TCL_ERROR;
    if (ConvertPair(interp, current, valueWord) != TCL_OK) return TCL_ERROR;

    // The work value: a widened copy, a duplicate, or the variable's own
    // value.  What this holds is released on every failure, so the variable
    // keeps its old value.
    ObjRef made;
    Tcl_Obj *work = current;
    const NumArrayType valueType = InfoOf(valueWord)->type;
    if (InfoOf(current)->type < valueType) {
        Tcl_Obj *wide;
        if (NumArrayConvertToType(interp, current, valueType, &wide) != TCL_OK) return TCL_ERROR;
        made.reset(wide);
        work = wide;
    } else {
        // A value that also stands as a word is duplicated even when nothing
        // counts it twice: reading the slice list or the value would
        // otherwise convert the array away under the loop.
        if (Tcl_IsShared(current) || current == valueWord || current == sliceWord ||
            current == name) {
            work = Tcl_DuplicateObj(current);
            made.reset(work);
        }
        if (NumArrayEnsureWriteable(work) != 0) return SetError(interp, kNoMemoryMsg);
    }

    InfoHolder slice;
    NumArrayInfo *target = InfoOf(work);
    if (sliceWord) {
        NumArrayInfo *view;
        if (NumArrayInfoSlice(interp, InfoOf(work), sliceWord, &view) != TCL_OK) return TCL_ERROR;
        slice.reset(view);
        target = view;
        // The slice list, or one of its entries, may be the value word.
        if (ConvertToNumArray(interp, valueWord) != TCL_OK) return TCL_ERROR;
    }

    // Layouts and storage are fetched only now, after the last word was read.
    NumArrayInfo *vinfo = InfoOf(valueWord);
    if (!NumArrayCompatibleDimensions(target, vinfo) && !IsScalar(vinfo)) {
        return SetError(interp, "Dimension mismatch");
    }
    // The target is never narrower than the value; the value word was read
    // a second time, so its type is looked at again before an entry is used.
    NumArrayAssignLoopProc *loop =
        vinfo->type <= target->type ? table[target->type * 3 + vinfo->type] : &UndefinedAssignLoop;
    if (loop(interp, BufferOf(work), target, valueWord) != TCL_OK) {
        // Elements the walk reached are changed in the variable's own value:
        // its string form must follow them.
        if (!made.get() && loop != &UndefinedAssignLoop) Tcl_InvalidateStringRep(work);
        return TCL_ERROR;
    }
    slice.reset();

    Tcl_InvalidateStringRep(work);
    Tcl_Obj *stored = Tcl_ObjSetVar2(interp, name, nullptr, work, TCL_LEAVE_ERR_MSG);
    if (!stored) return TCL_ERROR;
    Tcl_SetObjResult(interp, stored);
    return TCL_OK;
}

} // namespace

#define MORLIX_ASSIGN_CMD(Cmd, Op) \
    MORLIX_CMD(Cmd) { return AssignCmd(Cmd##_table, interp, objc, objv); }

extern "C" {
MORLIX_ASSIGN_OPERATORS(MORLIX_ASSIGN_CMD)
} // extern "C"
