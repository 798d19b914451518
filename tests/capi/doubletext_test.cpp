// The text of doubles: shortest round-trip digits in the host's layout at the
// default precision, the host's own printer at any other, in arrays and in
// complex numbers alike.
#include "fixture.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/doubletext.h"

using morlix::DoubleWriter;
using morlix::LayOutDouble;
using morlix::WriteShortestDouble;

namespace {

uint64_t Bits(double v) {
    uint64_t u;
    memcpy(&u, &v, sizeof u);
    return u;
}
double FromBits(uint64_t u) {
    double v;
    memcpy(&v, &u, sizeof v);
    return v;
}
// Readers quiet a signalling NaN; the payload and the sign stay.
uint64_t ReadBackBits(double v) {
    return std::isnan(v) ? Bits(v) | uint64_t{1} << 51 : Bits(v);
}

std::string Shortest(double v) {
    char buf[morlix::kDoubleWriteRoom];
    return std::string(buf, WriteShortestDouble(buf, v));
}
std::string Host(double v) {
    char buf[TCL_DOUBLE_SPACE];
    Tcl_PrintDouble(nullptr, v, buf);
    return buf;
}
bool ReadsBack(const std::string &text, double v) {
    return Bits(std::strtod(text.c_str(), nullptr)) == Bits(v);
}

// A finite nonzero text split as value = 0.digits x 10^point.
struct Decimal {
    bool negative = false;
    std::string digits;
    int point = 0;
};
Decimal Split(const std::string &text) {
    Decimal d;
    size_t i = 0;
    if (text[i] == '-') d.negative = true, i++;
    int intDigits = 0;
    bool inFraction = false;
    for (; i < text.size() && text[i] != 'e'; i++) {
        if (text[i] == '.') {
            inFraction = true;
        } else {
            d.digits += text[i];
            if (!inFraction) intDigits++;
        }
    }
    d.point = intDigits + (i < text.size() ? std::atoi(text.c_str() + i + 1) : 0);
    size_t lead = d.digits.find_first_not_of('0');
    d.digits.erase(0, lead);
    d.point -= static_cast<int>(lead);
    d.digits.erase(d.digits.find_last_not_of('0') + 1);
    return d;
}

// Whether some text of fewer significant digits than n reads back to v.
bool ShorterExists(double v, int n) {
    if (n <= 1) return false;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", n - 2, std::fabs(v));
    Decimal d = Split(buf);
    d.digits.resize(static_cast<size_t>(n - 1), '0');
    const long long m = std::atoll(d.digits.c_str());
    for (long long c = m - 1; c <= m + 1; c++) {
        std::snprintf(buf, sizeof buf, "%llde%d", c, d.point - (n - 1));
        if (std::strtod(buf, nullptr) == std::fabs(v)) return true;
    }
    return false;
}

// Doubles of every kind: random bit patterns (all magnitudes, subnormals,
// NaNs with payloads), integers, powers of two, short decimals and the
// neighbours of the powers of ten where the layout switches.
std::vector<double> Samples(unsigned seed, size_t randomCount) {
    std::mt19937_64 rng(seed);
    std::vector<double> v;
    for (size_t i = 0; i < randomCount; i++) v.push_back(FromBits(rng()));
    for (size_t i = 0; i < randomCount / 4; i++) v.push_back(FromBits(rng() & ((uint64_t{1} << 52) - 1)));
    for (size_t i = 0; i < randomCount / 4; i++) {
        v.push_back(static_cast<double>(static_cast<int64_t>(rng()) >> (rng() % 64)));
    }
    for (int e = -1074; e <= 1023; e++) {
        v.push_back(std::ldexp(1.0, e));
        v.push_back(-std::ldexp(1.0, e));
    }
    char buf[64];
    for (size_t i = 0; i < randomCount / 4; i++) {
        unsigned long long limit = 10;
        for (int d = static_cast<int>(rng() % 17); d > 0; d--) limit *= 10;
        std::snprintf(buf, sizeof buf, "%llue%d", rng() % limit, static_cast<int>(rng() % 640) - 330);
        v.push_back(std::strtod(buf, nullptr));
    }
    for (int k = -325; k <= 309; k++) {
        std::snprintf(buf, sizeof buf, "1e%d", k);
        double p = std::strtod(buf, nullptr);
        for (double x : {p, std::nextafter(p, 0.0), std::nextafter(p, INFINITY)}) {
            v.push_back(x);
            v.push_back(-x);
        }
    }
    for (double x : {0.0, -0.0, double(INFINITY), double(-INFINITY), double(NAN), double(-NAN), 5e-324, 2.2250738585072014e-308,
                     1.7976931348623157e308, 9.999999999999999e-5, 9.999999999999999e16}) {
        v.push_back(x);
    }
    return v;
}

// The layout depends on the decimal exponent and the number of digits: for
// every exponent a double has and every digit count 1 to 17, a random number
// of that many digits, of either sign.
std::vector<double> EveryLayout(unsigned seed) {
    std::mt19937_64 rng(seed);
    std::vector<double> v;
    for (int point = -323; point <= 309; point++) {
        for (int n = 1; n <= 17; n++) {
            std::string digits = "0.";
            for (int i = 0; i < n; i++) {
                digits += static_cast<char>('0' + (i == 0 || i == n - 1 ? 1 + rng() % 9 : rng() % 10));
            }
            const double x = std::strtod((digits + "e" + std::to_string(point)).c_str(), nullptr);
            if (x == 0 || std::isinf(x)) continue;
            v.push_back(rng() % 2 ? -x : x);
        }
    }
    return v;
}

// The host (8.6.13) panics printing 2^-87 at precisions 15 to 17; such
// samples are left out wherever the host prints at those precisions.
std::vector<double> HostPrintable(std::vector<double> v) {
    const double bad = std::ldexp(1.0, -87);
    for (double &x : v) {
        if (std::fabs(x) == bad) x = 0.5;
    }
    return v;
}

// Sets the host's precision for the lifetime of the guard.
class Precision {
  public:
    Precision(Tcl_Interp *interp, int p) : interp_(interp) { Set(std::to_string(p)); }
    ~Precision() { Set("0"); }
  private:
    void Set(const std::string &p) {
        EXPECT_TRUE(Tcl_SetVar(interp_, "tcl_precision", p.c_str(), TCL_GLOBAL_ONLY)) << p;
    }
    Tcl_Interp *interp_;
};

class DoubleText : public MorlixTest {};

// Wherever the host's text reads back and is no longer than needed, the text
// is the host's byte for byte; elsewhere it reads back, is shorter or the
// host's does not read back, and no shorter text does.  The host's own texts
// always come back from their digits through LayOutDouble: same layout.
TEST_F(DoubleText, ShortestInTheHostsLayout) {
    Precision p(interp_, 0);
    std::vector<double> values = Samples(11, 8000);
    for (double x : EveryLayout(16)) values.push_back(x);
    for (double v : values) {
        const std::string own = Shortest(v), host = Host(v);
        ASSERT_LE(own.size(), morlix::kDoubleTextMax);
        if (std::isnan(v) || std::isinf(v) || v == 0) {
            ASSERT_EQ(own, host) << std::hexfloat << v;
            continue;
        }
        const Decimal h = Split(host), o = Split(own);
        char relaid[64];
        ASSERT_EQ(std::string(relaid, LayOutDouble(relaid, h.negative, h.digits.data(),
                                                   static_cast<int>(h.digits.size()), h.point)),
                  host);
        ASSERT_TRUE(ReadsBack(own, v)) << own;
        ASSERT_FALSE(ShorterExists(v, static_cast<int>(o.digits.size()))) << own;
        if (own != host && ReadsBack(host, v)) {
            ASSERT_LT(o.digits.size(), h.digits.size()) << own << " host " << host;
        }
    }
}

TEST_F(DoubleText, KnownTexts) {
    Precision p(interp_, 0);
    struct { double v; const char *text; } cases[] = {
        {1.0, "1.0"}, {-2.5, "-2.5"}, {0.1, "0.1"}, {0.1 + 0.2, "0.30000000000000004"}, {100.0, "100.0"}, {0.0001, "0.0001"},
        {1e-5, "1e-5"}, {1.25e-5, "1.25e-5"}, {1e16, "10000000000000000.0"},
        {1.2345678901234567e16, "12345678901234568.0"}, {1e17, "1e+17"},
        {1.5e300, "1.5e+300"}, {5e-324, "5e-324"}, {1.7976931348623157e308, "1.7976931348623157e+308"},
        {0.0, "0.0"}, {-0.0, "-0.0"}, {INFINITY, "Inf"}, {-INFINITY, "-Inf"},
        {FromBits(0x7ff8000000000000ull), "NaN"}, {FromBits(0xfff8000000000000ull), "-NaN"},
        {FromBits(0x7ff0000000000001ull), "NaN(1)"}, {FromBits(0xfffc0000000000abull), "-NaN(40000000000ab)"},
        // Powers of two whose host text reads back as another double.
        {std::ldexp(1.0, 64), "1.8446744073709552e+19"}, {std::ldexp(1.0, 65), "3.6893488147419103e+19"},
        {std::ldexp(1.0, -1017), "7.120236347223045e-307"},
    };
    for (auto &tc : cases) {
        EXPECT_EQ(Shortest(tc.v), tc.text);
        char buf[morlix::kDoubleWriteRoom];
        EXPECT_EQ(std::string(buf, DoubleWriter().Write(buf, tc.v)), tc.text);
    }
}

// At every precision but 0 the host prints, also inside arrays and complex numbers.
TEST_F(DoubleText, OtherPrecisionsAreTheHosts) {
    EXPECT_TRUE(DoubleWriter().Shortest());
    const std::vector<double> values = HostPrintable(Samples(12, 2000));
    for (int prec = 1; prec <= 17; prec++) {
        Precision p(interp_, prec);
        EXPECT_FALSE(DoubleWriter().Shortest()) << prec;
        if (prec != 12 && prec != 17) continue;
        for (double v : values) {
            char buf[morlix::kDoubleWriteRoom];
            ASSERT_EQ(std::string(buf, DoubleWriter().Write(buf, v)), Host(v));
        }
    }
    EXPECT_TRUE(DoubleWriter().Shortest());
}

// The string form of a canonical array of the given shape from its element
// texts: every axis but the first is one level of braces, length 1 included.
std::string Nested(const std::vector<std::string> &texts, const std::vector<int> &dims, size_t axis,
                   size_t &next) {
    std::string s;
    for (int i = 0; i < dims[axis]; i++) {
        if (i) s += ' ';
        s += axis + 1 == dims.size() ? texts[next++] : "{" + Nested(texts, dims, axis + 1, next) + "}";
    }
    return s;
}

std::string Nested(const std::vector<std::string> &texts, std::vector<int> dims) {
    size_t next = 0;
    return Nested(texts, dims, 0, next);
}

std::string ComplexText(NumArray_Complex c, std::string (*text)(double)) {
    std::string re = text(c.re), im = text(c.im);
    return re + (im[0] == '-' ? "" : "+") + im + "i";
}

// Reads text as an array; the elements as stored.
template <typename T> std::vector<T> ReadBack(const std::string &text) {
    Tcl_Obj *o = Tcl_NewStringObj(text.c_str(), -1);
    Tcl_IncrRefCount(o);
    std::vector<T> out;
    if (Tcl_ConvertToType(nullptr, o, &NumArrayTclType) == TCL_OK) {
        NumArrayInfo *info = NumArrayGetInfoFromObj(nullptr, o);
        const T *p = reinterpret_cast<const T *>(NumArrayGetPtrFromObj(nullptr, o));
        int64_t count = 1;
        for (int k = 0; k < info->nDim; k++) count *= info->dims[k];
        if (info->type == (sizeof(T) == 8 ? NumArray_TypeDouble : NumArray_TypeComplex)) out.assign(p, p + count);
    }
    Tcl_DecrRefCount(o);
    return out;
}

// The string form of a double matrix and of its transposed view: the nested
// list of the element texts, reading back to the same bits.
TEST_F(DoubleText, ArrayStringForm) {
    const int m = 37, n = 23;
    std::vector<double> values = HostPrintable(Samples(13, 400));
    Tcl_Obj *a = NumArrayNewMatrix(NumArray_TypeDouble, m, n);
    Tcl_IncrRefCount(a);
    double *p = reinterpret_cast<double *>(NumArrayGetPtrFromObj(nullptr, a));
    for (int i = 0; i < m * n; i++) p[i] = values[(i * 7919) % values.size()];
    NumArrayInfo *t = DupNumArrayInfo(NumArrayGetInfoFromObj(nullptr, a));
    std::swap(t->dims[0], t->dims[1]);
    std::swap(t->pitches[0], t->pitches[1]);
    t->canonical = 0;
    Tcl_Obj *at = Tcl_NewObj();
    Tcl_IncrRefCount(at);
    NumArraySetInternalRep(at, NumArrayGetSharedBufferFromObj(nullptr, a), t);

    for (int prec : {0, 12, 17}) {
        SCOPED_TRACE(prec);
        Precision guard(interp_, prec);
        std::string (*text)(double) = prec == 0 ? Shortest : Host;
        std::vector<std::string> rows, cols;
        for (int i = 0; i < m * n; i++) rows.push_back(text(p[i]));
        for (int j = 0; j < n; j++) {
            for (int i = 0; i < m; i++) cols.push_back(text(p[i * n + j]));
        }
        const std::string s = Str(a);
        EXPECT_EQ(s, Nested(rows, {m, n}));
        EXPECT_EQ(Str(at), Nested(cols, {n, m}));
        if (prec == 12) continue;
        std::vector<double> back = ReadBack<double>(s);
        ASSERT_EQ(back.size(), static_cast<size_t>(m * n));
        for (int i = 0; i < m * n; i++) ASSERT_EQ(Bits(back[i]), ReadBackBits(p[i])) << rows[i];
    }
    Tcl_DecrRefCount(at);
    Tcl_DecrRefCount(a);
}

// Rows longer than the printer's blocks, axes of length 1 and ints at their ends.
TEST_F(DoubleText, LongRowsAndNesting) {
    std::vector<double> values = Samples(15, 1000);
    struct { NumArrayType type; std::vector<int> dims; } cases[] = {
        {NumArray_TypeInt, {3001}}, {NumArray_TypeDouble, {2, 1, 1500}},
        {NumArray_TypeDouble, {1, 3, 1, 2}}, {NumArray_TypeInt, {2, 2, 1}},
    };
    for (auto &tc : cases) {
        std::vector<int> shape = tc.dims;
        Tcl_Obj *a = Tcl_NewObj();
        Tcl_IncrRefCount(a);
        NumArrayInfo *info = CreateNumArrayInfo(static_cast<int>(shape.size()), shape.data(), tc.type);
        NumArraySharedBuffer *buf = NumArrayNewSharedBuffer(info->bufsize);
        NumArraySetInternalRep(a, buf, info);
        std::vector<std::string> texts;
        for (int i = 0; i < info->bufsize / 8; i++) {
            if (tc.type == NumArray_TypeInt) {
                const NaWideInt ends[] = {INT64_MIN, INT64_MAX, -1, 0, 7};
                NaWideInt v = ends[i % 5] + (i % 5 == 4 ? i : 0);
                reinterpret_cast<NaWideInt *>(buf->data)[i] = v;
                texts.push_back(std::to_string(v));
            } else {
                double v = values[(i * 31) % values.size()];
                reinterpret_cast<double *>(buf->data)[i] = v;
                texts.push_back(Shortest(v));
            }
        }
        EXPECT_EQ(Str(a), Nested(texts, shape)) << shape.size();
        Tcl_DecrRefCount(a);
    }
}

// Both parts of a complex number through the same formatter: in a complex
// array, in a "complex" value and through NumArray_PrintComplex.
TEST_F(DoubleText, ComplexTextForm) {
    std::vector<double> values = HostPrintable(Samples(14, 400));
    std::vector<NumArray_Complex> cs;
    for (size_t i = 0; i + 1 < values.size(); i += 2) {
        // The complex reader is strtod, which does not read the host's NaN payloads.
        if (std::isnan(values[i]) || std::isnan(values[i + 1])) continue;
        cs.push_back({values[i], values[i + 1]});
    }
    cs.push_back({std::ldexp(1.0, 64), -std::ldexp(1.0, -1017)});
    cs.push_back({1.0, -NAN});
    cs.push_back({NAN, INFINITY});
    const int n = static_cast<int>(cs.size());
    Tcl_Obj *a = NumArrayNewVector(NumArray_TypeComplex, n);
    Tcl_IncrRefCount(a);
    memcpy(NumArrayGetPtrFromObj(nullptr, a), cs.data(), cs.size() * sizeof cs[0]);
    for (int prec : {0, 12, 17}) {
        SCOPED_TRACE(prec);
        Precision guard(interp_, prec);
        std::string (*text)(double) = prec == 0 ? Shortest : Host;
        std::vector<std::string> texts;
        for (auto &c : cs) {
            texts.push_back(ComplexText(c, text));
            char buf[NUMARRAY_COMPLEX_SPACE];
            NumArray_PrintComplex(buf, c);
            ASSERT_EQ(buf, texts.back());
            Tcl_Obj *o = NumArray_NewComplexObj(c);
            Tcl_IncrRefCount(o);
            ASSERT_EQ(Tcl_GetString(o), texts.back());
            Tcl_DecrRefCount(o);
        }
        const std::string s = Str(a);
        EXPECT_EQ(s, Nested(texts, {n}));
        if (prec == 12) continue;
        std::vector<NumArray_Complex> back = ReadBack<NumArray_Complex>(s);
        ASSERT_EQ(back.size(), cs.size());
        for (int i = 0; i < n - 2; i++) {
            ASSERT_EQ(Bits(back[i].re), Bits(cs[i].re)) << texts[i];
            ASSERT_EQ(Bits(back[i].im), Bits(cs[i].im)) << texts[i];
        }
    }
    EXPECT_EQ(ComplexText(cs[n - 3], Shortest), "1.8446744073709552e+19-7.120236347223045e-307i");
    EXPECT_EQ(ComplexText(cs[n - 2], Shortest), "1.0-NaNi");
    Tcl_DecrRefCount(a);
}

} // namespace
