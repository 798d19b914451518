// The blocked matrix product against the plain one (one sum at a time, k in
// order), bit for bit: random shapes of 1..70 in each dimension, dense,
// transposed, strided and reversed views, every pair of element types, with
// signed zeros, infinities, NaN, subnormals and int64 extremes among the
// elements. Both the widest kernel this processor runs and the baseline one
// are compared.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "fixture.h"
#include "morlixInt.h"

namespace morlix {
namespace linalg {
extern int productKernel;
}
}  // namespace morlix

namespace {

using morlix::linalg::productKernel;

class Product : public MorlixTest {
  protected:
    void TearDown() override { productKernel = 0; }
};

struct Operand {
    Tcl_Obj *obj;
    std::string view;
};

// A canonical array of the given shape and type, filled at random; with
// `special`, one element in four is an edge value.
Tcl_Obj *Filled(Tcl_Interp *interp, const std::vector<int> &dims, NumArrayType type,
                std::mt19937_64 &gen, bool special) {
    Tcl_Obj *o = morlix::NewArrayObj(interp, static_cast<int>(dims.size()), dims.data(), type);
    size_t n = 1;
    for (int d : dims) n *= d;
    std::uniform_real_distribution<double> u(-2.0, 2.0);
    std::uniform_int_distribution<int> pick(0, 3), edge(0, 9);
    const double dedges[] = {0.0, -0.0, INFINITY, -INFINITY, NAN, -NAN, 4.9e-324, -2.5e-310,
                             1e300, -1e300};
    const NaWideInt iedges[] = {0, -1, 1, INT64_MAX, INT64_MIN, INT64_MIN + 1, 3037000500,
                                -3037000500, 1ll << 62, 7};
    auto real = [&] { return special && pick(gen) == 0 ? dedges[edge(gen)] : u(gen); };
    char *p = NumArrayGetPtrFromObj(nullptr, o);
    for (size_t i = 0; i < n; i++) {
        switch (type) {
        case NumArray_TypeInt:
            reinterpret_cast<NaWideInt *>(p)[i] = special && pick(gen) == 0
                                                      ? iedges[edge(gen)]
                                                      : static_cast<NaWideInt>(gen() % 2001) - 1000;
            break;
        case NumArray_TypeDouble: reinterpret_cast<double *>(p)[i] = real(); break;
        default: reinterpret_cast<NumArray_Complex *>(p)[i] = NumArray_Complex{real(), real()};
        }
    }
    return o;
}

// An operand of the given shape as a dense array or as a view of a larger
// or transposed one (views only where every length is at least 2: a slice
// drops axes of length 1).
Operand Make(Tcl_Interp *interp, const std::vector<int> &dims, NumArrayType type,
             std::mt19937_64 &gen, bool special) {
    bool allTwo = true;
    for (int d : dims) allTwo = allTwo && d >= 2;
    const int kind = static_cast<int>(gen() % 4);
    Operand op{nullptr, "dense"};
    if (kind == 1 && dims.size() == 2) {
        Tcl_Obj *base = Filled(interp, {dims[1], dims[0]}, type, gen, special);
        Tcl_Obj *words[3] = {Tcl_NewStringObj("numarray", -1), Tcl_NewStringObj("transpose", -1), base};
        for (Tcl_Obj *w : words) Tcl_IncrRefCount(w);
        EXPECT_EQ(Tcl_EvalObjv(interp, 3, words, 0), TCL_OK) << Tcl_GetStringResult(interp);
        for (Tcl_Obj *w : words) Tcl_DecrRefCount(w);
        op = {Tcl_GetObjResult(interp), "transposed"};
    } else if ((kind == 2 || kind == 3) && allTwo) {
        // Strided: every other element of a longer axis; reversed: the axis walked backwards.
        std::vector<int> bdims = dims;
        std::string slices;
        for (size_t i = 0; i < dims.size(); i++) {
            if (kind == 2) {
                bdims[i] = 2 * dims[i] + (i % 2);
                slices += "{1 " + std::to_string(2 * dims[i] - 1) + " 2} ";
            } else {
                slices += "{0 -1 -1} ";
            }
        }
        Tcl_Obj *base = Filled(interp, bdims, type, gen, special);
        Tcl_Obj *words[4] = {Tcl_NewStringObj("numarray", -1), Tcl_NewStringObj("slice", -1), base,
                             Tcl_NewStringObj(slices.c_str(), -1)};
        for (Tcl_Obj *w : words) Tcl_IncrRefCount(w);
        EXPECT_EQ(Tcl_EvalObjv(interp, 4, words, 0), TCL_OK) << Tcl_GetStringResult(interp);
        for (Tcl_Obj *w : words) Tcl_DecrRefCount(w);
        op = {Tcl_GetObjResult(interp), kind == 2 ? "strided" : "reversed"};
    } else {
        op.obj = Filled(interp, dims, type, gen, special);
    }
    Tcl_IncrRefCount(op.obj);
    Tcl_ResetResult(interp);
    return op;
}

// The product's result value, computed by the given kernel.
Tcl_Obj *Multiply(Tcl_Interp *interp, Tcl_Obj *a, Tcl_Obj *b, int kernel) {
    productKernel = kernel;
    Tcl_Obj *words[3] = {Tcl_NewStringObj("*", -1), a, b};
    Tcl_IncrRefCount(words[0]);
    const int code = NumArrayDotCmd(nullptr, interp, 3, words);
    Tcl_DecrRefCount(words[0]);
    productKernel = 0;
    EXPECT_EQ(code, TCL_OK) << Tcl_GetStringResult(interp);
    Tcl_Obj *r = Tcl_GetObjResult(interp);
    Tcl_IncrRefCount(r);
    Tcl_ResetResult(interp);
    return r;
}

uint64_t Bits(double x) {
    uint64_t u;
    std::memcpy(&u, &x, sizeof u);
    return u;
}

// Same bits, except that a NaN's sign and payload are not compared.
bool SameDouble(double x, double y) {
    return (std::isnan(x) && std::isnan(y)) || Bits(x) == Bits(y);
}

// Index of the first element that differs, or -1.
long FirstDifference(Tcl_Obj *x, Tcl_Obj *y) {
    NumArrayInfo *ix = morlix::InfoOf(x), *iy = morlix::InfoOf(y);
    EXPECT_EQ(ix->type, iy->type);
    EXPECT_EQ(ix->nDim, iy->nDim);
    long n = 1;
    for (int i = 0; i < ix->nDim; i++) {
        EXPECT_EQ(ix->dims[i], iy->dims[i]);
        n *= ix->dims[i];
    }
    const char *px = NumArrayGetPtrFromObj(nullptr, x), *py = NumArrayGetPtrFromObj(nullptr, y);
    for (long i = 0; i < n; i++) {
        bool same;
        switch (ix->type) {
        case NumArray_TypeInt:
            same = reinterpret_cast<const NaWideInt *>(px)[i] == reinterpret_cast<const NaWideInt *>(py)[i];
            break;
        case NumArray_TypeDouble:
            same = SameDouble(reinterpret_cast<const double *>(px)[i], reinterpret_cast<const double *>(py)[i]);
            break;
        default: {
            const NumArray_Complex a = reinterpret_cast<const NumArray_Complex *>(px)[i];
            const NumArray_Complex b = reinterpret_cast<const NumArray_Complex *>(py)[i];
            same = SameDouble(a.re, b.re) && SameDouble(a.im, b.im);
        }
        }
        if (!same) return i;
    }
    return -1;
}

std::string Shape(const std::vector<int> &d) {
    std::string s;
    for (int x : d) s += (s.empty() ? "" : "x") + std::to_string(x);
    return s;
}

TEST_F(Product, BlockedKernelsGiveThePlainProductsBits) {
    std::mt19937_64 gen(20270102);
    std::uniform_int_distribution<int> len(1, 70), small(1, 9);
    const NumArrayType types[] = {NumArray_TypeInt, NumArray_TypeDouble, NumArray_TypeComplex};
    int compared = 0;
    for (int trial = 0; trial < 40; trial++) {
        for (NumArrayType ta : types) {
            for (NumArrayType tb : types) {
                // Mostly matrices; some tensors (several leading or trailing
                // axes) and matrix times vector.
                const int form = trial % 5;
                const int K = len(gen);
                const int m1 = form == 3 ? small(gen) : len(gen), m2 = small(gen);
                const int n1 = small(gen), n2 = len(gen);
                const std::vector<int> da = form == 3 ? std::vector<int>{m1, m2, K} : std::vector<int>{m1, K};
                const std::vector<int> db = form == 3   ? std::vector<int>{K, n1, n2}
                                            : form == 4 ? std::vector<int>{K}
                                                        : std::vector<int>{K, n2};
                const bool special = trial % 3 == 0;
                Operand a = Make(interp_, da, ta, gen, special);
                Operand b = Make(interp_, db, tb, gen, special);
                Tcl_Obj *plain = Multiply(interp_, a.obj, b.obj, 2);
                for (int kernel : {0, 1}) {
                    Tcl_Obj *blocked = Multiply(interp_, a.obj, b.obj, kernel);
                    EXPECT_EQ(FirstDifference(blocked, plain), -1)
                        << "kernel " << kernel << ": " << Shape(da) << " " << a.view << " type " << ta
                        << " times " << Shape(db) << " " << b.view << " type " << tb;
                    Tcl_DecrRefCount(blocked);
                    compared++;
                }
                Tcl_DecrRefCount(plain);
                Tcl_DecrRefCount(a.obj);
                Tcl_DecrRefCount(b.obj);
            }
        }
    }
    EXPECT_EQ(compared, 40 * 9 * 2);
}

// Long sums cross the k blocks of the kernel: partial sums wait in the
// result between blocks and must come back unchanged, also for a sum that is
// -0 or NaN so far.
TEST_F(Product, SumsLongerThanOneBlockKeepTheirOrder) {
    std::mt19937_64 gen(7);
    for (int K : {255, 256, 257, 600}) {
        for (NumArrayType t : {NumArray_TypeDouble, NumArray_TypeComplex, NumArray_TypeInt}) {
            Operand a = Make(interp_, {9, K}, t, gen, true);
            Operand b = Make(interp_, {K, 13}, t, gen, false);
            Tcl_Obj *plain = Multiply(interp_, a.obj, b.obj, 2);
            for (int kernel : {0, 1}) {
                Tcl_Obj *blocked = Multiply(interp_, a.obj, b.obj, kernel);
                EXPECT_EQ(FirstDifference(blocked, plain), -1) << "K=" << K << " type " << t;
                Tcl_DecrRefCount(blocked);
            }
            Tcl_DecrRefCount(plain);
            Tcl_DecrRefCount(a.obj);
            Tcl_DecrRefCount(b.obj);
        }
    }
}

}  // namespace
