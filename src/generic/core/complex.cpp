/*
 * complex.cpp --
 *
 *	The "complex" value type, the text form of complex numbers and the
 *	complex scalar functions.  The functions follow their written formulas
 *	term by term (no library complex arithmetic) wherever those are sound;
 *	an argument for which a formula overflows or cancels is tested for and
 *	takes a sound form instead.
 */

#include "morlixInt.h"
#include "doubletext.h"

#include <cmath>
#include <cctype>
#include <cstdlib>

using namespace morlix;

static void freeComplexInternalRep(Tcl_Obj *obj);
static void dupComplexInternalRep(Tcl_Obj *src, Tcl_Obj *dup);
static void updateStringOfComplex(Tcl_Obj *obj);
static int setComplexFromAny(Tcl_Interp *interp, Tcl_Obj *obj);

extern "C" MORLIX_EXPORT const Tcl_ObjType ComplexTclType = {
    "complex", freeComplexInternalRep, dupComplexInternalRep, updateStringOfComplex,
    setComplexFromAny};

static inline NumArray_Complex *ComplexOf(Tcl_Obj *obj) {
    return static_cast<NumArray_Complex *>(obj->internalRep.otherValuePtr);
}

static void SetComplexRep(Tcl_Obj *obj, NumArray_Complex c) {
    NumArray_Complex *p = AllocArray<NumArray_Complex>(1);
    *p = c;
    obj->internalRep.otherValuePtr = p;
    obj->typePtr = &ComplexTclType;
}

static void freeComplexInternalRep(Tcl_Obj *obj) {
    Free(ComplexOf(obj));
    obj->typePtr = nullptr;
}

static void dupComplexInternalRep(Tcl_Obj *src, Tcl_Obj *dup) {
    SetComplexRep(dup, *ComplexOf(src));
}

static void updateStringOfComplex(Tcl_Obj *obj) {
    char buf[kComplexWriteRoom];
    size_t len = DoubleWriter().WriteComplex(buf, *ComplexOf(obj));
    obj->bytes = static_cast<char *>(ckalloc(len + 1));
    memcpy(obj->bytes, buf, len);
    obj->bytes[len] = '\0';
    obj->length = static_cast<int>(len);
}

static int setComplexFromAny(Tcl_Interp *interp, Tcl_Obj *obj) {
    // The text decides, as for an element of an array: what the int or the
    // double reader accepts is that number (017 is 15, 0b101 is 5, a NaN
    // whatever it is held as), and only the rest goes to the complex reader.
    NumArray_Complex c;
    if (!GetRealAsComplexFromObj(obj, &c) && NumArray_ParseComplex(interp, Tcl_GetString(obj), &c) != 0) {
        return TCL_ERROR;
    }
    // A number made without text keeps the text it would print (15, not 15.0+0.0i).
    if (!obj->bytes) Tcl_GetString(obj);
    if (obj->typePtr && obj->typePtr->freeIntRepProc) obj->typePtr->freeIntRepProc(obj);
    SetComplexRep(obj, c);
    return TCL_OK;
}

/*
 * A real part as the platform's strtod reads it; a part that is a decimal
 * takes the value every reader of decimals gives it.
 */
static double ReadPart(const char *s, char **e) {
    double r = strtod(s, e);
    if (*e != s) {
        const char *p = s;
        while (isspace(static_cast<unsigned char>(*p))) p++;
        double d = r;
        if (ReadDecimal(p, *e, &d) == *e) r = d;
    }
    return r;
}

extern "C" {

MORLIX_EXPORT int Complex_Init(Tcl_Interp *interp) {
    Tcl_RegisterObjType(&ComplexTclType);
    return TCL_OK;
}

MORLIX_EXPORT Tcl_Obj *NumArray_NewComplexObj(NumArray_Complex c) {
    Tcl_Obj *obj = Tcl_NewObj();
    SetComplexRep(obj, c);
    Tcl_InvalidateStringRep(obj);
    return obj;
}

MORLIX_EXPORT int NumArray_GetComplexFromObj(Tcl_Interp *interp, Tcl_Obj *cplxObj,
                                             NumArray_Complex *value) {
    if (cplxObj->typePtr != &ComplexTclType &&
        Tcl_ConvertToType(interp, cplxObj, &ComplexTclType) != TCL_OK) {
        return 1;
    }
    *value = *ComplexOf(cplxObj);
    return 0;
}

MORLIX_EXPORT int NumArray_ParseComplex(Tcl_Interp *interp, const char *s, NumArray_Complex *value) {
    char *e;
    double r = ReadPart(s, &e);
    if (e != s) {
        if (*e == '\0') {
            value->re = r;
            value->im = 0.0;
            return 0;
        }
        if ((*e == 'i' || *e == 'I') && e[1] == '\0') {
            value->re = 0.0;
            value->im = r;
            return 0;
        }
        if (*e == '+' || *e == '-') {
            char *f;
            double m = ReadPart(e, &f);
            if (f != e && (*f == 'i' || *f == 'I') && f[1] == '\0') {
                value->re = r;
                value->im = m;
                return 0;
            }
        }
    }
    if (interp) Tcl_SetObjResult(interp, Tcl_ObjPrintf("expected complex number but got \"%s\"", s));
    return 1;
}

MORLIX_EXPORT void NumArray_PrintComplex(char *buf, NumArray_Complex c) {
    PrintComplex(buf, c);
}

} // extern "C"

static const double kHalfPi = 1.5707963267948966;
static const double kPi = 3.141592653589793;
static const double kLn2 = 0.6931471805599453;
/* ln 2 in two parts, the first with trailing zeros so that k times it is exact. */
static const double kLn2Hi = 6.93147180369123816490e-01, kLn2Lo = 1.90821492927058770002e-10;

static inline NumArray_Complex C(double re, double im) { return NumArray_Complex{re, im}; }

/*
 * The formulas below are evaluated as written.  Where one of their
 * intermediates overflows, underflows or cancels for a finite argument, a
 * test sends that argument to a sound form; an infinite or NaN argument
 * keeps the plain formula's IEEE result.
 */
static inline bool Finite(NumArray_Complex z) { return std::isfinite(z.re) && std::isfinite(z.im); }

/* Position on the line of doubles: neighbours differ by 1, both zeros are 0. */
static inline int64_t Ordinal(double d) {
    int64_t i;
    memcpy(&i, &d, sizeof i);
    return i < 0 ? -(i & INT64_MAX) : i;
}

/*
 * A part of the written formula's result stays wherever it is within 2
 * ulps of the sound form's; only a part further off takes the sound value.
 */
static inline double Keep(double formula, double sound) {
    const int64_t a = Ordinal(formula), b = Ordinal(sound);
    const uint64_t gap = static_cast<uint64_t>(a) - static_cast<uint64_t>(b) + 2;
    // A zero against a tiny non-zero value is a wrong sign or branch in waiting.
    const bool keep = (gap <= 4) & !std::isnan(formula) & ((formula == 0) == (sound == 0));
    return keep ? formula : sound;
}
static inline NumArray_Complex Keep(NumArray_Complex formula, NumArray_Complex sound) {
    return NumArray_Complex{Keep(formula.re, sound.re), Keep(formula.im, sound.im)};
}

/* hi + lo = x * x exactly, by Veltkamp's split (no fused multiply-add); |x| < 2^996. */
static inline void TwoSquare(double x, double &hi, double &lo) {
    const double c = 134217729.0 * x;  // 2^27 + 1
    const double xh = c - (c - x), xl = x - xh;
    hi = x * x;
    lo = ((xh * xh - hi) + 2 * xh * xl) + xl * xl;
}

/* x^2 + y^2 - 1 to about double precision, for x^2 + y^2 within [0.5, 2]. */
static double SumSquaresMinusOne(double x, double y) {
    double px, lx, py, ly;
    TwoSquare(x, px, lx);
    TwoSquare(y, py, ly);
    const double s = px + py, b = s - px, e = (px - (s - b)) + (py - b);
    return (s - 1) + (e + (lx + ly));  // s - 1 is exact there
}

/* t * e^u for an e^u that overflows: e^(u/2) twice keeps a small t's product finite. */
static double TimesHugeExp(double t, double u) {
    if (t == 0) return t;
    double h = exp(u * 0.5);
    return (t * h) * h;
}

/* t * e^-|u| for an |u| beyond 355, where e^-2|u| alone would be subnormal. */
static double TimesTinyExp2(double t, double u) {
    const double h = exp(-fabs(u));
    return (t * h) * h;
}

/* t * cosh(u), or t * sinh(u) when odd, for a cosh or sinh that overflowed (|u| > 710). */
static double TimesHugeHyp(double t, double u, bool odd) {
    if (t == 0) return odd && u < 0 ? -t : t;
    double h = exp(fabs(u) * 0.5);
    double r = (t * h) * (h * 0.5);
    return odd && u < 0 ? -r : r;
}

/*
 * (hyp1(u) * t1, hyp2(u) * t2) for a finite u beyond 710, hyp being cosh,
 * or sinh where odd: a part whose cosh or sinh overflowed is scaled.
 */
static NumArray_Complex HypProducts(double u, double t1, bool odd1, double t2, bool odd2) {
    double h1 = odd1 ? sinh(u) : cosh(u), h2 = odd2 ? sinh(u) : cosh(u);
    return C(std::isinf(h1) ? TimesHugeHyp(t1, u, odd1) : h1 * t1,
             std::isinf(h2) ? TimesHugeHyp(t2, u, odd2) : h2 * t2);
}
static const double kHypSafe = 710.0;	/* cosh and sinh are finite up to here */

/*
 * log |z|.  Near |z| = 1 the log of the rounded hypot has lost the small
 * result, so it is log1p of x^2 + y^2 - 1 formed exactly; below DBL_MIN
 * hypot has rounded to few bits, and beyond the largest double it
 * overflowed: both take |z| scaled by a power of two.
 */
static double LogAbs(double x, double y) {
    const double h = hypot(x, y);
    if (h >= 0.71 && h <= 1.41) {
        // Within 5 % of 1 the formula is off by many ulps: it is not taken at all.
        const double sound = 0.5 * log1p(SumSquaresMinusOne(x, y));
        return h >= 0.95 && h <= 1.05 ? sound : Keep(log(h), sound);
    }
    if (h < DBL_MIN && h > 0) {
        return Keep(log(h), (log(hypot(scalbn(x, 600), scalbn(y, 600))) - 600 * kLn2Hi) - 600 * kLn2Lo);
    }
    if (std::isinf(h) && std::isfinite(x) && std::isfinite(y)) return log(hypot(x * 0.5, y * 0.5)) + kLn2;
    return log(h);
}

/*
 * The principal square root.  (r -+ x) / 2 cancels for the smaller part
 * when |y| is small against |x|; that part is then y / (2 * the other).
 * Beyond the range where x + r neither overflows nor rounds below DBL_MIN
 * the argument is scaled by an even power of two.
 */
static NumArray_Complex SqrtOf(double x, double y) {
    const double r = hypot(x, y);
    double re = sqrt((x + r) * 0.5), im = sqrt((r - x) * 0.5);
    if (!(r >= 0x1p-1020 && r <= 0x1p1020) && r != 0 && std::isfinite(r)) {
        const int k = r > 1 ? -2 : 108;
        const NumArray_Complex s = SqrtOf(scalbn(x, k), scalbn(y, k));
        return Keep(C(re, y < 0 ? -im : im), C(scalbn(s.re, -k / 2), scalbn(s.im, -k / 2)));
    }
    if (y != 0 && std::isfinite(r)) {
        // Both candidates are formed and selected, without a branch to mispredict.
        const bool pos = x > 0;
        const double big = pos ? re : im, small = pos ? im : re;
        const double kept = (pos ? r - x : x + r) < 0.25 * r ? Keep(small, fabs(y) / (2 * big)) : small;
        re = pos ? re : kept;
        im = pos ? kept : im;
    }
    return C(re, y < 0 ? -im : im);
}

NumArray_Complex morlix::ComplexSqrt(NumArray_Complex z) { return SqrtOf(z.re, z.im); }

extern "C" {

MORLIX_EXPORT NumArray_Complex NumArray_ComplexExp(NumArray_Complex z) {
    double ex = exp(z.re);
    NumArray_Complex r = C(cos(z.im) * ex, sin(z.im) * ex);
    if (std::isinf(ex) && Finite(z)) r = C(TimesHugeExp(cos(z.im), z.re), TimesHugeExp(sin(z.im), z.re));
    return r;
}

MORLIX_EXPORT NumArray_Complex NumArray_ComplexLog(NumArray_Complex z) {
    return C(LogAbs(z.re, z.im), atan2(z.im, z.re));
}

MORLIX_EXPORT NumArray_Complex NumArray_ComplexPow(NumArray_Complex z, NumArray_Complex w) {
    // log 0 is -Inf, and its products with the exponent's parts would make NaN.
    if (z.re == 0 && z.im == 0 && Finite(w)) {
        if (w.re > 0) return C(0.0, 0.0);
        if (w.re == 0 && w.im == 0) return C(1.0, 0.0);
    }
    NumArray_Complex l = NumArray_ComplexLog(z);
    double a = l.re, b = l.im, c = w.re, d = w.im;
    double er = c * a - b * d, ei = d * a + c * b;
    if (std::isfinite(a) && Finite(w)) {
        // A product with a huge exponent overflowed.  e^+Inf keeps the phase
        // of a finite one; with the phase lost as well it is C99's infinite
        // magnitude, Inf+NaNi, and e^-Inf is 0 whatever the phase.
        if (er == INFINITY) {
            if (std::isfinite(ei)) return C(TimesHugeExp(cos(ei), er), TimesHugeExp(sin(ei), er));
            return C(INFINITY, NAN);
        }
        if (er == -INFINITY && !std::isfinite(ei)) return C(0.0, 0.0);
    }
    return NumArray_ComplexExp(C(er, ei));
}

MORLIX_EXPORT NumArray_Complex NumArray_ComplexSin(NumArray_Complex z) {
    if (fabs(z.im) > kHypSafe && Finite(z)) return HypProducts(z.im, sin(z.re), false, cos(z.re), true);
    return C(cosh(z.im) * sin(z.re), sinh(z.im) * cos(z.re));
}

MORLIX_EXPORT NumArray_Complex NumArray_ComplexCos(NumArray_Complex z) {
    if (fabs(z.im) > kHypSafe && Finite(z)) return HypProducts(z.im, cos(z.re), false, -sin(z.re), true);
    return C(cosh(z.im) * cos(z.re), sinh(z.im) * (-sin(z.re)));
}

MORLIX_EXPORT NumArray_Complex NumArray_ComplexTan(NumArray_Complex z) {
    double sy = sinh(z.im), cx = cos(z.re);
    double q = sy * sy + cx * cx;
    if (fabs(z.im) > 355 && Finite(z)) {
        // q is e^2|y| / 4 to double precision, and overflows: the real part
        // is 4 sin x cos x e^-2|y|.  Where q or the numerator overflows the
        // imaginary part is tanh-like, +-1 to double precision.
        double n = sy * cosh(z.im);
        return C(TimesTinyExp2(sin(z.re) * cx * 4, z.im),
                 std::isinf(q) || std::isinf(n) ? copysign(1.0, z.im) : n / q);
    }
    return C(sin(z.re) * cx / q, sy * cosh(z.im) / q);
}

MORLIX_EXPORT NumArray_Complex NumArray_ComplexSinh(NumArray_Complex z) {
    if (fabs(z.re) > kHypSafe && Finite(z)) return HypProducts(z.re, cos(z.im), true, sin(z.im), false);
    return C(cos(z.im) * sinh(z.re), sin(z.im) * cosh(z.re));
}

MORLIX_EXPORT NumArray_Complex NumArray_ComplexCosh(NumArray_Complex z) {
    if (fabs(z.re) > kHypSafe && Finite(z)) return HypProducts(z.re, cos(z.im), false, sin(z.im), true);
    return C(cos(z.im) * cosh(z.re), sin(z.im) * sinh(z.re));
}

/*
 * tanh for a finite z where 2y overflows, cosh 2x overflows or the
 * denominator cancels (cos 2y near -1 against cosh 2x near 1).
 */
static NumArray_Complex TanhEdge(double x, double y) {
    double c2 = cos(2 * y), s2 = sin(2 * y);
    if (std::isinf(2 * y)) {
        // The double-angle forms of y itself.
        double s = sin(y), c = cos(y);
        c2 = (c - s) * (c + s);
        s2 = 2 * s * c;
    }
    double ch = cosh(2 * x);
    // Beyond |x| = 355 the real part is +-1 to double precision and the
    // imaginary part 2 sin 2y e^-2|x|.
    if (std::isinf(ch)) return C(copysign(1.0, x), TimesTinyExp2(s2 * 2, x));
    const double q = c2 + ch, s2x = sinh(2 * x);
    if (q < 1 && q >= 0) {
        // The same sum without the cancellation: 2 (sinh^2 x + cos^2 y).
        const double sh = sinh(x), cy = cos(y), qs = 2 * (sh * sh + cy * cy);
        return Keep(C(s2x / q, s2 / q), C(s2x / qs, s2 / qs));
    }
    return C(s2x / q, s2 / q);
}

MORLIX_EXPORT NumArray_Complex NumArray_ComplexTanh(NumArray_Complex z) {
    double q = cos(2 * z.im) + cosh(2 * z.re);
    if (!(q >= 0 && q <= DBL_MAX) && Finite(z)) return TanhEdge(z.re, z.im);
    const double s2x = sinh(2 * z.re), s2 = sin(2 * z.im);
    if (q < 1 && Finite(z)) {
        // cos 2y near -1 against cosh 2x near 1: the same sum as 2 (sinh^2 x + cos^2 y).
        const double sh = sinh(z.re), cy = cos(z.im), qs = 2 * (sh * sh + cy * cy);
        return Keep(C(s2x / q, s2 / q), C(s2x / qs, s2 / qs));
    }
    return C(s2x / q, s2 / q);
}

} // extern "C"

/*
 * asin and acos of a finite z by the cancellation-free forms of Hull,
 * Fairgrieve and Tang (both real parts from A = (|z + 1| + |z - 1|) / 2 and
 * B = x / A), with the signs the written formula gives on the cuts: beyond
 * +-1 on the real axis the imaginary part of asin has the sign opposite to
 * x, and between them it is -0.0.
 */
static void AsinAcosSound(double x0, double y0, NumArray_Complex *as, NumArray_Complex *ac) {
    // The real part of whichever of the two is not asked for is not formed.
    const bool wantAs = as != nullptr, wantAc = ac != nullptr;
    const double x = fabs(x0), y = fabs(y0);
    double ra, rc, im;
    if (x > 1e150 || y > 1e150) {
        // |z + 1| + |z - 1| is 2|z| to double precision: asin is -i log(2iz) there.
        im = LogAbs(x, y) + kLn2;
        ra = atan2(x, y);
        rc = atan2(y, x);
    } else {
        const double R = hypot(x + 1, y), S = hypot(x - 1, y);
        const double A = 0.5 * (R + S), B = x / A;
        const double yy = y * y;
        ra = rc = 0;
        if (B <= 0.6417) {
            if (wantAs) ra = asin(B);
            if (wantAc) rc = acos(B);
        } else {
            // sqrt(A^2 - x^2) without the cancellation of A - x.
            const double apx = A + x;
            const double t = x <= 1 ? sqrt(0.5 * apx * (yy / (R + (x + 1)) + (S + (1 - x))))
                                    : y * sqrt(0.5 * (apx / (R + (x + 1)) + apx / (S + (x - 1))));
            if (wantAs) ra = atan(x / t);
            if (wantAc) rc = atan(t / x);
        }
        if (y < 1e-150 && x < 1) {
            // y^2 underflows: acosh A is y / sqrt(1 - x^2) to double precision.
            im = y / sqrt((1 - x) * (1 + x));
        } else if (A <= 1.5) {
            // Twice A - 1; halved after the product, so that a subnormal y keeps its bits.
            const double am2 = x < 1 ? yy / (R + (x + 1)) + yy / (S + (1 - x))
                                     : yy / (R + (x + 1)) + (S + (x - 1));
            im = log1p(0.5 * am2 + sqrt(am2 * (A + 1) * 0.5));
        } else {
            im = log(A + sqrt((A - 1) * (A + 1)));
        }
    }
    double si;
    if (y0 != 0) si = y0 < 0 ? -im : im;
    else si = x > 1 ? (x0 > 0 ? -im : im) : -0.0;
    if (wantAs) *as = C(x0 < 0 ? -ra : ra, si);
    if (wantAc) *ac = C(x0 < 0 ? kPi - rc : rc, -si);
}

/*
 * The written asin with its rounding errors followed to first order: true
 * where a part of the result may be more than 2 ulps off.  u is one unit
 * of rounding (2^-53); e, d are the errors carried, in units of u.
 */
static bool AsinFormulaUnsound(double x, double y, double c, double e, double f, double g, double v,
                               double pr, double pi, NumArray_Complex l) {
    const double dc = fmax(1.0, fmax(x * x, y * y));
    const double dh = 0.5 * (f + dc + fabs(e));  // (f -+ c) / 2
    double dg = 0, dv = 0;
    if (e != 0) {
        if (g == 0 || v == 0) return true;
        dg = dh / (2 * fabs(g));
        dv = dh / (2 * v);
    }
    // |w| for an estimate: a hypot only where the squares leave the range.
    const double w2 = pr * pr + pi * pi, w = w2 >= DBL_MIN && w2 <= DBL_MAX ? sqrt(w2) : hypot(pr, pi);
    const double dw = (dv + 0.5 * fmax(v, fabs(y)) + dg + 0.5 * fmax(fabs(g), fabs(x))) / w;
    // l = log w: the imaginary part is the real part of asin, the real part its negated imaginary part.
    return dw + 0.5 * fabs(l.im) > 4 * fabs(l.im) || dw + 1 > 4 * fabs(l.re);
}

/*
 * The same estimate before the logarithm, with the result's parts bounded
 * from below through |Im w| / |w| and |w|^2 - 1: true where the formula is
 * off by so far that its logarithm is not worth taking.
 */
static bool AsinFormulaFarOff(double x, double y, double e, double f, double g, double v, double pr,
                              double pi) {
    const double dc = fmax(1.0, fmax(x * x, y * y));
    const double dh = 0.5 * (f + dc + fabs(e));
    double dg = 0, dv = 0;
    if (e != 0) {
        if (g == 0 || v == 0) return true;
        dg = dh / (2 * fabs(g));
        dv = dh / (2 * v);
    }
    const double w2 = pr * pr + pi * pi;
    if (!(w2 >= DBL_MIN && w2 <= DBL_MAX)) return false;
    const double w = sqrt(w2);
    const double dw = (dv + 0.5 * fmax(v, fabs(y)) + dg + 0.5 * fmax(fabs(g), fabs(x))) / w;
    const double lnw = 0.5 * fabs(w2 - 1) / fmax(1.0, w2);
    return dw > 256 * (fabs(pi) / w) || dw + 1 > 256 * lnw;
}

/* asin of z; when ac is given, acos in *ac instead (the result is then not asin's). */
static NumArray_Complex AsinAcos(NumArray_Complex z, NumArray_Complex *ac) {
    double x = z.re, y = z.im;
    double c = (1 - x * x) + y * y;
    double e = (x * -2) * y;
    double f = hypot(c, e);
    double hm = (f - c) * 0.5, hp = (c + f) * 0.5;
    if (!Finite(z)) {
        double g = sqrt(hm);
        if (e < 0) g = -g;
        NumArray_Complex l = NumArray_ComplexLog(C(sqrt(hp) - y, g + x));
        NumArray_Complex s = C(l.im, -l.re);
        if (ac) *ac = C(kHalfPi - s.re, -s.im);
        return s;
    }
    NumArray_Complex as = C(0, 0), acs;
    if (std::isfinite(hm) && std::isfinite(hp)) {
        double g = sqrt(hm);
        if (e < 0) g = -g;
        double v = sqrt(hp);
        double pr = v - y, pi = g + x;
        if (!(pr == 0 && pi == 0) && !AsinFormulaFarOff(x, y, e, f, g, v, pr, pi)) {
            NumArray_Complex l = NumArray_ComplexLog(C(pr, pi));
            const NumArray_Complex fs = C(l.im, -l.re), fc = C(kHalfPi - fs.re, -fs.im);
            const bool unsound = AsinFormulaUnsound(x, y, c, e, f, g, v, pr, pi, l);
            // pi/2 - a cancels for a real part of asin near pi/2.
            if (!unsound && !(ac && fs.re > kHalfPi - 0.5)) {
                if (ac) *ac = fc;
                return fs;
            }
            if (!ac) {
                AsinAcosSound(x, y, &as, nullptr);
                return Keep(fs, as);
            }
            // Asked for acos, the caller takes that alone.
            AsinAcosSound(x, y, nullptr, &acs);
            *ac = Keep(fc, acs);
            return fs;
        }
    }
    if (ac) {
        AsinAcosSound(x, y, nullptr, ac);
        return as;
    }
    AsinAcosSound(x, y, &as, nullptr);
    return as;
}

extern "C" {

MORLIX_EXPORT NumArray_Complex NumArray_ComplexAsin(NumArray_Complex z) { return AsinAcos(z, nullptr); }

MORLIX_EXPORT NumArray_Complex NumArray_ComplexAcos(NumArray_Complex z) {
    NumArray_Complex ac;
    AsinAcos(z, &ac);
    return ac;
}

MORLIX_EXPORT NumArray_Complex NumArray_ComplexAtan(NumArray_Complex z) {
    double x = z.re, y = z.im;
    double x2 = x + x;
    // Only for |x| > DBL_MAX / 2, where the second argument is -Inf and atan2 sees the signs alone.
    if (std::isinf(x2) && Finite(z)) x2 = x;
    double dn = (1 - x * x) - y * y;
    double re = 0.5 * atan2(x2, dn);
    double num = (y + 1) * (y + 1) + x * x, den = (y - 1) * (y - 1) + x * x;
    double ratio = num / den;
    if (!Finite(z)) return C(re, 0.25 * log(ratio));
    double im;
    const bool deep = ratio >= 0.95 && ratio <= 1.05 && y != 0;  // y = 0 gives log 1 = 0 exactly
    if (deep) {
        // The log of num / den this near 1 is many ulps off: only the sound form below.
        im = 0.25 * log1p((4 * y) / den);
    } else {
        im = 0.25 * log(ratio);
    }
    if (std::isinf(num) || std::isinf(den)) {
        // |z| > 1e153: num / den = 1 + 4y / |z|^2, whose log is that tiny ratio.
        double h = hypot(x * 0.5, y * 0.5);
        im = 0.25 * ((y / h) / h);
    } else if (num < DBL_MIN || den < DBL_MIN) {
        // z within 1e-154 of i or -i: the squared distance underflowed, its log does not.
        im = 0.5 * (LogAbs(x, y + 1) - LogAbs(x, y - 1));
    } else if (ratio >= 0.5 && ratio <= 2 && !deep) {
        // num / den near 1 has lost the small log; num - den is 4y exactly.
        im = Keep(im, 0.25 * log1p((4 * y) / den));
    }
    // 1 - |z|^2 cancels near |z| = 1; its rounding error, carried through
    // atan2 to first order, is weighed against the result.
    const double s2 = x * x + y * y;
    if (s2 >= 0.5 && s2 <= 2) {
        const double err = 0.25 * fabs(x2) * (1 + s2) / (x2 * x2 + dn * dn) * 0x1p-53;
        if (err > 0x1p-53 * fabs(re)) re = Keep(re, 0.5 * atan2(x2, -SumSquaresMinusOne(x, y)));
    }
    return C(re, im);
}

MORLIX_EXPORT NumArray_Complex NumArray_ComplexAsinh(NumArray_Complex z) {
    NumArray_Complex s = NumArray_ComplexAsin(C(-z.im, z.re));
    return C(s.im, -s.re);
}

MORLIX_EXPORT NumArray_Complex NumArray_ComplexAcosh(NumArray_Complex z) {
    // (b, pi/2 - a) with (a, b) = asin z is (-Im acos z, Re acos z).
    NumArray_Complex c = NumArray_ComplexAcos(z);
    NumArray_Complex w = C(-c.im, c.re);
    return !(w.re < 0) ? w : C(-w.re, -w.im);
}

MORLIX_EXPORT NumArray_Complex NumArray_ComplexAtanh(NumArray_Complex z) {
    NumArray_Complex t = NumArray_ComplexAtan(C(-z.im, z.re));
    return C(t.im, -t.re);
}

} // extern "C"

/* Largest binary exponent among the parts of a non-zero finite number. */
static int LargestExponent(NumArray_Complex z) {
    return ilogb(fmax(fabs(z.re), fabs(z.im)));
}

/*
 * (p*q + r*s) / d * 2^k, or with minus, the sum scaled to the larger
 * product: a part of the dividend far below the other is not lost to a
 * common scale.
 */
static double ScaledPart(double p, double q, double r, double s, bool minus, double d, int k) {
    // Each product as its factors' significands and an exponent, so that
    // neither overflows nor underflows; rounded as the plain product is.
    double m1 = p * q, m2 = r * s;
    int e1 = INT_MIN, e2 = INT_MIN;
    if (m1 != 0 || (p != 0 && q != 0)) {
        const int ep = ilogb(p), eq = ilogb(q);
        m1 = scalbn(p, -ep) * scalbn(q, -eq);
        e1 = ep + eq;
    }
    if (m2 != 0 || (r != 0 && s != 0)) {
        const int er = ilogb(r), es = ilogb(s);
        m2 = scalbn(r, -er) * scalbn(s, -es);
        e2 = er + es;
    }
    int top = e1 > e2 ? e1 : e2;
    if (top == INT_MIN) top = 0;  // both products are signed zeros
    if (e1 != INT_MIN) m1 = scalbn(m1, e1 - top);
    if (e2 != INT_MIN) m2 = scalbn(m2, e2 - top);
    return scalbn((minus ? m1 - m2 : m1 + m2) / d, top + k);
}

bool morlix::MendComplexQuotient(NumArray_Complex a, NumArray_Complex b, NumArray_Complex *q) {
    if (!Finite(a) || !Finite(b) || (b.re == 0 && b.im == 0)) return false;
    // The divisor scaled to a largest part in [1, 2): its squared magnitude lies in [1, 8).
    const int kb = LargestExponent(b);
    const NumArray_Complex bs = C(scalbn(b.re, -kb), scalbn(b.im, -kb));
    const double d = bs.re * bs.re + bs.im * bs.im;
    // The numerator from b itself: a part of b far below the other would vanish in bs.
    const NumArray_Complex s = C(ScaledPart(a.re, b.re, a.im, b.im, false, d, -2 * kb),
                                 ScaledPart(a.im, b.re, a.re, b.im, true, d, -2 * kb));
    const double d0 = b.re * b.re + b.im * b.im;
    if (d0 >= DBL_MIN && d0 <= DBL_MAX) {
        // |b|^2 is sound: only a numerator part that left the range is redone.
        bool mended = false;
        if (!SoundNumerator(a.re * b.re + a.im * b.im, a.re, b.re, a.im, b.im)) q->re = s.re, mended = true;
        if (!SoundNumerator(a.im * b.re - a.re * b.im, a.im, b.re, a.re, b.im)) q->im = s.im, mended = true;
        return mended;
    }
    *q = s;
    return true;
}
