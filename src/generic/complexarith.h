/*
 * complexarith.h --
 *
 *	Complex arithmetic written out part by part, every product and sum
 *	rounded on its own (no std::complex, no fused multiply-add), and the
 *	complex quotient with its range mend.  One definition for the element
 *	operations, the linear algebra and the scalar functions.
 */

#ifndef MORLIX_COMPLEXARITH_H
#define MORLIX_COMPLEXARITH_H

#include "morlix.h"

#include <cfloat>
#include <cmath>

namespace morlix {

inline NumArray_Complex CMul(NumArray_Complex a, NumArray_Complex b) {
    return NumArray_Complex{a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}
/* conj(a) * b */
inline NumArray_Complex CConjMul(NumArray_Complex a, NumArray_Complex b) {
    return NumArray_Complex{a.re * b.re + a.im * b.im, a.re * b.im - a.im * b.re};
}
/* a * conj(b) */
inline NumArray_Complex CMulConj(NumArray_Complex a, NumArray_Complex b) {
    return NumArray_Complex{a.re * b.re + a.im * b.im, a.im * b.re - a.re * b.im};
}
inline double CAbs2(NumArray_Complex d) { return d.re * d.re + d.im * d.im; }

/*
 * Complex quotient a / b as a * conj(b) / |b|^2, every product and sum
 * rounded on its own.  Only where |b|^2 or a numerator part overflows or
 * underflows (finite a, finite non-zero b) does
 * MendComplexQuotient redo the quotient, so every other quotient keeps the
 * plain formula's bits and (x, y) / (0, 0) stays (NaN, NaN).
 */
bool MendComplexQuotient(NumArray_Complex a, NumArray_Complex b, NumArray_Complex *q);

/*
 * n = p*q + r*s (or minus) neither overflowed nor lost itself below
 * DBL_MIN; a zero made of zero factors is exact.  Integer flags, not the
 * logical operators, so that rows of quotients vectorise.
 */
inline bool SoundNumerator(double n, double p, double q, double r, double s) {
    const double m = std::fabs(n);  // a NaN fails every test
    const int zero = (static_cast<int>(p == 0) | static_cast<int>(q == 0)) &
                     (static_cast<int>(r == 0) | static_cast<int>(s == 0));
    const int kept = static_cast<int>(m <= DBL_MAX) & (static_cast<int>(m >= DBL_MIN) | zero);
    return kept != 0;
}

/*
 * The plain quotient a / b; adds a positive count to unsound where it needs
 * the mend.  A count of doubles, not a flag, so that rows of quotients
 * still vectorise.
 */
inline NumArray_Complex PlainComplexQuotient(NumArray_Complex a, NumArray_Complex b, double &unsound) {
    const double d = b.re * b.re + b.im * b.im;
    const double nr = a.re * b.re + a.im * b.im, ni = a.im * b.re - a.re * b.im;
    const int sound = static_cast<int>(d >= DBL_MIN) & static_cast<int>(d <= DBL_MAX) &
                      static_cast<int>(SoundNumerator(nr, a.re, b.re, a.im, b.im)) &
                      static_cast<int>(SoundNumerator(ni, a.im, b.re, a.re, b.im));
    unsound += sound ? 0.0 : 1.0;
    return NumArray_Complex{nr / d, ni / d};
}

inline NumArray_Complex ComplexQuotient(NumArray_Complex a, NumArray_Complex b) {
    double unsound = 0.0;
    NumArray_Complex q = PlainComplexQuotient(a, b, unsound);
    if (unsound != 0.0) MendComplexQuotient(a, b, &q);
    return q;
}

} // namespace morlix

#endif /* MORLIX_COMPLEXARITH_H */
