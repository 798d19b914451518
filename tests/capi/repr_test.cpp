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
