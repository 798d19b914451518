/*
 * doubletext.cpp --
 *
 *	Shortest round-trip digits (std::to_chars) in the layout of the host's
 *	double printer.  The host's own shortest digits are wrong for some powers
 *	of two (2^64 prints as text that reads back as another double), so its
 *	digits are not used; its layout is kept so that texts stay the same
 *	wherever the host's were right.
 */

#include "doubletext.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace morlix {

// The host writes d.ddde+X from 10^17 up and below 10^-4, with the exponent
// as a plain signed number (1e-5, 1e+300) and the digit point only when there
// are more digits (1e+17); fixed notation keeps at least one digit after the
// point (1.0, 10000000000000000.0).
static inline bool ExponentForm(int point) { return point < -3 || point > 17; }

static inline char *PutExponent(char *p, int exp10) {
    *p++ = exp10 < 0 ? '-' : '+';
    unsigned e = static_cast<unsigned>(exp10 < 0 ? -exp10 : exp10);
    if (e >= 100) *p++ = static_cast<char>('0' + e / 100);
    if (e >= 10) *p++ = static_cast<char>('0' + e / 10 % 10);
    *p++ = static_cast<char>('0' + e % 10);
    return p;
}

// Fixed-size copies: the callers' buffers have the room, and these compile to
// a few moves where a copy of the exact length would be a call.
static inline void Copy16(char *to, const char *from) { memcpy(to, from, 16); }
static inline void Copy24(char *to, const char *from) { memcpy(to, from, 24); }

/*
 * Fixed notation of nDigits digits (at most 17) with the point after point of
 * them: digits is readable for 32 bytes, out writable for 34.
 */
static inline char *PutFixed(char *p, const char *digits, int nDigits, int point) {
    if (point <= 0) {
        memcpy(p, "0.000", 5);
        p += 2 - point;
        Copy24(p, digits);
        return p + nDigits;
    }
    Copy24(p, digits);
    if (nDigits > point) {
        // The digits after the point move up by one; there are at most 16.
        char tail[16];
        Copy16(tail, digits + point);
        p[point] = '.';
        Copy16(p + point + 1, tail);
        return p + nDigits + 1;
    }
    memset(p + nDigits, '0', 16);
    p += point;
    *p++ = '.';
    *p++ = '0';
    return p;
}

/* The digits in the host's layout: the same room as PutFixed. */
static inline char *PutLaidOut(char *p, const char *digits, int nDigits, int point) {
    if (!ExponentForm(point)) return PutFixed(p, digits, nDigits, point);
    *p++ = digits[0];
    if (nDigits > 1) {
        *p++ = '.';
        Copy24(p, digits + 1);
        p += nDigits - 1;
    }
    *p++ = 'e';
    return PutExponent(p, point - 1);
}

#ifdef MORLIX_TEST_HOOKS
size_t LayOutDouble(char *out, bool negative, const char *digits, int nDigits, int point) {
    char padded[40] = {};
    memcpy(padded, digits, static_cast<size_t>(nDigits));
    char text[kDoubleWriteRoom];
    char *p = text;
    if (negative) *p++ = '-';
    p = PutLaidOut(p, padded, nDigits, point);
    memcpy(out, text, static_cast<size_t>(p - text));
    return static_cast<size_t>(p - text);
}
#endif

// The host's NaN text: the sign, and the payload below the quiet bit in hex when it has one.
static size_t WriteNaN(char *out, uint64_t bits) {
    char *p = out;
    if (bits >> 63) *p++ = '-';
    memcpy(p, "NaN", 3);
    p += 3;
    uint64_t payload = bits & ((uint64_t{1} << 51) - 1);
    if (payload) {
        *p++ = '(';
        p = std::to_chars(p, p + 13, payload, 16).ptr;
        *p++ = ')';
    }
    return static_cast<size_t>(p - out);
}

size_t WriteShortestDouble(char *out, double v) {
    uint64_t bits;
    memcpy(&bits, &v, sizeof bits);
    const bool negative = bits >> 63;
    if ((bits >> 52 & 0x7ff) == 0x7ff) {
        if (bits << 12) return WriteNaN(out, bits);
        if (negative) {
            memcpy(out, "-Inf", 4);
            return 4;
        }
        memcpy(out, "Inf", 3);
        return 3;
    }
    if (!(bits << 1)) {
        if (negative) {
            memcpy(out, "-0.0", 4);
            return 4;
        }
        memcpy(out, "0.0", 3);
        return 3;
    }
    // d.ddde+XX: the shortest digits with the decimal exponent, which has
    // two or three digits.
    char sci[48] = {};
    const char *end = std::to_chars(sci, sci + 32, std::fabs(v), std::chars_format::scientific).ptr;
    const char *e = end[-4] == 'e' ? end - 4 : end - 5;
    int exp10 = e[2] - '0';
    for (const char *q = e + 3; q < end; q++) exp10 = exp10 * 10 + (*q - '0');
    if (e[1] == '-') exp10 = -exp10;
    // The digits side by side: the first one moves onto the point.
    const int nDigits = e == sci + 1 ? 1 : static_cast<int>(e - sci) - 1;
    sci[1] = sci[0];
    char *p = out;
    if (negative) *p++ = '-';
    return static_cast<size_t>(PutLaidOut(p, sci + 1, nDigits, exp10 + 1) - out);
}

size_t DoubleWriter::WriteHost(char *out, double v) {
    Tcl_PrintDouble(nullptr, v, out);
    return strlen(out);
}

// Whether the host prints v as the given text.
static bool HostWrites(double v, const char *text) {
    char host[TCL_DOUBLE_SPACE];
    Tcl_PrintDouble(nullptr, v, host);
    return strcmp(host, text) == 0;
}

// Asking the host's printer reads its precision as the host does (it keeps
// one per thread).  Precision 17 writes 0.1 with more digits than its one,
// precisions 1 to 16 write the second probe with fewer than its 17.  (1e-5
// alone would tell the default precision apart, as 1e-5 and not 1e-05, but
// the host takes twice as long for it as for both probes.)
DoubleWriter::DoubleWriter()
    : shortest_(HostWrites(0.1, "0.1") && HostWrites(0.30000000000000004, "0.30000000000000004")) {}

Tcl_Obj *NewDoubleObj(double v) {
    Tcl_Obj *obj = Tcl_NewDoubleObj(v);
    uint64_t bits;
    memcpy(&bits, &v, sizeof bits);
    const bool powerOfTwo = (bits << 12) == 0 && (bits >> 52 & 0x7ff) - 1 < 0x7fe;
    if (powerOfTwo && DoubleWriter().Shortest()) {
        char text[kDoubleWriteRoom];
        const size_t n = WriteShortestDouble(text, v);
        obj->bytes = Tcl_Alloc(static_cast<unsigned>(n + 1));
        memcpy(obj->bytes, text, n);
        obj->bytes[n] = '\0';
        obj->length = static_cast<int>(n);
    }
    return obj;
}

size_t DoubleWriter::WriteComplex(char *out, NumArray_Complex c) const {
    size_t n = Write(out, c.re);
    char *im = out + n;
    // A plus sign unless the imaginary part brings its own sign.
    size_t m = Write(im + 1, c.im);
    if (im[1] == '-' || im[1] == '+') {
        memmove(im, im + 1, m);
    } else {
        *im = '+';
        m++;
    }
    im[m] = 'i';
    return n + m + 1;
}

double DecimalBeyondRange(const char *mantissa, const char *end, bool negative) {
    // The decimal exponent of the first nonzero digit tells which end (the
    // mantissa has one, or the value would be an exact zero).
    long place = 0, exponent = 0;
    const char *p = mantissa;
    while (p < end && *p >= '0' && *p <= '9') p++;
    const char *intEnd = p;
    bool found = false;
    for (const char *q = mantissa; q < end && !found; q++) {
        if (*q == '.') continue;
        if (*q < '0' || *q > '9') break;
        if (*q != '0') {
            place = q < intEnd ? intEnd - q - 1 : -(q - intEnd);
            found = true;
        }
    }
    p = intEnd;
    if (p < end && *p == '.') p++;
    while (p < end && *p >= '0' && *p <= '9') p++;
    if (p < end && (*p == 'e' || *p == 'E')) {
        p++;
        const bool down = p < end && *p == '-';
        if (p < end && (*p == '+' || *p == '-')) p++;
        for (; p < end && *p >= '0' && *p <= '9' && exponent < 100000000; p++) {
            exponent = exponent * 10 + (*p - '0');
        }
        if (down) exponent = -exponent;
    }
    const double d = place + exponent > 0 ? HUGE_VAL : 0.0;
    return negative ? -d : d;
}

void PrintComplex(char *buf, NumArray_Complex c) {
    char text[kComplexWriteRoom];
    size_t n = DoubleWriter().WriteComplex(text, c);
    memcpy(buf, text, n);
    buf[n] = '\0';
}

} // namespace morlix
