// The reductions against their line-by-line counterparts, bit for bit, over
// random arrays: every element type, up to four axes, every axis, and views
// that are strided, reversed, transposed or dense but not canonical, with
// NaNs (of either sign and several payloads), zeros of both signs,
// infinities, subnormals and sums that overflow or wrap.
#include "fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "elementwise/reduce.h"
#include "morlixInt.h"

namespace {

using morlix::BufferOf;
using morlix::InfoOf;
using morlix::elementwise::reductionProcs;

using Rng = std::mt19937_64;

double Bits(uint64_t u) {
    double d;
    std::memcpy(&d, &u, sizeof d);
    return d;
}

// The NaN that invalid operations (Inf - Inf) make here.
double DefaultNaN() {
    volatile double inf = std::numeric_limits<double>::infinity();
    return inf - inf;
}

// A double drawn mostly from ordinary values, with the special ones often
// enough that lines of a few elements meet them.  With mixedNaNs, NaNs of
// either sign and several payloads (a signalling one too); without, only the
// NaN the arithmetic itself makes, so that every NaN has the same bits.
double RandomDouble(Rng &rng, bool mixedNaNs) {
    static const double specials[] = {
        0.0, -0.0, std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN(), Bits(0xfff8000000000000u), Bits(0x7ff8000000000abcu),
        Bits(0xfff4000000000001u), 5e-324, -2.2250738585072014e-308, 1.7976931348623157e308,
        -1.7976931348623157e308, 1e16, 1.0,
    };
    double x;
    switch (rng() % 8) {
    case 0: x = specials[rng() % (sizeof specials / sizeof specials[0])]; break;
    case 1: x = std::ldexp(static_cast<double>(rng() >> 11), static_cast<int>(rng() % 2100) - 1100); break;
    case 2: x = 1e9 + static_cast<double>(rng() % 1000) * 0.25; break;  // far from 0: the shifted sums
    case 3: x = static_cast<double>(static_cast<int>(rng() % 7) - 3); break;  // ties for min and max
    default: x = std::uniform_real_distribution<double>(-1e3, 1e3)(rng);
    }
    return std::isnan(x) && !mixedNaNs ? DefaultNaN() : x;
}

NaWideInt RandomInt(Rng &rng) {
    switch (rng() % 6) {
    case 0: return static_cast<NaWideInt>(rng());
    case 1: return rng() % 2 ? std::numeric_limits<NaWideInt>::max() : std::numeric_limits<NaWideInt>::min();
    case 2: return 0;
    case 3: return static_cast<NaWideInt>(rng() % 2) << 40;  // not 0, but 0 in its low 32 bits
    default: return static_cast<NaWideInt>(rng() % 21) - 10;
    }
}

struct Shape {
    std::vector<int> dims;
    std::vector<int> steps;  // per axis: the stride multiplier in the storage (negative: reversed)
    std::vector<int> order;  // axes from the slowest to the fastest in the storage
};

// A value holding a view of the given shape over fresh storage of random
// elements; the storage is larger than the view wherever a step exceeds 1.
Tcl_Obj *MakeView(Rng &rng, NumArrayType type, const Shape &sh, bool mixedNaNs) {
    const int nDim = static_cast<int>(sh.dims.size());
    const int esize = NumArrayType_SizeOf(type);
    std::vector<long> stride(nDim);
    long span = 1;
    for (int idx = nDim - 1; idx >= 0; idx--) {
        const int a = sh.order[idx];
        const int step = std::abs(sh.steps[a]);
        stride[a] = span * step * (sh.steps[a] < 0 ? -1 : 1);
        span *= static_cast<long>(sh.dims[a]) * step;
    }
    long offset = 0;
    bool canonical = true;
    for (int a = 0; a < nDim; a++) {
        if (stride[a] < 0) offset += (sh.dims[a] - 1) * -stride[a];
        if (sh.steps[a] != 1 || sh.order[a] != a) canonical = false;
    }
    NumArrayInfo *info = CreateNumArrayInfo(nDim, sh.dims.data(), type);
    for (int a = 0; a < nDim; a++) info->pitches[a] = static_cast<int>(stride[a] * esize);
    info->offset = static_cast<int>(offset * esize);
    info->canonical = canonical ? 1 : 0;
    info->bufsize = static_cast<int>(span * esize);
    NumArraySharedBuffer *buf = NumArrayNewSharedBuffer(info->bufsize);
    char *data = NumArrayGetPtrFromSharedBuffer(buf);
    for (long i = 0; i < span; i++) {
        if (type == NumArray_TypeInt) {
            reinterpret_cast<NaWideInt *>(data)[i] = RandomInt(rng);
        } else if (type == NumArray_TypeDouble) {
            reinterpret_cast<double *>(data)[i] = RandomDouble(rng, mixedNaNs);
        } else {
            reinterpret_cast<NumArray_Complex *>(data)[i] = {RandomDouble(rng, mixedNaNs),
                                                              RandomDouble(rng, mixedNaNs)};
        }
    }
    Tcl_Obj *obj = Tcl_NewObj();
    NumArraySetInternalRep(obj, buf, info);
    Tcl_IncrRefCount(obj);
    return obj;
}

Shape RandomShape(Rng &rng) {
    Shape sh;
    const int nDim = 1 + static_cast<int>(rng() % 4);
    // Lengths up to 13 on most axes, with now and then one long axis, so
    // that groups of lines end in partial ones of every size.
    long total = 1;
    for (int a = 0; a < nDim; a++) {
        int d = 1 + static_cast<int>(rng() % 13);
        if (rng() % 6 == 0) d = 1 + static_cast<int>(rng() % 300);
        if (total * d > 6000) d = 1;
        total *= d;
        sh.dims.push_back(d);
    }
    const bool plain = rng() % 4 == 0;
    for (int a = 0; a < nDim; a++) {
        static const int steps[] = {1, 1, -1, 2, -3};
        sh.steps.push_back(plain ? 1 : steps[rng() % 5]);
        sh.order.push_back(a);
    }
    if (!plain) std::shuffle(sh.order.begin(), sh.order.end(), rng);
    return sh;
}

std::string Describe(NumArrayType type, const Shape &sh, int axis) {
    std::string s = std::string(NumArray_typename[type]) + " dims";
    for (int d : sh.dims) s += " " + std::to_string(d);
    s += " steps";
    for (int d : sh.steps) s += " " + std::to_string(d);
    s += " order";
    for (int d : sh.order) s += " " + std::to_string(d);
    return s + " axis " + std::to_string(axis);
}

class ReduceDifferential : public MorlixTest {
  protected:
    // Runs one procedure on {name obj axis}; returns the code, the result held in *res.
    int Run(Tcl_ObjCmdProc *proc, const char *name, Tcl_Obj *obj, int axis, Tcl_Obj **res) {
        Tcl_Obj *objv[3] = {Tcl_NewStringObj(name, -1), obj, Tcl_NewIntObj(axis)};
        Tcl_IncrRefCount(objv[0]);
        Tcl_IncrRefCount(objv[2]);
        Tcl_ResetResult(interp_);
        int code = proc(nullptr, interp_, 3, objv);
        *res = Tcl_GetObjResult(interp_);
        Tcl_IncrRefCount(*res);
        Tcl_DecrRefCount(objv[0]);
        Tcl_DecrRefCount(objv[2]);
        return code;
    }

    // The grouped and the line-by-line procedures agree on the code, the
    // message or the result's type, shape and bits; false with a note on
    // the first difference.  With anyNaN, two NaN results count as equal
    // whatever their sign and payload: which operand's NaN an addition of
    // two NaNs passes on is left open by IEEE 754, and the compiler may
    // swap the operands of a sum.
    ::testing::AssertionResult Agree(const char *name, Tcl_ObjCmdProc *grouped, Tcl_ObjCmdProc *plain,
                                     Tcl_Obj *obj, int axis, bool anyNaN) {
        Tcl_Obj *a, *b;
        int ca = Run(grouped, name, obj, axis, &a);
        int cb = Run(plain, name, obj, axis, &b);
        ::testing::AssertionResult r = ::testing::AssertionSuccess();
        if (ca != cb) {
            r = ::testing::AssertionFailure() << name << ": codes " << ca << " and " << cb;
        } else if (ca != TCL_OK) {
            if (std::strcmp(Tcl_GetString(a), Tcl_GetString(b)) != 0) {
                r = ::testing::AssertionFailure() << name << ": messages " << Tcl_GetString(a) << " | "
                                                  << Tcl_GetString(b);
            }
        } else {
            NumArrayInfo *ia = InfoOf(a), *ib = InfoOf(b);
            if (ia->type != ib->type || ia->nDim != ib->nDim || ia->bufsize != ib->bufsize ||
                !ia->canonical || !ib->canonical ||
                std::memcmp(ia->dims, ib->dims, sizeof(int) * ia->nDim) != 0) {
                r = ::testing::AssertionFailure() << name << ": layouts differ";
            } else {
                // Element words of 8 bytes: an int, a double or one part of a complex number.
                const char *pa = BufferOf(a)->data, *pb = BufferOf(b)->data;
                for (int i = 0; i < ia->bufsize / 8; i++) {
                    uint64_t ua, ub;
                    double da, db;
                    std::memcpy(&ua, pa + 8 * i, 8);
                    std::memcpy(&ub, pb + 8 * i, 8);
                    std::memcpy(&da, &ua, 8);
                    std::memcpy(&db, &ub, 8);
                    bool nans = ia->type != NumArray_TypeInt && std::isnan(da) && std::isnan(db);
                    if (ua != ub && !(anyNaN && nans)) {
                        r = ::testing::AssertionFailure() << name << ": word " << i << " is " << ua << " and " << ub;
                        break;
                    }
                }
            }
        }
        Tcl_DecrRefCount(a);
        Tcl_DecrRefCount(b);
        return r;
    }

    // Every reduction along every axis of the view.  The extremes and the
    // truth tests only pick elements, so their bits must agree whatever the NaNs.
    void CheckAll(Rng &rng, NumArrayType type, const Shape &sh, bool mixedNaNs) {
        Tcl_Obj *obj = MakeView(rng, type, sh, mixedNaNs);
        for (int axis = 0; axis < static_cast<int>(sh.dims.size()); axis++) {
            for (const auto *p = reductionProcs; p->name; p++) {
                const bool picks = p->name[0] == 'a';  // axismin, axismax, all, any
                ASSERT_TRUE(Agree(p->name, p->grouped, p->lineByLine, obj, axis, mixedNaNs && !picks))
                    << Describe(type, sh, axis) << (mixedNaNs ? " mixed NaNs" : "");
            }
        }
        Tcl_DecrRefCount(obj);
    }
};

TEST_F(ReduceDifferential, RandomViewsOfEveryType) {
    Rng rng(20261221);
    for (int trial = 0; trial < 3000; trial++) {
        const auto type = static_cast<NumArrayType>(trial % 3);
        CheckAll(rng, type, RandomShape(rng), trial % 2 == 1);
    }
}

// Shapes where the walk takes each of its ways: wide rows folded in blocks
// of positions with a partial last block, many contiguous lines in groups
// with every remainder, one long line, lines whose step is smaller than the
// distance between them but not 1.
TEST_F(ReduceDifferential, ShapesAtTheEdgesOfTheGroups) {
    Rng rng(7);
    const Shape shapes[] = {
        {{2, 1100}, {1, 1}, {0, 1}},       {{1100, 2}, {1, 1}, {1, 0}},
        {{3, 2100}, {-1, 1}, {0, 1}},      {{15, 40}, {1, 1}, {0, 1}},
        {{15, 40}, {1, -1}, {0, 1}},       {{15, 40}, {2, 3}, {1, 0}},
        {{1, 5000}, {1, 1}, {0, 1}},       {{5000}, {-2}, {0}},
        {{7, 3, 50}, {1, 1, 1}, {0, 1, 2}}, {{7, 3, 50}, {1, -1, 2}, {2, 0, 1}},
        {{9, 1, 33, 2}, {1, 1, 1, 1}, {3, 2, 1, 0}}, {{1, 1, 1, 1}, {1, 1, 1, 1}, {0, 1, 2, 3}},
    };
    for (const Shape &sh : shapes) {
        for (int t = 0; t < 3; t++) {
            CheckAll(rng, static_cast<NumArrayType>(t), sh, false);
            CheckAll(rng, static_cast<NumArrayType>(t), sh, true);
        }
    }
}

// The authority itself on the cases where a different order or a vector
// compare would show: a NaN first stays, later NaNs are passed over, the
// first of equal zeros stays, sums are taken from x0 on.
TEST_F(ReduceDifferential, LineByLineFoldsInTheDefinedOrder) {
    struct Case {
        const char *name, *array, *axis, *want;
    } cases[] = {
        {"axismax", "{NaN 1 2} {1 NaN 2} {-0.0 0.0 -0.0} {0.0 -0.0 0.0}", "1", "NaN 2.0 -0.0 0.0"},
        {"axismin", "{NaN 1 2} {1 NaN 0} {0.0 -0.0 0.0} {-0.0 0.0 -0.0}", "1", "NaN 0.0 0.0 -0.0"},
        {"sum", "{1e16 1.0 1.0} {1.0 1.0 1e16}", "1", "10000000000000000.0 10000000000000002.0"},
        {"sum", "{9223372036854775807 1} {-9223372036854775808 -1}", "1",
         "-9223372036854775808 9223372036854775807"},
        {"std", "{1000000000 1000000001 1000000002} {5 5 5}", "1", "1.0 0.0"},
    };
    for (const Case &c : cases) {
        const auto *p = reductionProcs;
        while (std::strcmp(p->name, c.name) != 0) p++;
        Tcl_Obj *objv[3] = {Tcl_NewStringObj(c.name, -1), Tcl_NewStringObj(c.array, -1),
                            Tcl_NewStringObj(c.axis, -1)};
        for (Tcl_Obj *o : objv) Tcl_IncrRefCount(o);
        ASSERT_EQ(p->lineByLine(nullptr, interp_, 3, objv), TCL_OK) << Tcl_GetStringResult(interp_);
        EXPECT_EQ(Str(Tcl_GetObjResult(interp_)), c.want) << c.name << " " << c.array;
        for (Tcl_Obj *o : objv) Tcl_DecrRefCount(o);
    }
}

} // namespace
