/*
 * doubletext.h --
 *
 *	The text of doubles in string forms.  At the host's default precision
 *	the digits are the shortest that read back to the same double, laid out
 *	as the host lays out its own; at any other precision the host prints.
 */

#ifndef MORLIX_DOUBLETEXT_H
#define MORLIX_DOUBLETEXT_H

#include "morlix.h"

#include <charconv>
#include <cstddef>

namespace morlix {

/* The longest text of a double, and the room a writer may use beyond it. */
constexpr size_t kDoubleTextMax = 24;
constexpr size_t kDoubleWriteRoom = 48;
constexpr size_t kComplexWriteRoom = 2 * kDoubleWriteRoom;
static_assert(TCL_DOUBLE_SPACE <= kDoubleWriteRoom, "the host's printer needs its room");

/*
 * Writes the text of v at the host's default precision, without a zero byte,
 * and returns its length (at most kDoubleTextMax); out has kDoubleWriteRoom
 * bytes of room.
 */
size_t WriteShortestDouble(char *out, double v);

#ifdef MORLIX_TEST_HOOKS
/*
 * The host's layout of a finite nonzero number given by its decimal digits
 * (at most 17): value = 0.d1d2...dn x 10^point, no leading or trailing zeros.
 * Writes only the text.  The test build only.
 */
size_t LayOutDouble(char *out, bool negative, const char *digits, int nDigits, int point);
#endif

/*
 * How doubles are written now.  The precision setting belongs to the host
 * (and may change between any two commands), so it is asked once per writer:
 * make one per string form, not one per element.
 */
class DoubleWriter {
  public:
    DoubleWriter();
    // Writes v at out, which has kDoubleWriteRoom bytes of room; no zero byte.
    size_t Write(char *out, double v) const {
        return shortest_ ? WriteShortestDouble(out, v) : WriteHost(out, v);
    }
    // The complex text form: kComplexWriteRoom bytes of room; no zero byte.
    size_t WriteComplex(char *out, NumArray_Complex c) const;
    bool Shortest() const { return shortest_; }

  private:
    static size_t WriteHost(char *out, double v);
    bool shortest_;
};

/*
 * A new "double" value whose text reads back.  The host's own printer writes
 * some powers of two with the digits of a neighbour (2^-1019 as the text of
 * the double below it): those get the library's text, the rest the host's.
 */
Tcl_Obj *NewDoubleObj(double v);

/* The value of a decimal whose correctly rounded double is beyond the range: an infinity or a zero. */
double DecimalBeyondRange(const char *mantissa, const char *end, bool negative);

/*
 * The value of a decimal number with a point or an exponent,
 * [+-]digits[.digits][(e|E)[+-]digits] with a digit on one side of the point
 * at least: its correctly rounded double (an infinity or a zero beyond the
 * range).  Reads from s, never beyond end; returns the end of the number, or
 * null when the text at s is no such number (an integer, a word, another
 * form).  The host's own reader is not correctly rounded, so every reader of
 * decimals takes their values from here.
 */
inline const char *ReadDecimalAfterDigits(const char *from, const char *digitsEnd, const char *end,
                                          double *out);
inline const char *ReadDecimal(const char *s, const char *end, double *out) {
    const char *p = s < end && *s == '+' ? s + 1 : s;
    const char *from = p;
    if (p < end && *p == '-') p++;
    while (p < end && static_cast<unsigned>(*p - '0') < 10u) p++;
    return ReadDecimalAfterDigits(from, p, end, out);
}

/*
 * ReadDecimal past the sign and the leading digits (none or more), which end
 * at digitsEnd; from is the minus sign or the first digit (a plus sign is
 * left out).
 */
inline const char *ReadDecimalAfterDigits(const char *from, const char *digitsEnd, const char *end,
                                          double *out) {
    // A point or an exponent next, which keeps out the named forms (inf, nan).
    if (digitsEnd == end || (*digitsEnd != '.' && *digitsEnd != 'e' && *digitsEnd != 'E')) return nullptr;
    // (Read into a local: a caller's variable whose address escapes is kept in memory.)
    double d;
    const std::from_chars_result r = std::from_chars(from, end, d);
    // An integer followed by a lone e is no decimal.
    if (r.ptr <= digitsEnd) return nullptr;
    if (r.ec == std::errc::result_out_of_range) {
        const bool negative = *from == '-';
        d = DecimalBeyondRange(from + negative, r.ptr, negative);
    } else if (r.ec != std::errc()) {
        return nullptr;
    }
    *out = d;
    return r.ptr;
}

/* The complex text form with its zero byte into a buffer of NUMARRAY_COMPLEX_SPACE. */
void PrintComplex(char *buf, NumArray_Complex c);

} // namespace morlix

#endif
