// The binary operators on strided views built by hand (reversed, transposed,
// dense but not canonical, zero-stride), and results too large for a layout.
#include "fixture.h"

#include <cstring>
#include <string>
#include <vector>

#include "morlixInt.h"

namespace {

using morlix::BufferOf;
using morlix::InfoOf;

struct NamedCmd {
    const char *name;
    Tcl_ObjCmdProc *proc;
};
const NamedCmd kAllOps[] = {
    {"+", NumArrayPlusCmd},        {"-", NumArrayMinusCmd},
    {".*", NumArrayTimesCmd},      {"./", NumArrayRdivideCmd},
    {".\\", NumArrayLdivideCmd},   {".^", NumArrayPowCmd},
    {"%", NumArrayReminderCmd},    {">", NumArrayGreaterCmd},
    {"<", NumArrayLesserCmd},      {">=", NumArrayGreaterEqualCmd},
    {"<=", NumArrayLesserEqualCmd}, {"==", NumArrayEqualCmd},
    {"!=", NumArrayUnequalCmd},    {"&&", NumArrayAndCmd},
    {"||", NumArrayOrCmd},         {"binarymin", NumArrayMinCmd},
    {"binarymax", NumArrayMaxCmd},
};

class BinaryViews : public MorlixTest {
  protected:
    void TearDown() override {
        for (Tcl_Obj *o : held_) Tcl_DecrRefCount(o);
        held_.clear();
    }
    // A value parsed from its string form, kept until the test ends.
    Tcl_Obj *Array(const char *text) {
        Tcl_Obj *o = Hold(Tcl_NewStringObj(text, -1));
        EXPECT_EQ(Tcl_ConvertToType(interp_, o, &NumArrayTclType), TCL_OK) << text;
        return o;
    }
    // A view over base's storage with the given layout.
    Tcl_Obj *View(Tcl_Obj *base, std::vector<int> dims, std::vector<int> pitches, int offset) {
        NumArrayInfo *info = DupNumArrayInfo(InfoOf(base));
        morlix::Free(info->dims);
        morlix::Free(info->pitches);
        info->nDim = static_cast<int>(dims.size());
        info->dims = morlix::AllocArray<int>(dims.size());
        info->pitches = morlix::AllocArray<int>(dims.size());
        std::memcpy(info->dims, dims.data(), sizeof(int) * dims.size());
        std::memcpy(info->pitches, pitches.data(), sizeof(int) * dims.size());
        info->offset = offset;
        info->canonical = 0;
        Tcl_Obj *v = Hold(Tcl_NewObj());
        NumArraySetInternalRep(v, BufferOf(base), info);
        return v;
    }
    // A canonical copy of a view's elements, of the same shape.
    Tcl_Obj *CanonicalCopy(Tcl_Obj *view) {
        NumArrayInfo *info = InfoOf(view);
        Tcl_Obj *copy = Hold(Tcl_NewObj());
        NumArrayInfo *fresh = CreateNumArrayInfo(info->nDim, info->dims, info->type);
        NumArraySharedBuffer *buf = NumArrayNewSharedBuffer(fresh->bufsize);
        NumArraySetInternalRep(copy, buf, fresh);
        NumArrayIterator it;
        NumArrayIteratorInit(info, BufferOf(view), &it);
        const int size = NumArrayType_SizeOf(info->type);
        char *out = buf->data;
        for (char *p = NumArrayIteratorDeRefPtr(&it); p; p = NumArrayIteratorAdvance(&it)) {
            std::memcpy(out, p, size);
            out += size;
        }
        NumArrayIteratorFree(&it);
        return copy;
    }
    // Calls a command procedure; the result's string form, or "ERROR: message".
    std::string Run(Tcl_ObjCmdProc *cmd, Tcl_Obj *left, Tcl_Obj *right) {
        Tcl_Obj *objv[3] = {Hold(Tcl_NewStringObj("op", -1)), left, right};
        Tcl_ResetResult(interp_);
        if (cmd(nullptr, interp_, 3, objv) != TCL_OK) {
            return std::string("ERROR: ") + Tcl_GetStringResult(interp_);
        }
        Tcl_Obj *r = Tcl_GetObjResult(interp_);
        // A fresh canonical result that shares nothing.
        EXPECT_TRUE(Tcl_IsShared(r) == 0);
        EXPECT_EQ(InfoOf(r)->canonical, 1);
        EXPECT_EQ(InfoOf(r)->offset, 0);
        EXPECT_EQ(BufferOf(r)->refcount, 1);
        EXPECT_NE(BufferOf(r), BufferOf(left));
        EXPECT_NE(BufferOf(r), BufferOf(right));
        return Str(r);
    }
    // Every operator, with each operand either the view or its canonical copy,
    // in all three walks, must give the results of the canonical copies.
    void ExpectSameAsCopies(Tcl_Obj *view, Tcl_Obj *other, Tcl_Obj *scalar) {
        Tcl_Obj *copy = CanonicalCopy(view);
        const std::string before = Str(view);
        for (const NamedCmd &op : kAllOps) {
            SCOPED_TRACE(op.name);
            EXPECT_EQ(Run(op.proc, view, other), Run(op.proc, copy, other));
            EXPECT_EQ(Run(op.proc, other, view), Run(op.proc, other, copy));
            EXPECT_EQ(Run(op.proc, view, view), Run(op.proc, copy, copy));
            EXPECT_EQ(Run(op.proc, view, scalar), Run(op.proc, copy, scalar));
            EXPECT_EQ(Run(op.proc, scalar, view), Run(op.proc, scalar, copy));
        }
        EXPECT_EQ(Str(view), before);
    }
    Tcl_Obj *Hold(Tcl_Obj *o) {
        Tcl_IncrRefCount(o);
        held_.push_back(o);
        return o;
    }
    std::vector<Tcl_Obj *> held_;
};

TEST_F(BinaryViews, TransposedMatrix) {
    // 3 x 4 storage seen as its 4 x 3 transpose.
    Tcl_Obj *base = Array("{1 -2 3 4} {5 6 -7 8} {9 10 11 -12}");
    Tcl_Obj *t = View(base, {4, 3}, {8, 32}, 0);
    EXPECT_EQ(Str(t), "{1 5 9} {-2 6 10} {3 -7 11} {4 8 -12}");
    ExpectSameAsCopies(t, Array("{3 1 2} {4 5 6} {7 -8 9} {1 2 3}"), Array("3"));
    ExpectSameAsCopies(t, Array("{3.5 1 2} {4 5 6} {7 -8 9} {1 2 3}"), Array("-2.5"));

    Tcl_Obj *dbase = Array("{1.5 -2 3 4} {5 6 -7 8} {9 10 11 -12}");
    Tcl_Obj *dt = View(dbase, {4, 3}, {8, 32}, 0);
    ExpectSameAsCopies(dt, Array("{1 2 3} {4 5 6} {7 8 9} {10 11 12}"), Array("0.5"));
    ExpectSameAsCopies(dt, Array("{1+1i 2 3} {4 5 6} {7 8 9} {10 11 12}"), Array("1-2i"));
}

TEST_F(BinaryViews, ReversedAndSteppedVectors) {
    Tcl_Obj *base = Array("10 -11 12 13 -14 15");
    Tcl_Obj *rev = View(base, {6}, {-8}, 40);
    EXPECT_EQ(Str(rev), "15 -14 13 12 -11 10");
    ExpectSameAsCopies(rev, Array("1 2 3 -4 5 6"), Array("4"));
    Tcl_Obj *odd = View(base, {3}, {-16}, 40);	// every second element, backwards
    EXPECT_EQ(Str(odd), "15 13 -11");
    ExpectSameAsCopies(odd, Array("1.5 2 3"), Array("7"));
    Tcl_Obj *cbase = Array("1+2i 3-4i -5+6i");
    Tcl_Obj *crev = View(cbase, {3}, {-16}, 32);
    ExpectSameAsCopies(crev, Array("2 3 4"), Array("0.5+1i"));
}

TEST_F(BinaryViews, DenseViewsThatAreNotCanonical) {
    Tcl_Obj *base = Array("1 2 3 4 5");
    // Three elements starting at the second one.
    ExpectSameAsCopies(View(base, {3}, {8}, 8), Array("7 -8 9"), Array("2"));
    // A 3 x 1 view whose length-1 axis carries an arbitrary stride.
    ExpectSameAsCopies(View(base, {3, 1}, {8, 1000}, 16), Array("{{7}} {{-8}} {{9}}"), Array("2"));
    // A 1 x 3 x 1 view paired with a plain vector.
    ExpectSameAsCopies(View(base, {1, 3, 1}, {-24, 8, 8}, 0), Array("5 6 7"), Array("3"));
}

TEST_F(BinaryViews, ZeroStrideView) {
    Tcl_Obj *base = Array("6 7");
    Tcl_Obj *rep = View(base, {2, 3}, {0, 0}, 8);	// one element repeated
    EXPECT_EQ(Str(rep), "{7 7 7} {7 7 7}");
    ExpectSameAsCopies(rep, Array("{1 2 3} {4 5 6}"), Array("2"));
}

TEST_F(BinaryViews, ZeroDivisorAtTheLastElementOfAView) {
    Tcl_Obj *base = Array("0 1 2 3");
    Tcl_Obj *rev = View(base, {4}, {-8}, 24);	// 3 2 1 0: the zero is visited last
    Tcl_Obj *ones = Array("1 1 1 1");
    EXPECT_EQ(Run(NumArrayRdivideCmd, ones, rev), "ERROR: Integer division by zero");
    EXPECT_EQ(Run(NumArrayReminderCmd, ones, rev), "ERROR: Integer division by zero");
    EXPECT_EQ(Run(NumArrayLdivideCmd, rev, ones), "ERROR: Integer division by zero");
    EXPECT_EQ(Run(NumArrayRdivideCmd, Array("6"), rev), "ERROR: Integer division by zero");
    EXPECT_EQ(Run(NumArrayRdivideCmd, Array("6"), View(base, {3}, {-8}, 24)), "2 3 6");
    EXPECT_EQ(Str(rev), "3 2 1 0");
}

TEST_F(BinaryViews, ResultTooLargeForALayoutIsRefusedBeforeAllocation) {
    // 2^27 ints (2^30 bytes) of one repeated element: with a complex operand
    // the result would need 2^31 bytes.
    Tcl_Obj *base = Array("1");
    const int n = 1 << 27;
    Tcl_Obj *big = View(base, {n}, {0}, 0);
    Tcl_Obj *bigc = View(Array("1+1i"), {n}, {0}, 0);
    EXPECT_EQ(Run(NumArrayPlusCmd, big, Array("1+1i")), "ERROR: array too large");
    EXPECT_EQ(Run(NumArrayTimesCmd, Array("2.0+0i"), big), "ERROR: array too large");
    EXPECT_EQ(Run(NumArrayMinusCmd, big, bigc), "ERROR: array too large");
    Tcl_Obj *wide = View(base, {1 << 14, 1 << 13}, {0, 0}, 0);
    EXPECT_EQ(Run(NumArrayPowCmd, bigc, wide), "ERROR: incompatible operands");
    Tcl_Obj *wide2 = View(Array("1+0i"), {1 << 14, 1 << 13}, {0, 0}, 0);
    EXPECT_EQ(Run(NumArrayRdivideCmd, wide, wide2), "ERROR: array too large");
}

} // namespace
