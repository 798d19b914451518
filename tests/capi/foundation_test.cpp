// Start-up, layouts and storage, the complex functions and the string forms.
#include "fixture.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace {

// The tests share the fixture's one interpreter, so a result left by one test is still there in
// the next.
class Foundation : public MorlixTest {};

TEST_F(Foundation, InitStubsBindsTheRegisteredType) {
    // Asks for version 0.1 and expects the version found back. The type pointers checked below
    // must already be bound at this point.
    EXPECT_STREQ(Morlix_InitStubs(interp_, "0.1", 0), "0.1");
    EXPECT_EQ(MorlixNumArrayObjType, &NumArrayTclType);
    EXPECT_EQ(Tcl_GetObjType("complex"), &ComplexTclType);
    EXPECT_NE(tclListType, nullptr);
    EXPECT_NE(tclDoubleType, nullptr);
    EXPECT_NE(tclIntType, nullptr);
    EXPECT_EQ(listSetFromAny, nullptr);
}

TEST_F(Foundation, NullInterpreterIsRefused) { EXPECT_EQ(Morlix_Init(nullptr), TCL_ERROR); }

TEST_F(Foundation, TypeCodes) {
    // Each code moves to the next wider type, and complex, having none, gives -1. The common type
    // is the wider of the two, and a code outside 0..2 on either side also gives -1.
    EXPECT_EQ(NumArray_UpcastType(0), 1);
    EXPECT_EQ(NumArray_UpcastType(1), 2);
    EXPECT_EQ(NumArray_UpcastType(2), -1);
    EXPECT_EQ(NumArray_UpcastCommonType(0, 2), 2);
    EXPECT_EQ(NumArray_UpcastCommonType(1, -1), -1);
    EXPECT_EQ(NumArray_UpcastCommonType(3, 0), -1);
    EXPECT_EQ(NumArrayType_SizeOf(NumArray_TypeInt), 8);
    EXPECT_EQ(NumArrayType_SizeOf(NumArray_TypeDouble), 8);
    EXPECT_EQ(NumArrayType_SizeOf(NumArray_TypeComplex), 16);
    EXPECT_STREQ(NumArray_typename[0], "int");
    EXPECT_STREQ(NumArray_typename[2], "complex");
    // The name table ends with a null entry, so it can be walked without a count.
    EXPECT_EQ(NumArray_typename[3], nullptr);
}

TEST_F(Foundation, Layouts) {
    // Missing lengths mean an empty vector. It keeps the pitch of one element, and its buffer size
    // is 1 rather than 0.
    NumArrayInfo *empty = CreateNumArrayInfo(1, nullptr, NumArray_TypeDouble);
    EXPECT_EQ(empty->dims[0], 0);
    EXPECT_EQ(empty->pitches[0], 8);
    EXPECT_EQ(empty->bufsize, 1);
    EXPECT_EQ(empty->offset, 0);
    EXPECT_EQ(empty->canonical, 1);
    DeleteNumArrayInfo(empty);

    int d34[2] = {3, 4};
    NumArrayInfo *rm = CreateNumArrayInfo(2, d34, NumArray_TypeDouble);
    // Row-major pitches build up from the last dimension: 8, then 4 * 8 = 32, and 3 * 32 = 96
    // bytes in total.
    EXPECT_EQ(rm->pitches[0], 32);
    EXPECT_EQ(rm->pitches[1], 8);
    EXPECT_EQ(rm->bufsize, 96);
    NumArrayInfo *dup = DupNumArrayInfo(rm);
    // The copy owns its own dims array, so both layouts are deleted separately.
    EXPECT_NE(dup->dims, rm->dims);
    EXPECT_EQ(dup->pitches[0], 32);
    DeleteNumArrayInfo(dup);
    DeleteNumArrayInfo(rm);

    NumArrayInfo *cm = CreateNumArrayInfoColMaj(2, d34, NumArray_TypeComplex);
    // Column-major pitches build up from the first dimension: 16, then 3 * 16 = 48, and 4 * 48 =
    // 192 bytes. The layout no longer counts as canonical.
    EXPECT_EQ(cm->pitches[0], 16);
    EXPECT_EQ(cm->pitches[1], 48);
    EXPECT_EQ(cm->bufsize, 192);
    EXPECT_EQ(cm->canonical, 0);
    DeleteNumArrayInfo(cm);

    // A 0 among several lengths (refused by every command) keeps the written
    // strides; one whose strides would not fit 32 bits is refused.
    int zeroLast[2] = {3, 0};
    NumArrayInfo *z = CreateNumArrayInfo(2, zeroLast, NumArray_TypeDouble);
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->pitches[0], 0);
    EXPECT_EQ(z->pitches[1], 8);
    EXPECT_EQ(z->bufsize, 1);
    DeleteNumArrayInfo(z);
    int zeroFirst[2] = {0, 1 << 30};
    // The first pitch would be 2^30 * 16 = 2^34. The leading 0 does not excuse it, although the
    // array would hold no elements.
    EXPECT_EQ(CreateNumArrayInfo(2, zeroFirst, NumArray_TypeComplex), nullptr);

    // A negative length is taken as 0, not refused.
    int neg[1] = {-5};
    NumArrayInfo *n = CreateNumArrayInfo(1, neg, NumArray_TypeInt);
    EXPECT_EQ(n->dims[0], 0);
    DeleteNumArrayInfo(n);
}

TEST_F(Foundation, OversizedShapesAreRefused) {
    // The product is 2^32 elements, which wraps to 0 in 32 bits, so the limit has to be checked
    // before or without wrapping.
    int big[2] = {65536, 65536};
    EXPECT_EQ(CreateNumArrayInfo(2, big, NumArray_TypeInt), nullptr);
    EXPECT_EQ(CreateNumArrayInfoColMaj(2, big, NumArray_TypeInt), nullptr);
    // 2^27 complex elements are exactly 2^31 bytes: one too many.
    EXPECT_EQ(NumArrayNewVector(NumArray_TypeComplex, 1 << 27), nullptr);
    int fits[1] = {(INT_MAX / 16)};
    NumArrayInfo *info = CreateNumArrayInfo(1, fits, NumArray_TypeComplex);
    ASSERT_NE(info, nullptr);
    // The largest complex vector takes 2147483632 bytes, just under the int limit.
    EXPECT_EQ(info->bufsize, (INT_MAX / 16) * 16);
    DeleteNumArrayInfo(info);
}

TEST_F(Foundation, StorageCounts) {
    NumArraySharedBuffer *b = NumArrayNewSharedBuffer(16);
    ASSERT_NE(b, nullptr);
    // A new buffer belongs to nobody yet. It counts as shared only from the second reference on.
    EXPECT_EQ(b->refcount, 0);
    NumArraySharedBufferIncrRefcount(b);
    NumArraySharedBufferIncrRefcount(b);
    EXPECT_EQ(NumArrayIsShared(b), 1);
    NumArraySharedBufferDecrRefcount(b);
    EXPECT_EQ(NumArrayIsShared(b), 0);
    NumArraySharedBufferDecrRefcount(b);  // freed at 0
    // Released at once: freed with the count falling below 0.
    NumArraySharedBufferDecrRefcount(NumArrayNewSharedBuffer(8));
}

TEST_F(Foundation, ValuesShareStorageOnDuplication) {
    Tcl_Obj *v = NumArrayNewVector(NumArray_TypeInt, 3);
    ASSERT_NE(v, nullptr);
    Tcl_IncrRefCount(v);
    NaWideInt *p = reinterpret_cast<NaWideInt *>(NumArrayGetPtrFromObj(nullptr, v));
    p[0] = 1; p[1] = 2; p[2] = 3;
    // This counts the values using the storage, not the Tcl references to v.
    EXPECT_EQ(NumArrayGetSharedBufferFromObj(nullptr, v)->refcount, 1);
    Tcl_Obj *d = Tcl_DuplicateObj(v);
    Tcl_IncrRefCount(d);
    EXPECT_EQ(NumArrayGetSharedBufferFromObj(nullptr, d), NumArrayGetSharedBufferFromObj(nullptr, v));
    // A duplicate shares the elements but gets its own layout.
    EXPECT_NE(NumArrayGetInfoFromObj(nullptr, d), NumArrayGetInfoFromObj(nullptr, v));
    EXPECT_EQ(NumArrayGetSharedBufferFromObj(nullptr, v)->refcount, 2);
    // Takes an extra hold on the storage, independent of the Tcl reference count, and has to be
    // paired with the decrement below.
    NumArrayIncrRefcount(v);
    EXPECT_EQ(NumArrayGetSharedBufferFromObj(nullptr, v)->refcount, 3);
    NumArrayDecrRefcount(v);
    // Frees v and with it one storage reference. The elements must survive because d still uses
    // them.
    Tcl_DecrRefCount(v);
    EXPECT_EQ(Str(d), "1 2 3");
    EXPECT_EQ(NumArrayGetSharedBufferFromObj(nullptr, d)->refcount, 1);
    Tcl_DecrRefCount(d);
}

TEST_F(Foundation, ScalarValues) {
    Tcl_Obj *c = Tcl_NewStringObj("1.5-2i", -1);
    Tcl_IncrRefCount(c);
    NumArrayValue v;
    ASSERT_EQ(NumArrayGetScalarValueFromObj(interp_, c, &v), TCL_OK);
    EXPECT_EQ(v.type, NumArray_TypeComplex);
    EXPECT_EQ(v.complexValue.re, 1.5);
    EXPECT_EQ(v.complexValue.im, -2.0);
    Tcl_DecrRefCount(c);
    // Extra nesting, an empty value and two elements all fail with the same message.
    for (const char *text : {"{{5}}", "", "1 2"}) {
        Tcl_Obj *o = Tcl_NewStringObj(text, -1);
        Tcl_IncrRefCount(o);
        EXPECT_EQ(NumArrayGetScalarValueFromObj(interp_, o, &v), TCL_ERROR) << text;
        EXPECT_STREQ(Tcl_GetStringResult(interp_), "Expected scalar value") << text;
        Tcl_DecrRefCount(o);
    }
    Tcl_Obj *big = Tcl_NewStringObj("1099511627781", -1);
    Tcl_IncrRefCount(big);
    ASSERT_EQ(NumArrayGetScalarValueFromObj(nullptr, big, &v), TCL_OK);
    // The value is 2^40 + 5, which would come out as 5 if the upper 32 bits were lost. A null
    // interpreter is accepted on success.
    EXPECT_EQ(v.intValue, (NaWideInt(1) << 40) + 5);
    Tcl_DecrRefCount(big);
}

TEST_F(Foundation, StringFormsOfFreshArrays) {
    Tcl_Obj *m = NumArrayNewMatrix(NumArray_TypeDouble, 2, 3);
    Tcl_IncrRefCount(m);
    double *p = reinterpret_cast<double *>(NumArrayGetPtrFromObj(nullptr, m));
    const double vals[6] = {0.1, 1e20, -0.0, INFINITY, -INFINITY, NAN};
    // Elements are laid out row by row, so the first three values form the first printed row.
    memcpy(p, vals, sizeof vals);
    EXPECT_EQ(Str(m), "{0.1 1e+20 -0.0} {Inf -Inf NaN}");
    Tcl_DecrRefCount(m);

    Tcl_Obj *e = NumArrayNewVector(NumArray_TypeInt, 0);
    Tcl_IncrRefCount(e);
    // An empty vector prints as the empty string.
    EXPECT_EQ(Str(e), "");
    Tcl_DecrRefCount(e);

    Tcl_Obj *c = NumArrayNewMatrixColMaj(NumArray_TypeComplex, 2, 1);
    Tcl_IncrRefCount(c);
    NumArray_Complex *q = reinterpret_cast<NumArray_Complex *>(NumArrayGetPtrFromObj(nullptr, c));
    // Consecutive elements run down the single column, so each one prints as a row of its own.
    q[0] = {1, 2};
    q[1] = {1, -2.5};
    EXPECT_EQ(Str(c), "{1.0+2.0i} {1.0-2.5i}");
    Tcl_DecrRefCount(c);
}

TEST_F(Foundation, ParseComplexWithoutInterpreter) {
    NumArray_Complex c{7, 7};
    EXPECT_EQ(NumArray_ParseComplex(nullptr, "1+2i", &c), 0);
    EXPECT_EQ(c.re, 1.0);
    EXPECT_EQ(c.im, 2.0);
    // The imaginary part needs digits: a bare i is refused. Failure returns 1 and leaves the
    // target as it was.
    EXPECT_EQ(NumArray_ParseComplex(nullptr, "1+i", &c), 1);
    EXPECT_EQ(c.re, 1.0);  // untouched on failure
    // Clears what earlier tests left, so the message checked below must come from this call.
    Tcl_ResetResult(interp_);
    EXPECT_EQ(NumArray_ParseComplex(interp_, "2 3", &c), 1);
    EXPECT_STREQ(Tcl_GetStringResult(interp_), "expected complex number but got \"2 3\"");
}

TEST_F(Foundation, PrintComplex) {
    // The last case produces 49 characters plus the terminator, so the buffer constant must allow
    // at least 50 bytes.
    char buf[NUMARRAY_COMPLEX_SPACE];
    struct { NumArray_Complex c; const char *text; } cases[] = {
        {{1, 2}, "1.0+2.0i"}, {{1, -2.5}, "1.0-2.5i"}, {{0, 0}, "0.0+0.0i"},
        {{1, INFINITY}, "1.0+Infi"}, {{1, NAN}, "1.0+NaNi"}, {{-0.0, -0.0}, "-0.0-0.0i"},
        {{-1.7976931348623157e308, -2.2250738585072014e-308},
         "-1.7976931348623157e+308-2.2250738585072014e-308i"},
    };
    for (auto &tc : cases) {
        NumArray_PrintComplex(buf, tc.c);
        EXPECT_STREQ(buf, tc.text);
    }
}

// The complex functions at the values where their formulas are easy to check.
TEST_F(Foundation, ComplexScalarFunctions) {
    // An absolute tolerance that suits references given to ten decimals. A NaN fails, since its
    // comparisons are false.
    auto near = [](NumArray_Complex z, double re, double im) {
        return std::fabs(z.re - re) < 1e-9 && std::fabs(z.im - im) < 1e-9;
    };
    const double pi = 3.141592653589793;
    EXPECT_TRUE(near(NumArray_ComplexExp({0, 0}), 1, 0));
    NumArray_Complex l = NumArray_ComplexLog({-1, 0});
    EXPECT_EQ(l.re, 0.0);
    EXPECT_EQ(l.im, pi);
    NumArray_Complex p = NumArray_ComplexPow({0, 1}, {2, 0});
    EXPECT_EQ(p.re, -1.0);
    // The square of i keeps the tiny sine of the rounded pi instead of an exact 0, as expected
    // when the power goes through logarithm and exponential.
    EXPECT_NEAR(p.im, 1.2246467991473532e-16, 1e-30);
    // The argument 2 lies on the branch cut, so the sign of the imaginary part is a choice this
    // test pins down. Together with the next line, asin and acos add up to pi/2.
    EXPECT_TRUE(near(NumArray_ComplexAsin({2, 0}), 1.5707963268, -1.3169578969));
    EXPECT_TRUE(near(NumArray_ComplexAcos({2, 0}), 0, 1.3169578969));
    EXPECT_TRUE(near(NumArray_ComplexAcosh({2, 0}), 1.3169578969, 0));
    EXPECT_TRUE(near(NumArray_ComplexAcosh({2, -1}), 1.4693517444, -0.5073563032));
    EXPECT_TRUE(near(NumArray_ComplexAcosh({0.5, 0}), 0, 1.0471975512));
    EXPECT_TRUE(near(NumArray_ComplexTan({1, 1}), 0.2717525853, 1.0839233273));
    EXPECT_TRUE(near(NumArray_ComplexSin({1, 1}), 1.2984575814, 0.6349639148));
    EXPECT_TRUE(near(NumArray_ComplexCos({1, 1}), 0.8337300251, -0.9888977058));
    // For 1 + i, sinh is sin with its parts swapped and cosh is the conjugate of cos, so these
    // rows cross-check those above.
    EXPECT_TRUE(near(NumArray_ComplexSinh({1, 1}), 0.6349639148, 1.2984575814));
    EXPECT_TRUE(near(NumArray_ComplexCosh({1, 1}), 0.8337300251, 0.9888977058));
    EXPECT_TRUE(near(NumArray_ComplexTanh({1, 1}), 1.0839233273, 0.2717525853));
    EXPECT_TRUE(near(NumArray_ComplexAtan({1, 1}), 1.0172219679, 0.4023594781));
    EXPECT_TRUE(near(NumArray_ComplexAsinh({1, 1}), 1.0612750619, 0.6662394325));
    EXPECT_TRUE(near(NumArray_ComplexAtanh({0.5, 0}), 0.5493061443, 0));
    // A negative zero in the asin intermediate is not below 0: no sign flip.
    NumArray_Complex s = NumArray_ComplexAsin({0.5, 0.0});
    EXPECT_TRUE(near(s, 0.5235987756, 0));
}

TEST_F(Foundation, SecondLoadIntoTheSameInterpreter) {
    // Loading again must succeed and leave the commands usable. The two integers then report 2 * 8
    // = 16 bytes with one storage reference.
    EXPECT_EQ(Morlix_Init(interp_), TCL_OK);
    EXPECT_EQ(Eval("numarray info {1 2}"),
              "dimensions 2 offset 0 pitches 8 canonical 1 bufsize 16 refcount 1 type 0");
}

TEST_F(Foundation, ExistingNamespaceGetsTheEnsemble) {
    // A separate interpreter is needed because the namespace has to exist before the package is
    // loaded.
    Tcl_Interp *ip = Tcl_CreateInterp();
    ASSERT_EQ(Tcl_Eval(ip, "namespace eval ::numarray { variable x 1 }"), TCL_OK);
    ASSERT_EQ(Morlix_Init(ip), TCL_OK);
    // Loading must not leave a message behind from its dealings with the existing namespace.
    EXPECT_STREQ(Tcl_GetStringResult(ip), "");
    ASSERT_EQ(Tcl_Eval(ip, "numarray shape {{1 2 3} {4 5 6}}"), TCL_OK);
    EXPECT_STREQ(Tcl_GetStringResult(ip), "2 3");
    Tcl_DeleteInterp(ip);
}

}  // namespace
