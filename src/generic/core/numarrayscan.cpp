/*
 * numarrayscan.cpp --
 *
 *	A direct scanner for the common text of an array: list white space,
 *	regularly nested braces, plain decimal numbers and the printer's words
 *	for infinities and NaN.  It reads the string in one pass without making
 *	a Tcl value per element.  It gives exactly what the list walk of the
 *	"NumArray" type gives; at the first text it is not sure of (any other
 *	character or number form, ragged nesting, an empty list, too deep a
 *	nesting) it gives up, leaving the value as it was, and the list walk
 *	decides, messages included.
 */

#include "morlixInt.h"

#include "doubletext.h"

using namespace morlix;

namespace {

// The characters that separate list elements; the host's number reader takes
// the same six as leading and trailing white space.
inline bool IsListSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
inline bool IsDigit(unsigned char c) { return static_cast<unsigned>(c - '0') < 10u; }

inline unsigned char IsSeparator(unsigned char c) {
    return (c == ' ') | (static_cast<unsigned char>(c - '\t') < 5) | (c == '{') | (c == '}');
}

/* An upper bound of the element count: the runs of bytes that are neither white space nor braces. */
size_t CountWords(const unsigned char *s, size_t n) {
    // Bitwise tests on each byte and its predecessor, summed in bytes over
    // blocks of 255, so that the loop vectorises.
    if (n == 0) return 0;
    size_t count = IsSeparator(s[0]) ^ 1u;
    for (size_t i = 1; i < n;) {
        const size_t m = n - i < 255 ? n - i : 255;
        unsigned char block = 0;
        for (size_t j = 0; j < m; j++) block += IsSeparator(s[i + j - 1]) & (IsSeparator(s[i + j]) ^ 1u);
        count += block;
        i += m;
    }
    return count;
}

class Scanner {
  public:
    Scanner(const char *s, size_t n, NaWideInt *out)
        : p_(reinterpret_cast<const unsigned char *>(s)), end_(p_ + n), out_(out) {}

    // Reads the whole text; false when the list walk must decide.
    bool Run();

    int nDim() const { return nDim_; }
    const int *dims() const { return dims_; }
    size_t count() const { return nOut_; }
    bool isDouble() const { return double_; }

  private:
    bool AtSeparator(const unsigned char *q, int depth) const {
        // After a word or a closing brace: white space, the end of the
        // enclosing braces, or the end of the text at the top.
        if (q == end_) return depth == 0;
        return IsListSpace(*q) || (*q == '}' && depth > 0);
    }
    const unsigned char *Leaf(const unsigned char *a, int depth);
    const unsigned char *Number(const unsigned char *a);
    bool CloseList(int depth);

    const unsigned char *p_;
    const unsigned char *const end_;
    NaWideInt *const out_;
    size_t nOut_ = 0;
    bool double_ = false;
    int nDim_ = -1;
    int dims_[kMaxAxes] = {};
    int counts_[kMaxAxes] = {};
    bool known_[kMaxAxes] = {};
};

/* The values the host gives the words the printer writes for infinities and NaN. */
struct NamedValues {
    double inf, negInf, nan, negNan;
};

double HostValue(const char *word) {
    Tcl_Obj *obj = Tcl_NewStringObj(word, -1);
    Tcl_IncrRefCount(obj);
    double d = 0.0;
    myTcl_GetDoubleFromObj(nullptr, obj, &d);
    Tcl_DecrRefCount(obj);
    return d;
}

const NamedValues &Named() {
    static const NamedValues v{HostValue("Inf"), HostValue("-Inf"), HostValue("NaN"), HostValue("-NaN")};
    return v;
}

/* A number read from text: an int or a double. */
struct WordValue {
    bool isDouble;
    NaWideInt i;
    double d;
};

/*
 * One number from a, as the host's readers give it: an integer within the
 * signed 64-bit range; a decimal form with a point or an exponent, whose
 * value is its correctly rounded double as in every reader of decimals; or
 * one of the words the printer writes for infinities and NaN.  Returns the
 * end of the number, or null for what is left to the host: integers with a
 * leading zero (octal), other bases, integers beyond 64 bits, other spellings
 * of Inf and NaN, NaN with a payload.
 */
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline const unsigned char *ReadWord(const unsigned char *a, const unsigned char *end, WordValue *out) {
    const unsigned char *q = a;
    bool neg = false;
    if (q < end && (*q == '+' || *q == '-')) neg = *q++ == '-';
    const unsigned char *digits = q;
    uint64_t u = 0;
    while (q < end && IsDigit(*q)) u = u * 10 + (*q++ - '0');
    const ptrdiff_t nDigits = q - digits;
    if (q == end || IsListSpace(*q) || *q == '}') {
        if (nDigits == 0 || nDigits > 19 || (nDigits > 1 && *digits == '0')) return nullptr;
        if (u > (neg ? uint64_t{1} << 63 : static_cast<uint64_t>(INT64_MAX))) return nullptr;
        out->isDouble = false;
        out->i = static_cast<NaWideInt>(neg ? 0 - u : u);
        return q;
    }
    out->isDouble = true;
    if (const char *e = ReadDecimalAfterDigits(reinterpret_cast<const char *>(*a == '+' ? a + 1 : a),
                                               reinterpret_cast<const char *>(q),
                                               reinterpret_cast<const char *>(end), &out->d)) {
        return reinterpret_cast<const unsigned char *>(e);
    }
    if (nDigits != 0 || *a == '+' || end - q < 3) return nullptr;
    if (memcmp(q, "Inf", 3) == 0) {
        out->d = neg ? Named().negInf : Named().inf;
        return q + 3;
    }
    if (memcmp(q, "NaN", 3) == 0) {
        out->d = neg ? Named().negNan : Named().nan;
        return q + 3;
    }
    return nullptr;
}

/* Whether a number ends at q: white space, a closing brace or the end of the text follows. */
inline bool EndsWord(const unsigned char *q, const unsigned char *end) {
    return q == end || IsListSpace(*q) || *q == '}';
}

inline const unsigned char *Scanner::Number(const unsigned char *a) {
    WordValue v;
    const unsigned char *q = ReadWord(a, end_, &v);
    if (!q) return nullptr;
    if (!v.isDouble) {
        if (double_) {
            const double d = static_cast<double>(v.i);
            memcpy(&out_[nOut_++], &d, sizeof d);
        } else {
            out_[nOut_++] = v.i;
        }
        return q;
    }
    if (!double_) {
        // The integers read so far become doubles, as a second attempt would read them.
        for (size_t i = 0; i < nOut_; i++) {
            const double w = static_cast<double>(out_[i]);
            memcpy(&out_[i], &w, sizeof w);
        }
        double_ = true;
    }
    memcpy(&out_[nOut_++], &v.d, sizeof v.d);
    return q;
}

/*
 * An item that reads as a number, standing as an element of a list at the
 * given depth.  The first one fixes the number of axes; a later one above the
 * last axis is read as a list as deep as the remaining axes, which gives the
 * same number when all of them have length 1.
 */
inline const unsigned char *Scanner::Leaf(const unsigned char *a, int depth) {
    counts_[depth]++;
    if (nDim_ < 0) {
        nDim_ = depth + 1;
    } else if (depth + 1 < nDim_) {
        for (int k = depth + 1; k < nDim_; k++) {
            if (!known_[k] || dims_[k] != 1) return nullptr;
        }
    }
    return Number(a);
}

/* The end of a list at the given depth: the first one at a depth gives its axis length. */
bool Scanner::CloseList(int depth) {
    if (!known_[depth]) {
        dims_[depth] = counts_[depth];
        known_[depth] = true;
        return true;
    }
    return counts_[depth] == dims_[depth];
}

bool Scanner::Run() {
    int depth = 0;  // the list whose elements are being read
    for (;;) {
        while (p_ < end_ && IsListSpace(*p_)) p_++;
        if (p_ == end_) {
            if (depth != 0 || !CloseList(0)) return false;
            break;
        }
        const unsigned char c = *p_;
        if (c == '}') {
            if (depth == 0 || !CloseList(depth)) return false;
            depth--;
            if (!AtSeparator(++p_, depth)) return false;
            continue;
        }
        if (c == '{') {
            // Braces around one word and white space are a leaf (the readers
            // take the white space); anything else is a list.
            const unsigned char *q = p_ + 1;
            while (q < end_ && IsListSpace(*q)) q++;
            const unsigned char *a = q;
            while (q < end_ && !IsListSpace(*q) && *q != '{' && *q != '}') q++;
            const unsigned char *b = q;
            while (q < end_ && IsListSpace(*q)) q++;
            if (q == end_ || (*q == '}' && b == a)) return false;  // unclosed, or an empty list
            if (*q == '}') {
                if (Leaf(a, depth) != b) return false;
                p_ = q + 1;
                if (!AtSeparator(p_, depth)) return false;
                continue;
            }
            counts_[depth]++;
            depth++;
            if (depth >= (nDim_ < 0 ? kMaxAxes : nDim_)) return false;
            counts_[depth] = 0;
            p_++;
            continue;
        }
        p_ = Leaf(p_, depth);
        if (!p_ || !AtSeparator(p_, depth)) return false;
    }
    if (nDim_ < 0) return false;
    int64_t total = 1;
    for (int k = 0; k < nDim_; k++) total *= dims_[k];
    return static_cast<uint64_t>(total) == nOut_;
}

} // namespace

int ScanNumArrayText(Tcl_Obj *obj) {
    if (!obj->bytes || obj->length <= 0) return 0;
    const size_t n = static_cast<size_t>(obj->length);
    // A text whose first word is not a number the scanner reads is left to
    // the list walk at once, before a pass over the whole text.
    const unsigned char *first = reinterpret_cast<const unsigned char *>(obj->bytes), *end = first + n;
    while (first < end && (IsListSpace(*first) || *first == '{')) first++;
    WordValue v;
    const unsigned char *q = ReadWord(first, end, &v);
    if (!q || !EndsWord(q, end)) return 0;
    const size_t words = CountWords(reinterpret_cast<const unsigned char *>(obj->bytes), n);
    if (words == 0 || words > static_cast<size_t>(INT_MAX) / sizeof(NaWideInt)) return 0;
    NumArraySharedBuffer *buf = NumArrayNewSharedBuffer(static_cast<int>(words * sizeof(NaWideInt)));
    if (!buf) return 0;
    BufferRef hold(buf);
    Scanner scan(obj->bytes, n, reinterpret_cast<NaWideInt *>(buf->data));
    if (!scan.Run() || scan.count() != words) return 0;
    NumArrayInfo *info = CreateNumArrayInfo(scan.nDim(), scan.dims(),
                                            scan.isDouble() ? NumArray_TypeDouble : NumArray_TypeInt);
    InstallArrayRep(obj, buf, info);
    return 1;
}
