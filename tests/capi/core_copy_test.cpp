// Widening copy, fill, conversion, copy-on-write, and the commands that must
// not keep pointers into a value while they read another word.
#include "fixture.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A counted reference to a Tcl value, made from text and read as an array.
class Val {
  public:
    // Takes a count of its own, so a fresh value with count zero is freed by the destructor, while
    // a value that is also held elsewhere, such as a list element, lives on.
    explicit Val(Tcl_Obj *o) : obj_(o) { Tcl_IncrRefCount(obj_); }
    explicit Val(const char *text) : Val(Tcl_NewStringObj(text, -1)) {}
    // The destructor drops one count; a copied Val would drop a second one that it had not taken.
    Val(const Val &) = delete;
    ~Val() { Tcl_DecrRefCount(obj_); }
    Tcl_Obj *get() const { return obj_; }
    // Asking for the layout converts text to an array on first use; text that is no array gives
    // null. The pointer belongs to the value and is good only while the value keeps its array
    // form.
    NumArrayInfo *info() const { return NumArrayGetInfoFromObj(nullptr, obj_); }
    NumArraySharedBuffer *buf() const { return NumArrayGetSharedBufferFromObj(nullptr, obj_); }

  private:
    Tcl_Obj *obj_;
};

// A new value that shows v's storage through a copy of its layout with the
// first two axes exchanged.
Tcl_Obj *Transposed(const Val &v) {
    // Exchanging lengths and strides together turns rows into columns without moving data: {1 2}
    // {3 4} has strides 16 and 8, and with 8 and 16 the walk reads 1 3, then 2 4. The value must
    // have at least two axes, since entries 0 and 1 are used unchecked.
    NumArrayInfo *t = DupNumArrayInfo(v.info());
    std::swap(t->dims[0], t->dims[1]);
    std::swap(t->pitches[0], t->pitches[1]);
    t->canonical = 0;
    Tcl_Obj *obj = Tcl_NewObj();
    NumArraySetInternalRep(obj, v.buf(), t);
    return obj;
}

// The string form of the elements, rebuilt from the layout.
std::string Text(Tcl_Obj *obj) {
    // Must come before the string is dropped: a plain text value has no other form from which Tcl
    // could rebuild it.
    if (!NumArrayGetInfoFromObj(nullptr, obj)) return "(no array)";
    // The tests write to storage directly, so a string cached earlier could hide a change.
    Tcl_InvalidateStringRep(obj);
    return Tcl_GetString(obj);
}

class Copy : public MorlixTest {};

// Every (target, source) pair: copies and widenings, or 1 with nothing written.
TEST_F(Copy, WideningTable) {
    // The position in the list is also the type code: 0 int, 1 double, 2 complex. The long number
    // is -(2^40 + 5), which a copy through 32 bits would cut.
    const char *sources[3] = {"1 -1099511627781", "0.5 -2.0", "1+2i -0.5i"};
    // Rows are target types and columns are source types. Null marks a narrowing pair, found to
    // the right of the diagonal.
    const char *expected[3][3] = {
        {"1 -1099511627781", nullptr, nullptr},
        {"1.0 -1099511627781.0", "0.5 -2.0", nullptr},
        {"1.0+0.0i -1099511627781.0+0.0i", "0.5+0.0i -2.0+0.0i", "1.0+2.0i 0.0-0.5i"},
    };
    const char *untouched[3] = {"7 7", "7.0 7.0", "7.0+0.0i 7.0+0.0i"};
    for (int t = 0; t < 3; t++) {
        for (int s = 0; s < 3; s++) {
            SCOPED_TRACE(std::to_string(t) + " <- " + std::to_string(s));
            Val src(sources[s]);
            ASSERT_EQ(src.info()->type, s);
            Val dst(NumArrayNewVector(t, 2));
            NumArrayValue seven;
            seven.type = NumArray_TypeInt;
            seven.intValue = 7;
            // A known fill lets a refused copy be told from one that wrote something. The int 7 is
            // itself widened to the target's type, giving 7.0 or 7.0+0.0i.
            ASSERT_EQ(NumArraySetValue(dst.info(), dst.buf(), seven), 0);
            int rc = NumArrayCopy(src.info(), src.buf(), dst.info(), dst.buf());
            EXPECT_EQ(rc, expected[t][s] ? 0 : 1);
            EXPECT_EQ(Text(dst.get()), expected[t][s] ? expected[t][s] : untouched[t]);
        }
    }
}

// Axes of length 1 do not count when shapes are compared, so 3 x 4 data fits a 3 x 1 x 4 target.
// The remaining lengths must agree axis by axis.
TEST_F(Copy, ShapesMustBeCompatible) {
    Val src("{1 2 3 4} {5 6 7 8} {9 10 11 12}");
    Val ok(NumArrayNewVector(NumArray_TypeDouble, 12));
    int d314[3] = {3, 1, 4};
    NumArrayInfo *info = CreateNumArrayInfo(3, d314, NumArray_TypeDouble);
    Tcl_Obj *o = Tcl_NewObj();
    NumArraySetInternalRep(o, NumArrayNewSharedBuffer(info->bufsize), info);
    Val target(o);
    EXPECT_EQ(NumArrayCopy(src.info(), src.buf(), target.info(), target.buf()), 0);
    EXPECT_EQ(Text(target.get()),
              "{{1.0 2.0 3.0 4.0}} {{5.0 6.0 7.0 8.0}} {{9.0 10.0 11.0 12.0}}");
    // A 4 x 3 target, a 12-vector and a longer vector would be overrun or
    // filled in the wrong pattern: refused, nothing written.
    for (const char *text : {"{0 0 0} {0 0 0} {0 0 0} {0 0 0}", "0 0 0 0 0 0 0 0 0 0 0 0",
                             "{0 0 0 0} {0 0 0 0}"}) {
        // The first two targets have 12 elements like the source, so an equal count is not enough;
        // the third has 8.
        Val t(text);
        std::string before = Text(t.get());
        EXPECT_EQ(NumArrayCopy(src.info(), src.buf(), t.info(), t.buf()), 1) << text;
        EXPECT_EQ(Text(t.get()), before) << text;
    }
    Val big("{0 0 0 0} {0 0 0 0} {0 0 0 0} {0 0 0 0}");
    EXPECT_EQ(NumArrayCopy(big.info(), big.buf(), src.info(), src.buf()), 1);
}

// The 2 x 3 array seen transposed is {1 4} {2 5} {3 6}, and the slice {0 2 -1} starts at its last
// row, giving {3 6} {2 5} {1 4}. A copy must follow this logical order, not the storage order 1 2
// 3 4 5 6.
TEST_F(Copy, ViewsLandInTheirOwnOrder) {
    Val m("{1 2 3} {4 5 6}");
    Val t(Transposed(m));
    // A reversed slice of the transposed view: rows 2, 1, 0.
    Tcl_Obj *slice = Tcl_NewStringObj("{0 2 -1} {0 1 1}", -1);
    Tcl_IncrRefCount(slice);
    NumArrayInfo *rev = nullptr;
    ASSERT_EQ(NumArrayInfoSlice(interp_, t.info(), slice, &rev), TCL_OK);
    Tcl_DecrRefCount(slice);
    Tcl_Obj *r = Tcl_NewObj();
    NumArraySetInternalRep(r, m.buf(), rev);
    Val view(r);
    int d32[2] = {3, 2};
    for (int type = 0; type < 3; type++) {
        NumArrayInfo *info = CreateNumArrayInfo(2, d32, type);
        Tcl_Obj *o = Tcl_NewObj();
        NumArraySetInternalRep(o, NumArrayNewSharedBuffer(info->bufsize), info);
        Val dst(o);
        ASSERT_EQ(NumArrayCopy(view.info(), view.buf(), dst.info(), dst.buf()), 0);
        const char *want[3] = {"{3 6} {2 5} {1 4}", "{3.0 6.0} {2.0 5.0} {1.0 4.0}",
                               "{3.0+0.0i 6.0+0.0i} {2.0+0.0i 5.0+0.0i} {1.0+0.0i 4.0+0.0i}"};
        EXPECT_EQ(Text(dst.get()), want[type]);
    }
    // Into a strided target: only the view's elements change.
    Val wide("{0 0 0 0} {0 0 0 0} {0 0 0 0}");
    NumArrayInfo *cols = DupNumArrayInfo(wide.info());
    cols->dims[1] = 2;
    cols->pitches[1] = 16;  // columns 0 and 2
    cols->offset = 8;       // from column 1: columns 1 and 3
    // In the first row the target bytes are 8 and 8 + 16 = 24, columns 1 and 3, which receive 3
    // and 6. The zeros left between them show that the target's strides are followed too.
    ASSERT_EQ(NumArrayCopy(view.info(), view.buf(), cols, wide.buf()), 0);
    // This layout was not handed to a value through NumArraySetInternalRep, so it has to be
    // deleted here.
    DeleteNumArrayInfo(cols);
    EXPECT_EQ(Text(wide.get()), "{0 3 0 6} {0 2 0 5} {0 1 0 4}");
}

TEST_F(Copy, EmptyArrays) {
    Val e1(""), e2(NumArrayNewVector(NumArray_TypeComplex, 0));
    EXPECT_EQ(NumArrayCopy(e1.info(), e1.buf(), e2.info(), e2.buf()), 0);
    EXPECT_EQ(Text(e2.get()), "");
}

TEST_F(Copy, ObjCopyMessages) {
    Val n("0 0 0");
    Val d("1.5 2 3");
    EXPECT_EQ(NumArrayObjCopy(interp_, d.get(), n.get()), TCL_ERROR);
    EXPECT_STREQ(Tcl_GetStringResult(interp_), "Can't copy data");
    Val four("1 2 3 4");
    // Four elements for three places give the same message as the narrowing above; a word that
    // cannot be parsed gives the parser's message instead.
    EXPECT_EQ(NumArrayObjCopy(interp_, four.get(), n.get()), TCL_ERROR);
    EXPECT_STREQ(Tcl_GetStringResult(interp_), "Can't copy data");
    Val bad("{1 2} {3}");
    EXPECT_EQ(NumArrayObjCopy(interp_, bad.get(), n.get()), TCL_ERROR);
    EXPECT_STREQ(Tcl_GetStringResult(interp_), "Non-matching dimensions in nested list");
    EXPECT_EQ(NumArrayObjCopy(interp_, n.get(), bad.get()), TCL_ERROR);
    // A 3 x 1 source fits a vector of 3, and the target keeps its own shape: 4 5 6, not nested.
    Val three("{4} {5} {6}");
    EXPECT_EQ(NumArrayObjCopy(interp_, three.get(), n.get()), TCL_OK);
    EXPECT_EQ(Text(n.get()), "4 5 6");
}

// The target is a list that holds the source: reading the target as an array
// turns the source into an integer, which must not leave a dangling layout.
TEST_F(Copy, ObjCopyWhenTheTargetHoldsTheSource) {
    Val src("5");
    // Gives the source its array form before the call, so that there is a layout to lose.
    ASSERT_NE(src.info(), nullptr);
    Tcl_Obj *elem = src.get();
    Val dst(Tcl_NewListObj(1, &elem));
    EXPECT_EQ(NumArrayObjCopy(interp_, src.get(), dst.get()), TCL_OK);
    // Parsing the list made its element an integer, so an array type here shows that the source
    // was read as an array again afterwards.
    EXPECT_EQ(src.get()->typePtr, &NumArrayTclType);
    EXPECT_EQ(Text(dst.get()), "5");
}

class Fill : public MorlixTest {};

TEST_F(Fill, WidensTheValueAndKeepsOutsideElements) {
    Val d("{1.0 2.0 3.0} {4.0 5.0 6.0}");
    NumArrayInfo *rev = DupNumArrayInfo(d.info());
    // Row 1 backwards: elements 5, 4, 3 of the storage.
    rev->nDim = 1;
    rev->dims[0] = 3;
    rev->pitches[0] = -8;
    // Byte 40 is element 5, and steps of -8 lead to bytes 32 and 24. Row 0 ends before byte 24 and
    // must keep its values.
    rev->offset = 40;
    NumArrayValue v;
    v.type = NumArray_TypeInt;
    v.intValue = (NaWideInt(1) << 40) + 5;
    EXPECT_EQ(NumArraySetValue(rev, d.buf(), v), 0);
    DeleteNumArrayInfo(rev);
    EXPECT_EQ(Text(d.get()), "{1.0 2.0 3.0} {1099511627781.0 1099511627781.0 1099511627781.0}");

    Val c("1+1i 2");
    // The type field decides which member is read, so both are set together when v is reused.
    v.type = NumArray_TypeDouble;
    v.doubleValue = -0.5;
    EXPECT_EQ(NumArraySetValue(c.info(), c.buf(), v), 0);
    EXPECT_EQ(Text(c.get()), "-0.5+0.0i -0.5+0.0i");

    Val i("1 2");
    // A double does not fit an int array: the fill returns 1 and the elements stay 1 2.
    EXPECT_EQ(NumArraySetValue(i.info(), i.buf(), v), 1);
    // Type codes on either side of 0 to 2 are refused as well.
    v.type = -1;
    EXPECT_EQ(NumArraySetValue(d.info(), d.buf(), v), 1);
    v.type = 3;
    EXPECT_EQ(NumArraySetValue(c.info(), c.buf(), v), 1);
    EXPECT_EQ(Text(i.get()), "1 2");

    Val e("");
    v.type = NumArray_TypeInt;
    EXPECT_EQ(NumArraySetValue(e.info(), e.buf(), v), 0);
}

class Convert : public MorlixTest {};

TEST_F(Convert, WidensIntoANewValue) {
    Val a("1 2 3");
    Tcl_Obj *out = nullptr;
    ASSERT_EQ(NumArrayConvertToType(interp_, a.get(), NumArray_TypeDouble, &out), TCL_OK);
    ASSERT_NE(out, nullptr);
    // The new value comes back uncounted, so the caller must take a count; the Val below does. Its
    // string form is not built until someone asks for it.
    EXPECT_EQ(out->refCount, 0);
    EXPECT_EQ(out->bytes, nullptr);
    Val converted(out);
    EXPECT_EQ(Text(out), "1.0 2.0 3.0");
    EXPECT_STREQ(Tcl_GetString(a.get()), "1 2 3");
    EXPECT_NE(converted.buf(), a.buf());
    EXPECT_EQ(converted.info()->canonical, 1);

    // An arbitrary address serves as a marker and is not dereferenced. When the value already has
    // the requested type, the call succeeds without setting the result, so a caller must go on
    // with the source value.
    Tcl_Obj *same = reinterpret_cast<Tcl_Obj *>(&a);
    EXPECT_EQ(NumArrayConvertToType(interp_, a.get(), NumArray_TypeInt, &same), TCL_OK);
    EXPECT_EQ(same, reinterpret_cast<Tcl_Obj *>(&a));

    Val m("{1 2} {3 4}");
    Val t(Transposed(m));
    ASSERT_EQ(NumArrayConvertToType(interp_, t.get(), NumArray_TypeComplex, &out), TCL_OK);
    Val tc(out);
    EXPECT_EQ(Text(out), "{1.0+0.0i 3.0+0.0i} {2.0+0.0i 4.0+0.0i}");
}

TEST_F(Convert, Refusals) {
    Val d("1.5 2");
    Tcl_Obj *out = nullptr;
    EXPECT_EQ(NumArrayConvertToType(interp_, d.get(), NumArray_TypeInt, &out), TCL_ERROR);
    EXPECT_STREQ(Tcl_GetStringResult(interp_), "Cannot downcast numeric array to requested type");
    EXPECT_EQ(NumArrayConvertToType(interp_, d.get(), 3, &out), TCL_ERROR);
    EXPECT_STREQ(Tcl_GetStringResult(interp_), "Unknown data type conversion");
    Val bad("x");
    EXPECT_EQ(NumArrayConvertToType(interp_, bad.get(), NumArray_TypeDouble, &out), TCL_ERROR);
    EXPECT_STREQ(Tcl_GetStringResult(interp_), "expected complex number but got \"x\"");
    // The result pointer is still null after three failures of different kinds: narrowing, unknown
    // type code and unreadable text.
    EXPECT_EQ(out, nullptr);
}

// A view whose stride is 0 repeats one element: 2^27 doubles over 8 bytes.
// As complex numbers they would need 2^31 bytes.
TEST_F(Convert, TooLargeForTheWiderType) {
    Val one("1.5");
    NumArrayInfo *rep = DupNumArrayInfo(one.info());
    rep->dims[0] = 1 << 27;
    rep->pitches[0] = 0;
    Tcl_Obj *o = Tcl_NewObj();
    NumArraySetInternalRep(o, one.buf(), rep);
    Val many(o);
    Tcl_Obj *out = nullptr;
    // 2^27 elements of 16 bytes make 2^31, one more than a signed 32-bit int holds, so the size
    // has to be checked before it wraps.
    EXPECT_EQ(NumArrayConvertToType(interp_, many.get(), NumArray_TypeComplex, &out), TCL_ERROR);
    EXPECT_STREQ(Tcl_GetStringResult(interp_), "array too large");
    EXPECT_EQ(out, nullptr);
}

class CopyOnWrite : public MorlixTest {};

TEST_F(CopyOnWrite, EnsureWriteable) {
    Val a("{1 2} {3 4}");
    NumArraySharedBuffer *own = a.buf();
    // A buffer with a single user is kept, so a value that is not shared costs no copy.
    EXPECT_EQ(NumArrayEnsureWriteable(a.get()), 0);
    EXPECT_EQ(a.buf(), own);

    Val t(Transposed(a));
    ASSERT_EQ(own->refcount, 2);
    // The pointer is kept to show below that the very same string survives, not an equal one built
    // again.
    const char *text = Tcl_GetString(t.get());
    EXPECT_EQ(NumArrayEnsureWriteable(t.get()), 0);
    EXPECT_NE(t.buf(), own);
    EXPECT_EQ(t.buf()->refcount, 1);
    EXPECT_EQ(own->refcount, 1);
    EXPECT_EQ(t.info()->canonical, 1);
    // A fresh 2 x 2 layout has a row stride of 2 * 8 = 16; the transposed view had 8 here.
    EXPECT_EQ(t.info()->pitches[0], 16);
    // The elements are the same, so the string form is kept.
    EXPECT_EQ(t.get()->bytes, text);
    EXPECT_EQ(Text(t.get()), "{1 3} {2 4}");
    EXPECT_EQ(Text(a.get()), "{1 2} {3 4}");

    // A value that is not an array counts as success and is not converted: its type pointer stays
    // null.
    Val s("not an array");
    EXPECT_EQ(NumArrayEnsureWriteable(s.get()), 0);
    EXPECT_EQ(NumArrayEnsureContiguous(s.get()), 0);
    EXPECT_EQ(NumArrayUnshareBuffer(s.get()), 0);
    EXPECT_EQ(s.get()->typePtr, nullptr);
}

TEST_F(CopyOnWrite, EnsureContiguous) {
    Val a(NumArrayNewMatrix(NumArray_TypeDouble, 2, 3));
    double *p = reinterpret_cast<double *>(NumArrayGetPtrFromObj(nullptr, a.get()));
    for (int i = 0; i < 6; i++) p[i] = i;
    NumArraySharedBuffer *own = a.buf();
    EXPECT_EQ(NumArrayEnsureContiguous(a.get()), 0);
    EXPECT_EQ(a.buf(), own);

    Val t(Transposed(a));
    EXPECT_EQ(NumArrayEnsureContiguous(t.get()), 0);
    NumArrayInfo *info = t.info();
    EXPECT_EQ(info->canonical, 1);
    EXPECT_EQ(info->dims[0], 3);
    // The view's strides 8 and 24 become 16 and 8, and the elements are rewritten in view order: 0
    // 3 1 4 2 5.
    EXPECT_EQ(info->pitches[0], 16);
    EXPECT_EQ(info->offset, 0);
    const double *q = reinterpret_cast<const double *>(t.buf()->data);
    EXPECT_EQ(std::vector<double>(q, q + 6), (std::vector<double>{0, 3, 1, 4, 2, 5}));
    // The view gave up its count on the old buffer when it moved to its own copy.
    EXPECT_EQ(own->refcount, 1);
}

// Commands called from C may be handed the variable's own unshared value as
// a word; reading it as an integer frees its array form in the middle of the
// command.
class Aliasing : public MorlixTest {};

TEST_F(Aliasing, SetWhoseIndexWordIsTheVariablesValue) {
    Tcl_Obj *value = Tcl_NewStringObj("0", -1);
    ASSERT_NE(Tcl_SetVar2Ex(interp_, "alias", nullptr, value, TCL_LEAVE_ERR_MSG), nullptr);
    ASSERT_EQ(value->refCount, 1);
    ASSERT_EQ(Tcl_ConvertToType(interp_, value, &NumArrayTclType), TCL_OK);
    Tcl_Obj *objv[4] = {Tcl_NewStringObj("set", -1), Tcl_NewStringObj("alias", -1), value,
                        Tcl_NewStringObj("7", -1)};
    // The variable's value is left out on purpose: counting it would make it shared and hide the
    // case under test. For the same reason it is not released below.
    for (int i : {0, 1, 3}) Tcl_IncrRefCount(objv[i]);
    EXPECT_EQ(NumArraySetCmd(nullptr, interp_, 4, objv), TCL_OK) << Tcl_GetStringResult(interp_);
    EXPECT_EQ(Eval("set alias"), "7");
    for (int i : {0, 1, 3}) Tcl_DecrRefCount(objv[i]);
    Eval("unset alias");
}

TEST_F(Aliasing, FastCopyWhoseSourceHoldsTheTarget) {
    EXPECT_EQ(Eval("set fc 5; numarray fastcopy fc [list $fc]"), "5");
    // The list holds the very value that the variable holds, so reading the list as an array can
    // take the target's array form away. Here 2.5 + 2.5 gives 5.0.
    EXPECT_EQ(Eval("set fd 2.5; numarray fastadd fd [list $fd]"), "5.0");
    EXPECT_EQ(Eval("set fd"), "5.0");
    Eval("unset fc fd");
}

}  // namespace
