// The row kernels in both of their copies, AVX2 and baseline, against the
// plain formulas applied one element at a time: every binary operator on
// every type pair, the assignment operators, the unary functions and the
// reductions, over dense, scalar, transposed, strided and reversed views
// holding zeros of both signs, infinities, NaNs, subnormals, values near the
// overflow threshold and the int64 extremes.  The copies and the formulas
// agree bit for bit; the one difference let through is the sign of a NaN
// made where two NaNs meet in arithmetic (the compiler may swap the operands
// of a sum or a product), and only for the operations that compute.
#include "fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "elementwise/kernels.h"
#include "elementwise/reduce.h"
#include "elementwise/rowkernel.h"
#include "morlixInt.h"

namespace {

using namespace morlix;
using namespace morlix::elementwise;

using Rng = std::mt19937_64;

double Bits(uint64_t u) {
    double d;
    std::memcpy(&d, &u, sizeof d);
    return d;
}

constexpr double kInf = std::numeric_limits<double>::infinity();

// NaNs of both signs with the payload the arithmetic makes, so that two NaNs
// can differ in their sign alone.
double RandomDouble(Rng &rng) {
    static const double specials[] = {
        0.0, -0.0, kInf, -kInf, Bits(0x7ff8000000000000u), Bits(0xfff8000000000000u),
        5e-324, -5e-324, 2.2250738585072009e-308, -2.2250738585072014e-308, 1e-310,
        1.7976931348623157e308, -1.7976931348623157e308, 1e200, 1e-200, 9007199254740993.0,
        1.0, -1.0, 0.5,
    };
    switch (rng() % 6) {
    case 0: return specials[rng() % (sizeof specials / sizeof specials[0])];
    case 1: return std::ldexp(static_cast<double>(rng() >> 11), static_cast<int>(rng() % 2150) - 1125);
    case 2: return static_cast<double>(static_cast<int>(rng() % 7) - 3);  // ties and exact zeros
    default: return std::uniform_real_distribution<double>(-1e3, 1e3)(rng);
    }
}

// Zeros at the given rate in 1000, so that most integer divisions succeed
// and some stop at a zero divisor.
NaWideInt RandomInt(Rng &rng, int zeroRate) {
    if (static_cast<int>(rng() % 1000) < zeroRate) return 0;
    switch (rng() % 6) {
    case 0: return static_cast<NaWideInt>(rng() | 1);
    case 1: return rng() % 2 ? std::numeric_limits<NaWideInt>::max() : std::numeric_limits<NaWideInt>::min();
    case 2: return rng() % 2 ? -1 : 1;
    case 3: return (static_cast<NaWideInt>(rng() % 2) + 1) << 40;
    default: return static_cast<NaWideInt>(rng() % 21) - 10;
    }
}

enum class Layout { Dense, Scalar, Transposed, Strided, Reversed };
const Layout kLayouts[] = {Layout::Dense, Layout::Scalar, Layout::Transposed, Layout::Strided,
                           Layout::Reversed};
const char *Name(Layout k) {
    static const char *names[] = {"dense", "scalar", "transposed", "strided", "reversed"};
    return names[static_cast<int>(k)];
}

// A value of the given type holding a view of the given shape (one element
// for a scalar) over fresh storage of random elements; reference count 1.
Tcl_Obj *MakeView(Rng &rng, NumArrayType type, std::vector<int> dims, Layout kind) {
    if (kind == Layout::Scalar) dims = {1};
    const int nDim = static_cast<int>(dims.size());
    std::vector<int> step(nDim, 1), order(nDim);
    for (int a = 0; a < nDim; a++) order[a] = a;
    if (kind == Layout::Transposed) std::reverse(order.begin(), order.end());
    if (kind == Layout::Strided) {
        for (int a = 0; a < nDim; a++) step[a] = 1 + static_cast<int>(rng() % 3);
        step[rng() % nDim] = 2;
    }
    if (kind == Layout::Reversed) {
        for (int a = 0; a < nDim; a++) step[a] = rng() % 2 ? -1 : 1;
        step[nDim - 1] = -1;
    }
    const int esize = NumArrayType_SizeOf(type);
    std::vector<long> stride(nDim);
    long span = 1;
    for (int idx = nDim - 1; idx >= 0; idx--) {
        const int a = order[idx];
        stride[a] = span * step[a];
        span *= static_cast<long>(dims[a]) * std::abs(step[a]);
    }
    long offset = 0;
    for (int a = 0; a < nDim; a++) {
        if (stride[a] < 0) offset += (dims[a] - 1) * -stride[a];
    }
    NumArrayInfo *info = CreateNumArrayInfo(nDim, dims.data(), type);
    if (kind != Layout::Dense && kind != Layout::Scalar) {
        for (int a = 0; a < nDim; a++) info->pitches[a] = static_cast<int>(stride[a] * esize);
        info->offset = static_cast<int>(offset * esize);
        info->canonical = 0;
        info->bufsize = static_cast<int>(span * esize);
    }
    NumArraySharedBuffer *buf = NumArrayNewSharedBuffer(info->bufsize);
    const int zeroRate = rng() % 3 == 0 ? 150 : 1;
    for (long i = 0; i < span; i++) {
        char *p = buf->data + i * esize;
        if (type == NumArray_TypeInt) {
            *reinterpret_cast<NaWideInt *>(p) = RandomInt(rng, zeroRate);
        } else if (type == NumArray_TypeDouble) {
            *reinterpret_cast<double *>(p) = RandomDouble(rng);
        } else {
            *reinterpret_cast<NumArray_Complex *>(p) = {RandomDouble(rng), RandomDouble(rng)};
        }
    }
    Tcl_Obj *obj = Tcl_NewObj();
    NumArraySetInternalRep(obj, buf, info);
    Tcl_IncrRefCount(obj);
    return obj;
}

// Shapes of one to three axes, mostly short with now and then a long one, so
// that rows end in every remainder of the vector loops.
std::vector<int> RandomDims(Rng &rng) {
    const int nDim = 1 + static_cast<int>(rng() % 3);
    std::vector<int> dims;
    long total = 1;
    for (int a = 0; a < nDim; a++) {
        int d = 1 + static_cast<int>(rng() % 9);
        if (rng() % 4 == 0) d = 1 + static_cast<int>(rng() % 70);
        if (total * d > 700) d = 1;
        total *= d;
        dims.push_back(d);
    }
    return dims;
}

// The elements of a view in row-major order, as 8-byte words (a complex
// element is two).
std::vector<uint64_t> Words(Tcl_Obj *obj) {
    NumArrayInfo *info = InfoOf(obj);
    std::vector<uint64_t> words;
    NumArrayIterator it;
    NumArrayIteratorInit(info, BufferOf(obj), &it);
    const int size = NumArrayType_SizeOf(info->type);
    for (char *p = NumArrayIteratorDeRefPtr(&it); p; p = NumArrayIteratorAdvance(&it)) {
        for (int k = 0; k < size; k += 8) {
            uint64_t u;
            std::memcpy(&u, p + k, 8);
            words.push_back(u);
        }
    }
    NumArrayIteratorFree(&it);
    return words;
}

// What a command gave: its code and message, or its result's type, shape and words.
struct Outcome {
    int code = TCL_OK;
    std::string message;
    int type = -1;
    std::vector<int> dims;
    std::vector<uint64_t> words;
};

Outcome OutcomeOf(int code, Tcl_Interp *interp, Tcl_Obj *value) {
    Outcome o;
    o.code = code;
    if (code != TCL_OK) {
        o.message = Tcl_GetStringResult(interp);
        return o;
    }
    NumArrayInfo *info = InfoOf(value);
    o.type = info->type;
    o.dims.assign(info->dims, info->dims + info->nDim);
    o.words = Words(value);
    return o;
}

// Two outcomes agree: the same code and message, or the same type, shape and
// words; with nanSign, two NaN words that differ in the sign alone count as
// equal.
::testing::AssertionResult Agree(const Outcome &a, const Outcome &b, bool nanSign) {
    if (a.code != b.code) {
        return ::testing::AssertionFailure() << "codes " << a.code << ", " << b.code << ": " << a.message
                                             << " | " << b.message;
    }
    if (a.code != TCL_OK) {
        if (a.message != b.message) return ::testing::AssertionFailure() << a.message << " | " << b.message;
        return ::testing::AssertionSuccess();
    }
    if (a.type != b.type || a.dims != b.dims || a.words.size() != b.words.size()) {
        return ::testing::AssertionFailure() << "types or shapes differ";
    }
    for (size_t i = 0; i < a.words.size(); i++) {
        const uint64_t u = a.words[i], v = b.words[i];
        const bool nans = a.type != NumArray_TypeInt && std::isnan(Bits(u)) && std::isnan(Bits(v));
        if (u != v && !(nanSign && nans && (u ^ v) == 0x8000000000000000u)) {
            return ::testing::AssertionFailure() << "word " << i << ": " << std::hex << u << " and " << v;
        }
    }
    return ::testing::AssertionSuccess();
}

void Append(std::vector<uint64_t> &words, NaWideInt x) { words.push_back(static_cast<uint64_t>(x)); }
void Append(std::vector<uint64_t> &words, double x) {
    uint64_t u;
    std::memcpy(&u, &x, 8);
    words.push_back(u);
}
void Append(std::vector<uint64_t> &words, NumArray_Complex z) {
    Append(words, z.re);
    Append(words, z.im);
}

// The elements of a view in row-major order, one at a time.
template <typename T> std::vector<T> Elements(Tcl_Obj *obj) {
    std::vector<T> out;
    NumArrayIterator it;
    NumArrayIteratorInit(InfoOf(obj), BufferOf(obj), &it);
    for (char *p = NumArrayIteratorDeRefPtr(&it); p; p = NumArrayIteratorAdvance(&it)) {
        T x;
        std::memcpy(&x, p, sizeof x);
        out.push_back(x);
    }
    NumArrayIteratorFree(&it);
    return out;
}

template <typename F> auto WithType(NumArrayType t, F &&f) { return DispatchType(t, std::forward<F>(f)); }

/* ---- Binary operators ---- */

// Op applied to each pair of elements in row-major order (a scalar operand
// against every element of the other); the first invalid pair is the error.
template <typename Op, typename L, typename R> Outcome PlainBinary(Tcl_Obj *left, Tcl_Obj *right) {
    using A = typename Op::template Arg<L, R>;
    Outcome o;
    if constexpr (!HasPairBranch<Op, A>::value) {
        o.code = -1;  // undefined pair: only the two copies are compared
        return o;
    } else {
        using Out = decltype(Op::f(std::declval<A>(), std::declval<A>()));
        const std::vector<L> l = Elements<L>(left);
        const std::vector<R> r = Elements<R>(right);
        const size_t n = std::max(l.size(), r.size());
        const bool scalarL = IsScalar(InfoOf(left)), scalarR = IsScalar(InfoOf(right));
        NumArrayInfo *shape = scalarL ? InfoOf(right) : InfoOf(left);
        o.type = ElemTraits<Out>::code;
        o.dims.assign(shape->dims, shape->dims + shape->nDim);
        for (size_t i = 0; i < n; i++) {
            const A x = Widen<A>(l[scalarL ? 0 : i]);
            const A y = Widen<A>(r[scalarR ? 0 : i]);
            if constexpr (Op::template Checked<A>) {
                if (!Op::valid(x, y)) {
                    o = Outcome();
                    o.code = TCL_ERROR;
                    o.message = kIntDivByZeroMsg;
                    return o;
                }
            }
            Append(o.words, Op::f(x, y));
        }
        return o;
    }
}

struct BinaryCase {
    const char *name;
    Tcl_ObjCmdProc *proc;
    Outcome (*plain)(Tcl_Obj *, Tcl_Obj *, NumArrayType, NumArrayType);
    bool computes;  // a NaN may come from two NaNs
};

template <typename Op> Outcome PlainBinaryOf(Tcl_Obj *l, Tcl_Obj *r, NumArrayType tl, NumArrayType tr) {
    return WithType(tl, [&](auto a) {
        return WithType(tr, [&](auto b) { return PlainBinary<Op, decltype(a), decltype(b)>(l, r); });
    });
}

const BinaryCase kBinary[] = {
    {"+", NumArrayPlusCmd, PlainBinaryOf<PlusOp>, true},
    {"-", NumArrayMinusCmd, PlainBinaryOf<MinusOp>, true},
    {".*", NumArrayTimesCmd, PlainBinaryOf<TimesOp>, true},
    {"./", NumArrayRdivideCmd, PlainBinaryOf<RdivideOp>, true},
    {".\\", NumArrayLdivideCmd, PlainBinaryOf<LdivideOp>, true},
    {".^", NumArrayPowCmd, PlainBinaryOf<PowOp>, true},
    {"%", NumArrayReminderCmd, PlainBinaryOf<ReminderOp>, false},
    {">", NumArrayGreaterCmd, PlainBinaryOf<GreaterOp>, false},
    {"<", NumArrayLesserCmd, PlainBinaryOf<LesserOp>, false},
    {">=", NumArrayGreaterEqualCmd, PlainBinaryOf<GreaterEqualOp>, false},
    {"<=", NumArrayLesserEqualCmd, PlainBinaryOf<LesserEqualOp>, false},
    {"==", NumArrayEqualCmd, PlainBinaryOf<EqualOp>, false},
    {"!=", NumArrayUnequalCmd, PlainBinaryOf<UnequalOp>, false},
    {"&&", NumArrayAndCmd, PlainBinaryOf<AndOp>, false},
    {"||", NumArrayOrCmd, PlainBinaryOf<OrOp>, false},
    {"binarymin", NumArrayMinCmd, PlainBinaryOf<MinOp>, false},
    {"binarymax", NumArrayMaxCmd, PlainBinaryOf<MaxOp>, false},
};

class RowKernels : public MorlixTest {
  protected:
    void SetUp() override { hasAvx2_ = UseAvx2RowKernels(true); }
    void TearDown() override { UseAvx2RowKernels(true); }

    // Runs proc on the words in the copy of the given width.
    Outcome Run(bool avx2, Tcl_ObjCmdProc *proc, std::vector<Tcl_Obj *> words) {
        UseAvx2RowKernels(avx2);
        words.insert(words.begin(), name_);
        Tcl_ResetResult(interp_);
        const int code = proc(nullptr, interp_, static_cast<int>(words.size()), words.data());
        UseAvx2RowKernels(true);
        return OutcomeOf(code, interp_, Tcl_GetObjResult(interp_));
    }

    // Both copies give the same outcome, and it is the plain one (unless
    // plain.code is -1: an undefined pair, where only the message counts).
    void Check(const Outcome &wide, const Outcome &base, const Outcome &plain, bool computes,
               const std::string &what) {
        ASSERT_TRUE(Agree(wide, base, computes)) << what << " (AVX2 and baseline copies)";
        if (plain.code == -1) {
            ASSERT_EQ(base.code, TCL_ERROR) << what;
        } else {
            ASSERT_TRUE(Agree(base, plain, computes)) << what << " (against the plain formula)";
        }
    }

    static void SetUpTestSuite() {
        MorlixTest::SetUpTestSuite();
        name_ = Tcl_NewStringObj("op", -1);
        Tcl_IncrRefCount(name_);
    }
    static void TearDownTestSuite() {
        Tcl_DecrRefCount(name_);
        MorlixTest::TearDownTestSuite();
    }

    bool hasAvx2_ = false;
    static Tcl_Obj *name_;
};
Tcl_Obj *RowKernels::name_ = nullptr;

std::string Describe(const char *op, int tl, int tr, Layout kl, Layout kr, const std::vector<int> &dims) {
    std::string s = std::string(op) + " " + NumArray_typename[tl] + " " + Name(kl) + ", " +
                    NumArray_typename[tr] + " " + Name(kr) + ", dims";
    for (int d : dims) s += " " + std::to_string(d);
    return s;
}

TEST_F(RowKernels, BinaryOperatorsOnEveryTypePairAndLayout) {
    Rng rng(20270102);
    for (int trial = 0; trial < 75; trial++) {
        const std::vector<int> dims = RandomDims(rng);
        // Every pair of layouts in turn; a scalar against a scalar is a dense walk of one.
        const Layout kl = kLayouts[trial % 5], kr = kLayouts[(trial / 5) % 5];
        for (const BinaryCase &op : kBinary) {
            for (int tl = 0; tl < 3; tl++) {
                for (int tr = 0; tr < 3; tr++) {
                    Tcl_Obj *l = MakeView(rng, static_cast<NumArrayType>(tl), dims, kl);
                    Tcl_Obj *r = MakeView(rng, static_cast<NumArrayType>(tr), dims, kr);
                    const Outcome wide = Run(true, op.proc, {l, r});
                    const Outcome base = Run(false, op.proc, {l, r});
                    const Outcome plain = op.plain(l, r, static_cast<NumArrayType>(tl),
                                                   static_cast<NumArrayType>(tr));
                    Tcl_DecrRefCount(l);
                    Tcl_DecrRefCount(r);
                    ASSERT_NO_FATAL_FAILURE(Check(wide, base, plain, op.computes,
                                                  Describe(op.name, tl, tr, kl, kr, dims)));
                }
            }
        }
    }
}

/* ---- Assignment operators ---- */

struct SetPlain {
    template <typename A> static constexpr bool Checked = false;
    template <typename A> static A f(A, A s) { return s; }
};
struct PowAssignPlain {
    template <typename A> static constexpr bool Checked = false;
    static double f(double t, double s) { return std::pow(t, s); }
    MORLIX_NO_OTHER_PAIR;
};

// The target's elements in row-major order, each replaced by op(t, v) in
// turn, a value narrower than the target widened first; at the first invalid
// pair the walk stops with the elements before it replaced (the variable held
// its value alone, so it shows them).
template <typename Op, typename T, typename V> Outcome PlainAssign(Tcl_Obj *target, Tcl_Obj *value) {
    using W = WiderOf<T, V>;
    Outcome o;
    if constexpr (!HasPairBranch<Op, W>::value) {
        o.code = -1;
        return o;
    } else {
        const std::vector<T> t = Elements<T>(target);
        const std::vector<V> v = Elements<V>(value);
        const bool scalar = IsScalar(InfoOf(value));
        o.type = ElemTraits<W>::code;
        o.dims.assign(InfoOf(target)->dims, InfoOf(target)->dims + InfoOf(target)->nDim);
        std::vector<W> out(t.size());
        for (size_t i = 0; i < t.size(); i++) out[i] = Widen<W>(t[i]);
        for (size_t i = 0; i < t.size(); i++) {
            const W y = Widen<W>(v[scalar ? 0 : i]);
            if constexpr (Op::template Checked<W>) {
                if (!Op::valid(out[i], y)) {
                    o.code = TCL_ERROR;
                    o.message = kIntDivByZeroMsg;
                    break;
                }
            }
            out[i] = Op::f(out[i], y);
        }
        for (const W &x : out) Append(o.words, x);
        return o;
    }
}

struct AssignCase {
    const char *name;
    Tcl_ObjCmdProc *proc;
    Outcome (*plain)(Tcl_Obj *, Tcl_Obj *, NumArrayType, NumArrayType);
    bool computes;
};

template <typename Op> Outcome PlainAssignOf(Tcl_Obj *t, Tcl_Obj *v, NumArrayType tt, NumArrayType tv) {
    return WithType(tt, [&](auto a) {
        return WithType(tv, [&](auto b) { return PlainAssign<Op, decltype(a), decltype(b)>(t, v); });
    });
}

const AssignCase kAssign[] = {
    {"=", NumArraySetAssignCmd, PlainAssignOf<SetPlain>, false},
    {"+=", NumArrayPlusAssignCmd, PlainAssignOf<PlusOp>, true},
    {"-=", NumArrayMinusAssignCmd, PlainAssignOf<MinusOp>, true},
    {".*=", NumArrayTimesAssignCmd, PlainAssignOf<TimesOp>, true},
    {"./=", NumArrayRdivideAssignCmd, PlainAssignOf<RdivideOp>, true},
    {".\\=", NumArrayLdivideAssignCmd, PlainAssignOf<LdivideOp>, true},
    {".^=", NumArrayPowAssignCmd, PlainAssignOf<PowAssignPlain>, true},
};

TEST_F(RowKernels, AssignmentOperatorsOnEveryTargetAndValueLayout) {
    Rng rng(31);
    Tcl_Obj *var = Tcl_NewStringObj("::rowkernelTarget", -1);
    Tcl_IncrRefCount(var);
    for (int trial = 0; trial < 75; trial++) {
        const std::vector<int> dims = RandomDims(rng);
        // Targets of every layout but a scalar one, values of every layout.
        const Layout kt = kLayouts[trial % 5 == 1 ? 0 : trial % 5], kv = kLayouts[(trial / 5) % 5];
        for (const AssignCase &op : kAssign) {
            for (int tt = 0; tt < 3; tt++) {
                for (int tv = 0; tv < 3; tv++) {
                    Tcl_Obj *target = MakeView(rng, static_cast<NumArrayType>(tt), dims, kt);
                    Tcl_Obj *value = MakeView(rng, static_cast<NumArrayType>(tv), dims, kv);
                    // Each copy works on a target of its own over storage that only the variable holds.
                    Outcome got[2];
                    for (int avx2 = 0; avx2 < 2; avx2++) {
                        Tcl_Obj *own = Tcl_NewObj();
                        NumArrayInfo *info = DupNumArrayInfo(InfoOf(target));
                        NumArraySharedBuffer *buf = NumArrayNewSharedBuffer(info->bufsize);
                        std::memcpy(buf->data, BufferOf(target)->data, info->bufsize);
                        NumArraySetInternalRep(own, buf, info);
                        Tcl_ObjSetVar2(interp_, var, nullptr, own, TCL_GLOBAL_ONLY);
                        got[avx2] = Run(avx2 == 1, op.proc, {var, value});
                        if (got[avx2].code == TCL_OK || got[avx2].message == kIntDivByZeroMsg) {
                            const std::string message = got[avx2].message;
                            got[avx2] = OutcomeOf(TCL_OK, interp_,
                                                  Tcl_ObjGetVar2(interp_, var, nullptr, TCL_GLOBAL_ONLY));
                            got[avx2].code = message.empty() ? TCL_OK : TCL_ERROR;
                            got[avx2].message = message;
                        }
                    }
                    Outcome plain = op.plain(target, value, static_cast<NumArrayType>(tt),
                                             static_cast<NumArrayType>(tv));
                    Tcl_DecrRefCount(target);
                    Tcl_DecrRefCount(value);
                    const std::string what = Describe(op.name, tt, tv, kt, kv, dims);
                    ASSERT_TRUE(Agree(got[1], got[0], op.computes)) << what << " (AVX2 and baseline copies)";
                    if (plain.code == -1) {
                        ASSERT_EQ(got[0].code, TCL_ERROR) << what;
                        continue;
                    }
                    // An error leaves the partly replaced elements; compare them as results.
                    ASSERT_EQ(got[0].code, plain.code) << what << " " << got[0].message;
                    ASSERT_EQ(got[0].message, plain.message) << what;
                    got[0].code = plain.code = TCL_OK;
                    ASSERT_TRUE(Agree(got[0], plain, op.computes)) << what << " (against the plain formula)";
                }
            }
        }
    }
    Tcl_UnsetVar(interp_, "::rowkernelTarget", 0);
    Tcl_DecrRefCount(var);
}

/* ---- Unary functions ---- */

struct UnaryCase {
    const char *name;
    Tcl_ObjCmdProc *proc;
    bool computes;  // sign and sqrt of a complex element divide and subtract NaNs
};
const UnaryCase kUnary[] = {
    {"neg", NumArrayNegCmd, false},   {"not", NumArrayNotCmd, false},
    {"double", NumArrayConvDoubleCmd, false}, {"complex", NumArrayConvComplexCmd, false},
    {"abs", NumArrayAbsCmd, false},   {"sign", NumArraySignCmd, true},
    {"real", NumArrayRealCmd, false}, {"imag", NumArrayImagCmd, false},
    {"arg", NumArrayArgCmd, false},   {"conj", NumArrayConjCmd, false},
    {"sqrt", NumArraySqrtCmd, true},  {"exp", NumArrayExpCmd, false},
    {"log", NumArrayLogCmd, false},   {"sin", NumArraySinCmd, false},
    {"cos", NumArrayCosCmd, false},   {"tan", NumArrayTanCmd, false},
    {"sinh", NumArraySinhCmd, false}, {"cosh", NumArrayCoshCmd, false},
    {"tanh", NumArrayTanhCmd, false}, {"asin", NumArrayAsinCmd, false},
    {"acos", NumArrayAcosCmd, false}, {"atan", NumArrayAtanCmd, false},
    {"asinh", NumArrayAsinhCmd, false}, {"acosh", NumArrayAcoshCmd, false},
    {"atanh", NumArrayAtanhCmd, false},
};

TEST_F(RowKernels, UnaryFunctionsOnEveryTypeAndLayout) {
    Rng rng(5);
    for (int trial = 0; trial < 40; trial++) {
        const std::vector<int> dims = RandomDims(rng);
        const Layout kind = kLayouts[trial % 5];
        for (const UnaryCase &op : kUnary) {
            for (int t = 0; t < 3; t++) {
                const auto type = static_cast<NumArrayType>(t);
                Tcl_Obj *x = MakeView(rng, type, dims, kind);
                const Outcome wide = Run(true, op.proc, {x});
                const Outcome base = Run(false, op.proc, {x});
                // The plain formula: the baseline function on each element alone.
                Outcome plain;
                plain.code = base.code == TCL_OK ? TCL_OK : -1;
                plain.type = base.type;
                plain.dims = base.dims;
                const int size = NumArrayType_SizeOf(type);
                NumArrayIterator it;
                NumArrayIteratorInit(InfoOf(x), BufferOf(x), &it);
                for (char *p = NumArrayIteratorDeRefPtr(&it); p && base.code == TCL_OK;
                     p = NumArrayIteratorAdvance(&it)) {
                    Tcl_Obj *one = NumArrayNewVector(type, 1);
                    Tcl_IncrRefCount(one);
                    std::memcpy(NumArrayGetPtrFromObj(nullptr, one), p, size);
                    const Outcome e = Run(false, op.proc, {one});
                    Tcl_DecrRefCount(one);
                    plain.type = e.type;
                    plain.words.insert(plain.words.end(), e.words.begin(), e.words.end());
                }
                NumArrayIteratorFree(&it);
                Tcl_DecrRefCount(x);
                ASSERT_NO_FATAL_FAILURE(Check(wide, base, plain, op.computes,
                                              Describe(op.name, t, t, kind, kind, dims)));
            }
        }
    }
}

/* ---- Reductions ---- */

TEST_F(RowKernels, ReductionsAlongEveryAxis) {
    Rng rng(11);
    for (int trial = 0; trial < 150; trial++) {
        std::vector<int> dims = RandomDims(rng);
        // Now and then rows wider than a block of positions.
        if (trial % 25 == 0) dims = {1 + static_cast<int>(rng() % 4), 1025 + static_cast<int>(rng() % 90)};
        const Layout kind = kLayouts[trial % 5];
        for (int t = 0; t < 3; t++) {
            Tcl_Obj *x = MakeView(rng, static_cast<NumArrayType>(t), dims, kind);
            const int nDim = InfoOf(x)->nDim;
            for (int axis = 0; axis < nDim; axis++) {
                Tcl_Obj *ax = Tcl_NewIntObj(axis);
                Tcl_IncrRefCount(ax);
                for (const ReductionProcs *p = reductionProcs; p->name; p++) {
                    const Outcome wide = Run(true, p->grouped, {x, ax});
                    const Outcome base = Run(false, p->grouped, {x, ax});
                    const Outcome plain = Run(false, p->lineByLine, {x, ax});
                    const bool picks = p->name[0] == 'a';  // axismin, axismax, all, any
                    ASSERT_NO_FATAL_FAILURE(Check(wide, base, plain, !picks,
                                                  Describe(p->name, t, t, kind, kind, dims) + " axis " +
                                                      std::to_string(axis)));
                }
                Tcl_DecrRefCount(ax);
            }
            Tcl_DecrRefCount(x);
        }
    }
}

// The plain formulas themselves on the cases the copies must keep: the NaN
// of a strict comparison, the zeros of min and max, the int64 wrap, and a
// sum whose order shows.
TEST_F(RowKernels, KnownResultsInBothCopies) {
    struct Case {
        const char *script, *want;
    } cases[] = {
        {"numarray binarymin {NaN 1.0 -0.0 0.0 2} {1.0 NaN 0.0 -0.0 -Inf}", "1.0 NaN 0.0 -0.0 -Inf"},
        {"numarray binarymax {NaN 1.0 -0.0 0.0 2} {1.0 NaN 0.0 -0.0 Inf}", "1.0 NaN 0.0 -0.0 Inf"},
        {"numarray ./ {-9223372036854775808 7 -7 9223372036854775807 5} {-1 2 2 -1 -5}",
         "-9223372036854775808 3 -3 -9223372036854775807 -1"},
        {"numarray + {9223372036854775807 1 2 3 4} 1",
         "-9223372036854775808 2 3 4 5"},
        {"numarray sum {{1e16 1.0 1.0 1.0 1.0} {1.0 1.0 1.0 1.0 1e16}} 1",
         "10000000000000000.0 10000000000000004.0"},
        {"numarray sum {1e16 1.0 1.0 1.0 1.0 1.0} 0", "10000000000000000.0"},
        {"numarray sqrt {4.0 -1.0 0.0 -0.0 Inf 5e-324}",
         "2.0 -NaN 0.0 -0.0 Inf 2.2227587494850775e-162"},
        {"numarray ./ {1.0 -1.0 0.0 5e-324 1e308} {0.0 0.0 0.0 2.0 1e-10}",
         "Inf -Inf -NaN 0.0 Inf"},
    };
    for (bool avx2 : {true, false}) {
        UseAvx2RowKernels(avx2);
        for (const Case &c : cases) {
            EXPECT_EQ(Eval(c.script), c.want) << c.script << (avx2 ? " (AVX2)" : " (baseline)");
        }
    }
    UseAvx2RowKernels(true);
}

} // namespace
