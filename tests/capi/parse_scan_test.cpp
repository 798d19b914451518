// The text scanner of the array parser against the list walk it stands in
// for: random texts (every number form of the host, regular and ragged
// nesting, braces, quotes, backslashes, non-ASCII) must give the same type,
// shape, element bits and message both ways.
#include "fixture.h"

#include "morlixInt.h"
#include "core/doubletext.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

class TextGen {
  public:
    explicit TextGen(uint64_t seed) : rng_(seed) {}

    // A nested list of a random shape; noisy texts are spoiled now and then,
    // clean ones hold only what the scanner reads.
    std::string Text() {
        noisy_ = Pick(2) == 0;
        kind_ = Pick(4);  // mostly ints, mostly doubles, mostly doubles, anything
        const int nDim = Pick(8) == 0 ? 17 + Pick(5) : 1 + Pick(4);
        std::vector<int> dims(nDim);
        for (int &d : dims) d = nDim > 6 ? 1 + (Pick(6) == 0) : 1 + Pick(4);
        Unbalance(dims);
        std::string s = Space(true);
        List(s, dims, 0, true);
        s += Space(true);
        return s;
    }

  private:
    unsigned Pick(unsigned n) { return static_cast<unsigned>(rng_() % n); }

    // Now and then the lists of one axis below the top get lengths that
    // differ but keep their sum, so that the element count still fills the
    // box: one list gives an item to another.
    void Unbalance(const std::vector<int> &dims) {
        lengths_.clear();
        raggedAxis_ = 0;
        if (dims.size() < 2 || Pick(8) != 0) return;
        const size_t k = 1 + Pick(static_cast<unsigned>(dims.size() - 1));
        size_t lists = 1;
        for (size_t i = 0; i < k; i++) lists *= static_cast<size_t>(dims[i]);
        if (lists < 2 || lists > 4096) return;
        lengths_.assign(lists, dims[k]);
        const size_t from = Pick(static_cast<unsigned>(lists));
        const size_t to = (from + 1 + Pick(static_cast<unsigned>(lists - 1))) % lists;
        if (lengths_[from] < 2 && Pick(2)) return;  // an empty list now and then
        lengths_[from]--;
        lengths_[to]++;
        raggedAxis_ = k;
        next_ = 0;
    }
    bool Noise(unsigned n) { return noisy_ && Pick(n) == 0; }

    // Every list white space character; a non-ASCII space in noisy texts.
    std::string Space(bool optional) {
        static const char *const spaces[] = {" ", " ", " ", "\t", "\n", "\v", "\f", "\r", "\xc2\xa0"};
        std::string s;
        // Between elements there is at least one space, or two numbers would run together into
        // one; next to braces there may be none.
        const unsigned n = optional ? Pick(3) : 1 + (Pick(4) == 0);
        for (unsigned i = 0; i < n; i++) s += spaces[Noise(20) ? 8 : Pick(8)];
        return s;
    }

    void List(std::string &s, const std::vector<int> &dims, size_t k, bool top) {
        if (k == dims.size()) {
            Leaf(s);
            return;
        }
        int n = dims[k];
        if (raggedAxis_ == k && k > 0 && next_ < lengths_.size()) n = lengths_[next_++];
        if (Noise(40)) n += Pick(2) ? 1 : -1;  // ragged
        if (!top) s += '{';
        s += Space(true);
        for (int i = 0; i < n; i++) {
            if (i) s += Space(false);
            if (Pick(noisy_ ? 60 : 400) == 0) {
                Leaf(s);  // a leaf standing for a list
            } else if (k + 1 < dims.size() && Noise(80)) {
                s += "{}";
            } else {
                List(s, dims, k + 1, false);
            }
        }
        s += Space(true);
        if (!top) s += '}';
        if (Noise(150)) s += Pick(2) ? "}" : "{";
        if (Noise(150)) s += "x";
    }

    void Leaf(std::string &s) {
        const std::string n = Number();
        unsigned form = Pick(12);
        if (form == 2 && !noisy_ && Pick(8)) form = 4;  // {{n}} is a list where a leaf belongs
        switch (form) {
        case 0: s += "{" + n + "}"; break;
        case 1: s += "{" + Space(true) + n + Space(true) + "}"; break;
        case 2: s += "{{" + n + "}}"; break;
        case 3:
            // Quotes appear only in noisy texts; otherwise the number is written bare through the
            // default case.
            if (Noise(4)) {
                s += "\"" + n + "\"";
                break;
            }
            [[fallthrough]];
        default: s += n;
        }
    }

    std::string Digits(int n, bool lead) {
        std::string d;
        // Without lead the first digit is 1 to 9, as a leading zero would make the number one the
        // scanner hands over, like 017.
        for (int i = 0; i < n; i++) d += static_cast<char>('0' + (i == 0 && !lead ? 1 + Pick(9) : Pick(10)));
        return d;
    }

    std::string Sign() {
        switch (Pick(6)) {
        case 0: return "-";
        case 1: return "+";
        default: return "";
        }
    }

    std::string Int() {
        // Clean texts draw 4 to 9 and so skip the cases with prefixes, leading zeros and edge
        // values.
        switch (noisy_ ? Pick(10) : 4 + Pick(6)) {
        case 0: return "0" + Digits(1 + Pick(3), true);  // octal, or an invalid one
        case 1: {
            static const char *const forms[] = {"0x1F", "0X10", "0o17", "0b101", "0B11", "0d12",
                                                "0x", "0o8", "1_000", "00"};
            // The argument of Pick() is the table's length written by hand, here and in the other
            // tables: a new entry is never drawn until the number grows with it.
            return Sign() + forms[Pick(10)];
        }
        case 2: {
            static const char *const edges[] = {"9223372036854775807", "9223372036854775808",
                                                "-9223372036854775808", "-9223372036854775809",
                                                "18446744073709551615", "18446744073709551616",
                                                "0", "-0", "+0"};
            return edges[Pick(9)];
        }
        case 3: return Sign() + Digits(19 + Pick(12), false);  // beyond 64 bits, mostly
        // With 19 digits the value may still pass 9223372036854775807, so clean texts also meet
        // integers that do not fit.
        case 4: return Sign() + Digits(17 + Pick(3), false);  // near the ends of the range
        default: return Sign() + Digits(1 + Pick(Pick(2) ? 4 : 18), false);
        }
    }

    std::string Double() {
        char buf[64];
        const unsigned form = Pick(16);
        switch (form == 2 && !noisy_ ? 12 : form) {  // the named forms are mostly for the list walk
        case 0: {
            // Any double at all (and so Inf and NaN), in shortest and longest forms.
            uint64_t bits = rng_();
            double d;
            memcpy(&d, &bits, sizeof d);
            snprintf(buf, sizeof buf, Pick(2) ? "%.17g" : "%.15g", d);
            return buf;
        }
        case 1: {
            // Subnormals and the smallest normals.
            double d = ldexp(static_cast<double>(rng_() >> 11), -1074 - 53 + static_cast<int>(Pick(120)));
            snprintf(buf, sizeof buf, "%.*g", static_cast<int>(1 + Pick(20)), d);
            return buf;
        }
        case 2: {
            static const char *const forms[] = {
                "Inf", "-Inf", "inf", "Infinity", "-infinity", "NaN", "nan", "-NaN", "NaN(1)",
                "1e400", "-1e400", "1e-400", "2.4703282292062328e-324", "2.4703282292062327e-324",
                "1.7976931348623158e308", "1.7976931348623159e308", "-0.0", "0.0", "-0.0e5",
                ".5", "5.", "-.5", "+.5", "5.e3", "1e", "1e+", "1.5.5", "--1", "0x1p3", "1,5"};
            return forms[Pick(30)];
        }
        case 3: return Sign() + Digits(1 + Pick(3), true) + "." + Digits(1 + Pick(3), true);
        case 4: return Sign() + Digits(20 + Pick(30), false) + "." + Digits(Pick(40) + 1, true);  // long mantissas
        case 5: {
            // Beyond the digits the host reads right, with an exponent that
            // puts the value anywhere in the range or beyond it.
            std::string s = Sign() + Digits(1 + Pick(3), false) + "." + Digits(300 + Pick(100), true);
            return s + "e" + std::to_string(static_cast<int>(Pick(700)) - 350);
        }
        case 6: {
            // A neighbour of a power of two, in the printer's text or with 17 digits.
            double d = ldexp(1.0, static_cast<int>(Pick(2098)) - 1074);
            if (Pick(3)) d = nextafter(d, Pick(2) ? 0.0 : HUGE_VAL);
            if (Pick(4)) {
                char text[morlix::kDoubleWriteRoom];
                return Sign() + std::string(text, morlix::WriteShortestDouble(text, d));
            }
            snprintf(buf, sizeof buf, "%.17g", d);
            return buf;
        }
        case 12: {
            static const char *const words[] = {"Inf", "-Inf", "NaN", "-NaN"};  // the printer's
            return words[Pick(4)];
        }
        default: {
            std::string s = Sign() + Digits(1 + Pick(8), false);
            if (Pick(3)) s += "." + Digits(1 + Pick(17), true);
            if (Pick(2)) {
                s += Pick(2) ? "e" : "E";
                s += Sign() + std::to_string(static_cast<int>(Pick(640)) - 330);
            }
            return s;
        }
        }
    }

    std::string Other() {
        static const char *const forms[] = {"1+2i", "3i", "-3I", "1e3-2.5e-1I", "1+infi", "abc",
                                            "1\\ 2", "\\x31", "$x", "[1]", "1;", "\xc3\xa9",
                                            "1\xc3\xa9", "#1", "1i", "{1 2", "\"1 2\""};
        return forms[Pick(17)];
    }

    std::string Number() {
        switch (kind_) {
        case 0: return Pick(30) ? Int() : Double();
        case 1: return Pick(4) ? Double() : Int();
        case 2: return Pick(10) ? Double() : Int();
        default:
            switch (Pick(10)) {
            case 0: return noisy_ ? Other() : Int();
            case 1: case 2: case 3: return Double();
            default: return Int();
            }
        }
    }

    std::mt19937_64 rng_;
    std::vector<int> lengths_;
    size_t raggedAxis_ = 0, next_ = 0;
    unsigned kind_ = 0;
    bool noisy_ = true;
};

// What a conversion gave: the type, shape and element bytes, or the message.
std::string Outcome(Tcl_Interp *interp, Tcl_Obj *obj, int code) {
    // The message lives in the interpreter, so it must be read before another conversion replaces
    // it.
    if (code != TCL_OK) return "error: " + std::string(Tcl_GetStringResult(interp));
    NumArrayInfo *info = NumArrayGetInfoFromObj(nullptr, obj);
    std::string s = "type " + std::to_string(info->type) + " dims";
    for (int k = 0; k < info->nDim; k++) s += " " + std::to_string(info->dims[k]);
    const char *data = NumArrayGetPtrFromObj(nullptr, obj);
    const size_t n = static_cast<size_t>(morlix::ElementCount(info)) * NumArrayType_SizeOf(info->type);
    char hex[3];
    s += " bytes ";
    for (size_t i = 0; i < n; i++) {
        // Without the cast a signed char of 0x80 would print as ffffff80, cut to "ff" by the
        // buffer, and different bytes would look alike.
        snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(data[i]));
        s += hex;
    }
    return s;
}

// A counted new value with the text.
class Text {
  public:
    explicit Text(const std::string &t) : obj_(Tcl_NewStringObj(t.data(), static_cast<int>(t.size()))) {
        // A new value starts with a count of 0; this reference keeps it alive until the
        // destructor. A copy would release the same reference twice, hence the deleted
        // constructor.
        Tcl_IncrRefCount(obj_);
    }
    Text(const Text &) = delete;
    ~Text() { Tcl_DecrRefCount(obj_); }
    Tcl_Obj *get() const { return obj_; }
  private:
    Tcl_Obj *obj_;
};

class ParseScanTest : public MorlixTest {};

TEST_F(ParseScanTest, ScannerAgreesWithListWalkOnRandomTexts) {
    TextGen gen(20261221);
    const int kTexts = 12000;
    int scanned = 0;
    for (int i = 0; i < kTexts && !HasFailure(); i++) {
        const std::string text = gen.Text();
        // Each way needs its own value, because a conversion stays with the value and
        // Tcl_ConvertToType does nothing if the type is already there.
        Text walk(text), conv(text), scan(text);
        Tcl_ResetResult(interp_);
        // The parse is an argument, so it has finished before Outcome() looks at the value or the
        // message.
        const std::string want = Outcome(interp_, walk.get(), ParseNumArrayListWalk(interp_, walk.get()));
        Tcl_ResetResult(interp_);
        const std::string got =
            Outcome(interp_, conv.get(), Tcl_ConvertToType(interp_, conv.get(), &NumArrayTclType));
        EXPECT_EQ(got, want) << "text: " << text;
        if (ScanNumArrayText(scan.get())) {
            scanned++;
            // TCL_OK never yields an "error:" text, so this also fails if the scanner takes a text
            // that the list walk rejects.
            EXPECT_EQ(Outcome(interp_, scan.get(), TCL_OK), want) << "text: " << text;
            EXPECT_EQ(std::string(Tcl_GetString(scan.get())), text);
        } else {
            // A refusal must leave the value without a type, still a plain string for the list
            // walk to start from.
            EXPECT_EQ(scan.get()->typePtr, nullptr) << "text: " << text;
        }
    }
    // The generator must reach the scanner often, or the comparison proves little.
    EXPECT_GT(scanned, kTexts / 4);
}

TEST_F(ParseScanTest, ScannerHandsOverWhatItIsUnsureOf) {
    const struct {
        const char *text;
        int scanned;
    } cases[] = {
        {"1 2 3", 1},           {"{1 2} {3 4}", 1},   {"{{5}} 6", 1},      {"{ 5 }", 1},
        {"-0 +1 -0.0 1e5", 1},  {"017", 0},           {"0x10", 0},         {"00", 0},
        {".5", 1},              {"5.", 1},            {"1e400", 1},        {"1e-400", 1},
        {"9223372036854775808", 0}, {"1+2i", 0},
        // The printer's words for infinities and NaN, and no other spelling.
        {"Inf -Inf NaN -NaN", 1}, {"1 {NaN 2}", 0},    {"{Inf} {-NaN}", 1}, {"+Inf", 0},
        {"inf", 0},             {"Infinity", 0},      {"-nan", 0},         {"NaN(1)", 0},
        {"NaNx", 0},            {"1 NaN(1f)", 0},     {"1.5 Inf.5", 0},    {"-", 0},
        // Ragged texts whose element count would fill a box.
        {"{1 2 3} {4 5} {6 7 8 9}", 0}, {"{{1 2} {3 4}} {{5 6 7 8}}", 0},
        {"{1 2 3} {4 5 6 7} {8 9}", 0}, {"{{1 2} {3 4 5}} {{6 7} {8}}", 0},
        // The first word decides before the whole text is counted.
        {"abc 1 2", 0},         {"{{x}} 1", 0},       {"  {{ 1.5}} {{2}}", 1},
        {"", 0},                {"{}", 0},            {"{1 2} 3", 0},      {"{1 2} {3}", 0},
        {"1 {2 3}", 0},         {"{1}2", 0},          {"1\xc2\xa0" "2", 0}, {"\"1\"", 0},
        {"1\\ 2", 0},           {"{1 2", 0},          {"1 }", 0},          {"1{2", 0},
    };
    for (const auto &c : cases) {
        Text t(c.text);
        EXPECT_EQ(ScanNumArrayText(t.get()), c.scanned) << c.text;
    }
    // Nineteen pairs of braces are 19 axes, the most a value may have.
    const std::string v19 = std::string(19, '{') + "7" + std::string(19, '}');
    Text a(v19), b("{" + v19 + "}");
    ASSERT_EQ(ScanNumArrayText(a.get()), 1);
    EXPECT_EQ(NumArrayGetInfoFromObj(nullptr, a.get())->nDim, 19);
    EXPECT_EQ(ScanNumArrayText(b.get()), 0);
}

// An array of doubles made from the values, with its string form.
Tcl_Obj *DoubleArray(const std::vector<double> &values) {
    Tcl_Obj *a = NumArrayNewVector(NumArray_TypeDouble, static_cast<int>(values.size()));
    memcpy(NumArrayGetPtrFromObj(nullptr, a), values.data(), values.size() * sizeof(double));
    Tcl_IncrRefCount(a);
    Tcl_GetString(a);
    return a;
}

std::vector<double> Elements(Tcl_Obj *obj) {
    NumArrayInfo *info = NumArrayGetInfoFromObj(nullptr, obj);
    const double *p = reinterpret_cast<const double *>(NumArrayGetPtrFromObj(nullptr, obj));
    return std::vector<double>(p, p + morlix::ElementCount(info));
}

bool SameBits(const std::vector<double> &a, const std::vector<double> &b) {
    return a.size() == b.size() && memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// Doubles on both sides of every power of two, and random ones.
std::vector<double> Probes() {
    std::vector<double> v;
    for (int e = -1074; e <= 1023; e++) {
        const double x = ldexp(1.0, e);
        v.push_back(nextafter(x, 0.0));
        v.push_back(x);
        v.push_back(-nextafter(x, HUGE_VAL));
    }
    std::mt19937_64 rng(20270102);
    while (v.size() < 30000) {
        const uint64_t bits = rng();
        double d;
        memcpy(&d, &bits, sizeof d);
        if (std::isfinite(d)) v.push_back(d);
    }
    return v;
}

TEST_F(ParseScanTest, PrintedDoubleArraysReadBackBitForBit) {
    // Inf and NaN among the elements used to send the text to the list walk,
    // whose reader was the host's.
    // A NaN with a payload is still read by the list walk alone.
    double nan, negNan, payload;
    const uint64_t quiet = 0x7ff8000000000000, negQuiet = 0xfff8000000000000, withPayload = 0xfff80000000abcde;
    memcpy(&nan, &quiet, sizeof nan);
    memcpy(&negNan, &negQuiet, sizeof negNan);
    memcpy(&payload, &withPayload, sizeof payload);
    const std::vector<double> probes = Probes();
    const std::vector<std::vector<double>> others = {{}, {HUGE_VAL}, {-HUGE_VAL, nan}, {negNan}, {payload}};
    const size_t chunk = 997;
    for (const auto &other : others) {
        for (size_t i = 0; i < probes.size() && !HasFailure(); i += chunk) {
            std::vector<double> values(probes.begin() + static_cast<ptrdiff_t>(i),
                                       probes.begin() + static_cast<ptrdiff_t>(std::min(probes.size(), i + chunk)));
            values.insert(values.begin() + static_cast<ptrdiff_t>(values.size() / 2), other.begin(), other.end());
            Tcl_Obj *a = DoubleArray(values);
            const std::string text = Tcl_GetString(a);
            Text conv(text), walk(text);
            ASSERT_EQ(Tcl_ConvertToType(interp_, conv.get(), &NumArrayTclType), TCL_OK);
            EXPECT_TRUE(SameBits(Elements(conv.get()), values)) << "chunk " << i << " with " << other.size();
            ASSERT_EQ(ParseNumArrayListWalk(interp_, walk.get()), TCL_OK);
            EXPECT_TRUE(SameBits(Elements(walk.get()), values)) << "chunk " << i << " with " << other.size();
            Tcl_DecrRefCount(a);
        }
    }
}

TEST_F(ParseScanTest, PrintedComplexArraysReadBackBitForBit) {
    const std::vector<double> probes = Probes();
    const size_t n = probes.size() / 2;
    Tcl_Obj *a = NumArrayNewVector(NumArray_TypeComplex, static_cast<int>(n + 2));
    NumArray_Complex *c = reinterpret_cast<NumArray_Complex *>(NumArrayGetPtrFromObj(nullptr, a));
    for (size_t i = 0; i < n; i++) c[i] = NumArray_Complex{probes[i], probes[n + i]};
    c[n] = NumArray_Complex{HUGE_VAL, -HUGE_VAL};
    c[n + 1] = NumArray_Complex{std::nan(""), 1.0};
    Tcl_IncrRefCount(a);
    Text back(Tcl_GetString(a));
    ASSERT_EQ(Tcl_ConvertToType(interp_, back.get(), &NumArrayTclType), TCL_OK);
    ASSERT_EQ(NumArrayGetInfoFromObj(nullptr, back.get())->type, NumArray_TypeComplex);
    EXPECT_EQ(memcmp(NumArrayGetPtrFromObj(nullptr, back.get()), c, (n + 2) * sizeof *c), 0);
    Tcl_DecrRefCount(a);
}

TEST_F(ParseScanTest, ComplexReaderGivesCorrectlyRoundedParts) {
    // The "complex" type reads a real text with the array's real reader, and
    // the parts of a complex text as decimals too.
    const std::string third = "1." + std::string(320, '3') + "e-200";
    const struct {
        std::string text;
        double re, im;
    } cases[] = {
        {third, 1.3333333333333334e-200, 0.0},
        {"8.900295434028805e-308", 8.900295434028805e-308, 0.0},
        {"1.088903574147003e+40", 1.088903574147003e+40, 0.0},
        {third + "-8.900295434028805e-308i", 1.3333333333333334e-200, -8.900295434028805e-308},
        {" 1.088903574147003e+40+" + third + "i", 1.088903574147003e+40, 1.3333333333333334e-200},
        {"-" + third + "I", 0.0, -1.3333333333333334e-200},
        {"0x10+1e400i", 16.0, HUGE_VAL},
    };
    for (const auto &c : cases) {
        Text t(c.text);
        NumArray_Complex z;
        ASSERT_EQ(NumArray_GetComplexFromObj(nullptr, t.get(), &z), 0) << c.text;
        EXPECT_EQ(z.re, c.re) << c.text;
        EXPECT_EQ(z.im, c.im) << c.text;
    }
}

TEST_F(ParseScanTest, StringFormKeepsLittleSlack) {
    // Texts whose elements are shorter or longer than the sampled ones
    // suggest (the first column of g is sampled, the rest is three times
    // longer), large enough that the buffer is estimated, and small ones;
    // each must also read back as the elements it was made from.
    ASSERT_EQ(Eval("set g [numarray + [numarray constfill 0.1 256 1000] 0.2]\n"
                   "for {set i 0} {$i < 256} {incr i} {numarray set g $i 0 1.0}"),
              "");
    const char *const scripts[] = {
        "numarray constfill 1.5 300 300",
        "numarray + [numarray constfill 0.1 200 200] [numarray constfill 1 200 200]",
        "numarray ./ [numarray + [numarray constfill 1 1000 50] 0] 7.0",
        "numarray reshape [numarray concat [numarray constfill 1e-300 30000] [numarray constfill 1 90000] 0] "
        "120000",
        "numarray reshape [numarray concat [numarray constfill 1 90000] [numarray constfill 1e-300 30000] 0] "
        "120000",
        "set g",
        "numarray transpose $g",
        "numarray + $g 1i",
        "numarray create {{1 2} {3 4}}",
        "numarray + 1.5 0",
        "numarray + {1+2i 3.25-1e-300i} 0",
        "numarray + [numarray constfill 7 100 100] 1",
    };
    for (const char *script : scripts) {
        ASSERT_EQ(Tcl_EvalEx(interp_, script, -1, TCL_EVAL_GLOBAL), TCL_OK) << Tcl_GetStringResult(interp_);
        Tcl_Obj *v = Tcl_GetObjResult(interp_);
        Tcl_IncrRefCount(v);
        int len;
        Tcl_InvalidateStringRep(v);
        const char *text = Tcl_GetStringFromObj(v, &len);
        const size_t slack = morlixLastTextCapacity - 1 - static_cast<size_t>(len);
        EXPECT_LE(slack, static_cast<size_t>(len) / 8) << script;
        Text back(std::string(text, static_cast<size_t>(len)));
        const std::string first(text, static_cast<size_t>(len));
        ASSERT_EQ(Tcl_ConvertToType(interp_, back.get(), &NumArrayTclType), TCL_OK) << script;
        // Read back and printed again, the text is the same.
        EXPECT_EQ(Str(back.get()), first) << script;
        Tcl_DecrRefCount(v);
    }
}

} // namespace
