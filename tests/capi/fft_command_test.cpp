// The fft and ifft commands on values built at the C level: strided and
// reversed views, every element type, and what the command leaves behind.
#include "fixture.h"

#include <cstring>
#include <vector>

#include "fft/fft.h"

namespace {

using Cx = NumArray_Complex;

class FftCommand : public MorlixTest {
  protected:
    // Runs ::numarray::<cmd> on one value; returns the result (held by the
    // caller's reference) or null with the message in error.
    Tcl_Obj *Run(const char *cmd, Tcl_Obj *value, std::string *error = nullptr) {
        Tcl_Obj *words[2] = {Tcl_NewStringObj(cmd, -1), value};
        Tcl_IncrRefCount(words[0]);
        Tcl_IncrRefCount(value);
        int code = Tcl_EvalObjv(interp_, 2, words, 0);
        Tcl_DecrRefCount(words[0]);
        Tcl_DecrRefCount(value);
        if (code != TCL_OK) {
            if (error) *error = Tcl_GetStringResult(interp_);
            return nullptr;
        }
        Tcl_Obj *r = Tcl_GetObjResult(interp_);
        Tcl_IncrRefCount(r);
        Tcl_ResetResult(interp_);
        return r;
    }

    // A value viewing n elements of src's storage from element `first` with
    // a step of `step` elements (negative: backwards).
    static Tcl_Obj *View(Tcl_Obj *src, int first, int n, int step) {
        NumArrayInfo *info = DupNumArrayInfo(NumArrayGetInfoFromObj(nullptr, src));
        const int size = NumArrayType_SizeOf(info->type);
        info->offset = first * size;
        info->dims[0] = n;
        info->pitches[0] = step * size;
        info->canonical = 0;
        Tcl_Obj *view = Tcl_NewObj();
        NumArraySetInternalRep(view, NumArrayGetSharedBufferFromObj(nullptr, src), info);
        return view;
    }

    static std::vector<Cx> Elements(Tcl_Obj *result) {
        NumArrayInfo *info = NumArrayGetInfoFromObj(nullptr, result);
        const Cx *p = reinterpret_cast<const Cx *>(NumArrayGetPtrFromObj(nullptr, result));
        return std::vector<Cx>(p, p + info->dims[0]);
    }

    static bool SameBits(const std::vector<Cx> &a, const std::vector<Cx> &b) {
        return a.size() == b.size()
                && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(Cx)) == 0);
    }

    // The transform of the given elements through the plan interface.
    static std::vector<Cx> Expected(const std::vector<Cx> &x, int sign) {
        std::vector<Cx> y(x.size());
        fft_plan *p = fft_init(static_cast<int>(x.size()), sign);
        fft_exec(p, x.data(), y.data());
        free_fft(p);
        return y;
    }
};

TEST_F(FftCommand, ViewsOfEveryTypeGiveTheTransformOfTheirElements) {
    const int n = 24;
    Tcl_Obj *ints = NumArrayNewVector(NumArray_TypeInt, n);
    Tcl_Obj *doubles = NumArrayNewVector(NumArray_TypeDouble, n);
    Tcl_Obj *complexes = NumArrayNewVector(NumArray_TypeComplex, n);
    for (Tcl_Obj *o : {ints, doubles, complexes}) Tcl_IncrRefCount(o);
    std::vector<Cx> all(n);
    for (int j = 0; j < n; j++) {
        all[j] = {static_cast<double>(3 * j - 17), 0.0};
        reinterpret_cast<NaWideInt *>(NumArrayGetPtrFromObj(nullptr, ints))[j] = 3 * j - 17;
        reinterpret_cast<double *>(NumArrayGetPtrFromObj(nullptr, doubles))[j] = 3 * j - 17;
        reinterpret_cast<Cx *>(NumArrayGetPtrFromObj(nullptr, complexes))[j] = all[j];
    }
    struct Shape {
        int first, count, step;
    };
    // Every second element from 1 (a chirp-z length), every third, reversed.
    const Shape shapes[] = {{1, 11, 2}, {0, 8, 3}, {n - 1, n, -1}, {5, 1, 7}, {0, n, 1}};
    for (Tcl_Obj *src : {ints, doubles, complexes}) {
        for (const Shape &sh : shapes) {
            SCOPED_TRACE(testing::Message() << NumArray_typename[NumArrayGetInfoFromObj(nullptr, src)->type]
                                            << " first=" << sh.first << " step=" << sh.step);
            std::vector<Cx> picked;
            for (int i = 0; i < sh.count; i++) picked.push_back(all[sh.first + i * sh.step]);
            for (int sign : {1, -1}) {
                Tcl_Obj *r = Run(sign > 0 ? "::numarray::fft" : "::numarray::ifft",
                                 View(src, sh.first, sh.count, sh.step));
                ASSERT_NE(r, nullptr);
                EXPECT_TRUE(SameBits(Elements(r), Expected(picked, sign)));
                Tcl_DecrRefCount(r);
            }
        }
        // The views are gone: the source holds its storage alone again.
        EXPECT_EQ(NumArrayGetSharedBufferFromObj(nullptr, src)->refcount, 1);
    }
    for (Tcl_Obj *o : {ints, doubles, complexes}) Tcl_DecrRefCount(o);
}

TEST_F(FftCommand, ResultIsAFreshCanonicalComplexVector) {
    for (int n : {0, 1, 7, 59}) {
        SCOPED_TRACE(n);
        Tcl_Obj *x = NumArrayNewVector(NumArray_TypeComplex, n);
        Tcl_IncrRefCount(x);
        Cx *px = reinterpret_cast<Cx *>(NumArrayGetPtrFromObj(nullptr, x));
        for (int j = 0; j < n; j++) px[j] = {0.5 * j, -1.0 / (j + 1)};
        std::vector<Cx> before(px, px + n);
        Tcl_Obj *r = Run("::numarray::fft", x);
        ASSERT_NE(r, nullptr);
        NumArrayInfo *info = NumArrayGetInfoFromObj(nullptr, r);
        EXPECT_EQ(info->type, NumArray_TypeComplex);
        EXPECT_EQ(info->nDim, 1);
        EXPECT_EQ(info->dims[0], n);
        EXPECT_EQ(info->canonical, 1);
        EXPECT_EQ(info->offset, 0);
        NumArraySharedBuffer *rb = NumArrayGetSharedBufferFromObj(nullptr, r);
        EXPECT_NE(rb, NumArrayGetSharedBufferFromObj(nullptr, x));
        EXPECT_EQ(rb->refcount, 1);
        // The operand is read in place and left untouched.
        EXPECT_EQ(NumArrayGetSharedBufferFromObj(nullptr, x)->refcount, 1);
        EXPECT_TRUE(SameBits(std::vector<Cx>(px, px + n), before));
        if (n > 0) {
            EXPECT_TRUE(SameBits(Elements(r), Expected(before, 1)));
        }
        Tcl_DecrRefCount(r);
        Tcl_DecrRefCount(x);
    }
}

TEST_F(FftCommand, MatricesAreRefusedAndReleaseEverything) {
    const int shapes[][2] = {{1, 4}, {4, 1}, {3, 5}};
    for (const auto &sh : shapes) {
        for (NumArrayType t : {NumArray_TypeInt, NumArray_TypeComplex}) {
            Tcl_Obj *m = NumArrayNewMatrix(t, sh[0], sh[1]);
            Tcl_IncrRefCount(m);
            std::memset(NumArrayGetPtrFromObj(nullptr, m), 0, sh[0] * sh[1] * NumArrayType_SizeOf(t));
            std::string error;
            EXPECT_EQ(Run("::numarray::ifft", m, &error), nullptr);
            EXPECT_EQ(error, "N-D-FFT not implemented");
            EXPECT_EQ(NumArrayGetSharedBufferFromObj(nullptr, m)->refcount, 1);
            Tcl_DecrRefCount(m);
        }
    }
}

TEST_F(FftCommand, ElementsWithoutAComplexWideningAreRefused) {
    // An element type the library does not know (another extension's layout)
    // has no widening to complex; the copy made for it is released.
    Tcl_Obj *src = NumArrayNewVector(NumArray_TypeDouble, 8);
    Tcl_IncrRefCount(src);
    std::memset(NumArrayGetPtrFromObj(nullptr, src), 0, 8 * sizeof(double));
    NumArrayInfo *info = DupNumArrayInfo(NumArrayGetInfoFromObj(nullptr, src));
    info->type = 5;
    Tcl_Obj *odd = Tcl_NewObj();
    NumArraySetInternalRep(odd, NumArrayGetSharedBufferFromObj(nullptr, src), info);
    // Called directly: the script level would print the words into the
    // error trace, and such a value has no string form.
    Tcl_IncrRefCount(odd);
    Tcl_Obj *words[2] = {Tcl_NewStringObj("fft", -1), odd};
    EXPECT_EQ(NumArrayFFTCmd(nullptr, interp_, 2, words), TCL_ERROR);
    EXPECT_STREQ(Tcl_GetStringResult(interp_), "Can't convert input to complex");
    Tcl_DecrRefCount(words[0]);
    Tcl_DecrRefCount(odd);
    EXPECT_EQ(NumArrayGetSharedBufferFromObj(nullptr, src)->refcount, 1);
    Tcl_DecrRefCount(src);
}

TEST_F(FftCommand, UsageAndUnreadableOperands) {
    EXPECT_EQ(Eval("numarray fft"), "ERROR: wrong # args: should be \"numarray fft numarray\"");
    EXPECT_EQ(Eval("::numarray::ifft a b"), "ERROR: wrong # args: should be \"::numarray::ifft numarray\"");
    EXPECT_EQ(Eval("numarray fft {1 x 3}"), "ERROR: expected complex number but got \"x\"");
}

}  // namespace
