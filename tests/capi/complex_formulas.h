// The written formulas of the complex functions, transcribed plainly: the
// authority that the library's sound forms are compared against.
#ifndef MORLIX_TEST_COMPLEX_FORMULAS_H
#define MORLIX_TEST_COMPLEX_FORMULAS_H

#include <cmath>

#include "morlix.h"

namespace formulas {

using Cx = NumArray_Complex;
const double kHalfPi = 1.5707963267948966;

inline Cx FExp(Cx z) {
    double ex = exp(z.re);
    return {cos(z.im) * ex, sin(z.im) * ex};
}
inline Cx FLog(Cx z) { return {log(hypot(z.re, z.im)), atan2(z.im, z.re)}; }
inline Cx FPow(Cx z, Cx w) {
    Cx l = FLog(z);
    return FExp({w.re * l.re - l.im * w.im, w.im * l.re + w.re * l.im});
}
inline Cx FSin(Cx z) { return {cosh(z.im) * sin(z.re), sinh(z.im) * cos(z.re)}; }
inline Cx FCos(Cx z) { return {cosh(z.im) * cos(z.re), sinh(z.im) * (-sin(z.re))}; }
// Multiplying sin z / cos z through by the conjugate of cos z leaves the real divisor q = |cos
// z|^2.
inline Cx FTan(Cx z) {
    double sy = sinh(z.im), cx = cos(z.re), q = sy * sy + cx * cx;
    return {sin(z.re) * cx / q, sy * cosh(z.im) / q};
}
inline Cx FSinh(Cx z) { return {cos(z.im) * sinh(z.re), sin(z.im) * cosh(z.re)}; }
inline Cx FCosh(Cx z) { return {cos(z.im) * cosh(z.re), sin(z.im) * sinh(z.re)}; }
inline Cx FTanh(Cx z) {
    double q = cos(2 * z.im) + cosh(2 * z.re);
    return {sinh(2 * z.re) / q, sin(2 * z.im) / q};
}
// Computes -i log(sqrt(1 - z^2) + iz): c and e are the parts of 1 - z^2 and f its modulus, from
// which the half-angle form takes the root.
inline Cx FAsin(Cx z) {
    double x = z.re, y = z.im, c = (1 - x * x) + y * y, e = (x * -2) * y, f = hypot(c, e);
    double g = sqrt((f - c) * 0.5);
    // A zero e of either sign keeps g positive, so on the real axis y = 0 and y = -0.0 take the
    // same side: x = 2 gives c = -3, g = sqrt(3) and an imaginary part of -1.317 for both.
    if (e < 0) g = -g;
    Cx l = FLog({sqrt((c + f) * 0.5) - y, g + x});
    return {l.im, -l.re};
}
inline Cx FAcos(Cx z) {
    Cx s = FAsin(z);
    return {kHalfPi - s.re, -s.im};
}
inline Cx FAtan(Cx z) {
    double x = z.re, y = z.im;
    return {0.5 * atan2(x + x, (1 - x * x) - y * y),
            0.25 * log(((y + 1) * (y + 1) + x * x) / ((y - 1) * (y - 1) + x * x))};
}
// asinh z = -i asin(iz), so the parts swap on the way in and out.
inline Cx FAsinh(Cx z) {
    Cx s = FAsin({-z.im, z.re});
    return {s.im, -s.re};
}
inline Cx FAcosh(Cx z) {
    Cx s = FAsin(z);
    Cx w{s.im, kHalfPi - s.re};
    // w is i acos z; negating it when needed keeps the real part from being negative.
    return !(w.re < 0) ? w : Cx{-w.re, -w.im};
}
inline Cx FAtanh(Cx z) {
    Cx t = FAtan({-z.im, z.re});
    return {t.im, -t.re};
}
inline Cx FQuotient(Cx a, Cx b) {
    double d = b.re * b.re + b.im * b.im;
    return {(a.re * b.re + a.im * b.im) / d, (a.im * b.re - a.re * b.im) / d};
}

// The imaginary part takes the sign of z.im, but -0.0 counts as positive: (-4, -0.0) gives (0, 2).
inline Cx FSqrt(Cx z) {
    double r = hypot(z.re, z.im), im = sqrt((r - z.re) * 0.5);
    return {sqrt((z.re + r) * 0.5), z.im < 0 ? -im : im};
}

} // namespace formulas

#endif
