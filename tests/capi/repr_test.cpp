// Conversions through the exported readers leave a value's text as it was,
// also for a value that had none yet (made by list or number constructors).
#include "fixture.h"

class Repr : public MorlixTest {};

TEST_F(Repr, ComplexReaderKeepsTheTextOfANumber) {
    struct Case {
        Tcl_Obj *obj;
        const char *text;
        double re;
    } cases[] = {{Tcl_NewLongObj(15), "15", 15.0}, {Tcl_NewDoubleObj(1.5), "1.5", 1.5}};
    for (const Case &c : cases) {
        Tcl_IncrRefCount(c.obj);
        NumArray_Complex z;
        ASSERT_EQ(NumArray_GetComplexFromObj(interp_, c.obj, &z), 0);
        EXPECT_EQ(z.re, c.re);
        EXPECT_EQ(z.im, 0.0);
        EXPECT_STREQ(Tcl_GetString(c.obj), c.text);
        Tcl_DecrRefCount(c.obj);
    }
}

TEST_F(Repr, ArrayConversionKeepsTheTextOfAList) {
    Tcl_Obj *elems[] = {Tcl_NewStringObj("1.50", -1), Tcl_NewStringObj("017", -1)};
    Tcl_Obj *list = Tcl_NewListObj(2, elems);
    Tcl_IncrRefCount(list);
    ASSERT_NE(NumArrayGetInfoFromObj(interp_, list), nullptr);
    EXPECT_STREQ(Tcl_GetString(list), "1.50 017");
    EXPECT_EQ(Str(list), "1.5 15.0");
    Tcl_DecrRefCount(list);
}

// The "complex" reader gives one number for a text, whatever the value held
// before: the same as that text inside a complex array.
TEST_F(Repr, ComplexReaderDependsOnTheTextAlone) {
    struct Case {
        const char *text;
        const char *shimmer;  // a script that gives the value another representation first
        const char *want;     // printed (re, im), or the error
    } cases[] = {
        {"017", "", "15.0+0.0i"},          {"017", "expr {$v + 0}", "15.0+0.0i"},
        {"0b101", "", "5.0+0.0i"},         {"0b101", "expr {$v + 0}", "5.0+0.0i"},
        {"0x10", "llength $v", "16.0+0.0i"}, {" 5 ", "", "5.0+0.0i"},
        {"NaN", "", "NaN+0.0i"},           {"NaN", "binary scan [binary format d $v] d v", "NaN+0.0i"},
        {"2.5", "expr {$v + 0}", "2.5+0.0i"}, {"1+2i", "llength $v", "1.0+2.0i"},
        {"1 2", "llength $v", "ERROR: expected complex number but got \"1 2\""},
    };
    for (const Case &c : cases) {
        Tcl_Obj *v = Tcl_NewStringObj(c.text, -1);
        Tcl_IncrRefCount(v);
        if (*c.shimmer) {
            Tcl_Obj *held = Tcl_ObjSetVar2(interp_, Tcl_NewStringObj("v", -1), nullptr, v, 0);
            ASSERT_EQ(held, v);
            Eval(c.shimmer);
            v = Tcl_ObjGetVar2(interp_, Tcl_NewStringObj("v", -1), nullptr, 0);
            Tcl_IncrRefCount(v);
            Tcl_DecrRefCount(held);
            Eval("unset v");
        }
        ASSERT_STREQ(Tcl_GetString(v), c.text);
        NumArray_Complex z;
        std::string got;
        if (NumArray_GetComplexFromObj(interp_, v, &z) == 0) {
            Tcl_Obj *o = NumArray_NewComplexObj(z);
            Tcl_IncrRefCount(o);
            got = Tcl_GetString(o);
            Tcl_DecrRefCount(o);
        } else {
            got = std::string("ERROR: ") + Tcl_GetStringResult(interp_);
        }
        EXPECT_EQ(got, c.want) << c.text << " after `" << c.shimmer << "`";
        EXPECT_STREQ(Tcl_GetString(v), c.text);
        Tcl_DecrRefCount(v);
    }
}
