/*
 * complex.cpp --
 *
 *	The "complex" value type, the text form of complex numbers and the
 *	complex scalar functions.  The functions follow their written formulas
 *	term by term (no library complex arithmetic), so results are exact
 *	functions of the platform's real mathematics library.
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

static const double kHalfPi = 1.5707963267948966;
static const double kLn2 = 0.6931471805599453;

static inline NumArray_Complex C(double re, double im) { return NumArray_Complex{re, im}; }

/*
 * The formulas below are evaluated as written.  Where one of their
 * intermediates overflows (or cancels to an exact zero) for a finite
 * argument, a fallback takes that part over; an infinite or NaN argument
 * keeps the plain formula's IEEE result.
 */
static inline bool Finite(NumArray_Complex z) { return std::isfinite(z.re) && std::isfinite(z.im); }

/* t * e^u for an e^u that overflows: e^(u/2) twice keeps a small t's product finite. */
static double TimesHugeExp(double t, double u) {
    if (t == 0) return t;
    double h = exp(u * 0.5);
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

/* log |z|; beyond the largest double, |z| is taken halved. */
static double LogAbs(double x, double y) {
    double h = hypot(x, y);
    if (std::isinf(h) && std::isfinite(x) && std::isfinite(y)) return log(hypot(x * 0.5, y * 0.5)) + kLn2;
    return log(h);
}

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
        // Where q or the numerator overflows the imaginary part is tanh-like,
        // +-1 to double precision.
        double n = sy * cosh(z.im);
        return C(sin(z.re) * cx / q, std::isinf(q) || std::isinf(n) ? copysign(1.0, z.im) : n / q);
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

/* tanh for a finite z where 2y overflows, cosh 2x overflows or the denominator is 0. */
static NumArray_Complex TanhEdge(double x, double y) {
    double c2 = cos(2 * y), s2 = sin(2 * y);
    if (std::isinf(2 * y)) {
        // The double-angle forms of y itself.
        double s = sin(y), c = cos(y);
        c2 = (c - s) * (c + s);
        s2 = 2 * s * c;
    }
    double ch = cosh(2 * x);
    // Beyond |x| = 355 the real part is +-1 to double precision.
    if (std::isinf(ch)) return C(copysign(1.0, x), s2 / (c2 + ch));
    double q = c2 + ch;
    if (q == 0) {
        // cos 2y rounded to -1 against cosh 2x = 1: the same sum as 2 (sinh^2 x + cos^2 y).
        double sh = sinh(x), cy = cos(y);
        q = 2 * (sh * sh + cy * cy);
    }
    return C(sinh(2 * x) / q, s2 / q);
}

MORLIX_EXPORT NumArray_Complex NumArray_ComplexTanh(NumArray_Complex z) {
    double q = cos(2 * z.im) + cosh(2 * z.re);
    if ((std::isinf(q) || std::isnan(q) || q == 0) && Finite(z)) return TanhEdge(z.re, z.im);
    return C(sinh(2 * z.re) / q, sin(2 * z.im) / q);
}

/*
 * asin z = -i log(iz + sqrt(1 - z^2)) for |z| beyond 1e153, where 1 - z^2
 * is -z^2 to double precision and its root is +-iz, with the sign the
 * general formula's branch takes.  Where the root is -iz the sum cancels;
 * its reciprocal sqrt(1 - z^2) - iz = -2iz does not.
 */
static NumArray_Complex AsinLarge(double x, double y) {
    double l = LogAbs(x, y) + kLn2;
    if (y < 0 || (y == 0 && x > 0)) return C(atan2(x, -y), -l);
    return C(-atan2(-x, y), l);
}

MORLIX_EXPORT NumArray_Complex NumArray_ComplexAsin(NumArray_Complex z) {
    double x = z.re, y = z.im;
    double c = (1 - x * x) + y * y;
    double e = (x * -2) * y;
    double f = hypot(c, e);
    double hm = (f - c) * 0.5, hp = (c + f) * 0.5;
    if (!(std::isfinite(hm) && std::isfinite(hp)) && Finite(z)) return AsinLarge(x, y);
    double g = sqrt(hm);
    if (e < 0) g = -g;
    double u = sqrt(hp);
    double pr = u - y, pi = g + x;
    if (pr == 0 && pi == 0 && Finite(z)) {
        // The sum cancelled exactly; log of the reciprocal, negated, is the same value.
        NumArray_Complex l = NumArray_ComplexLog(C(u + y, g - x));
        return C(-l.im, l.re);
    }
    NumArray_Complex l = NumArray_ComplexLog(C(pr, pi));
    return C(l.im, -l.re);
}

MORLIX_EXPORT NumArray_Complex NumArray_ComplexAcos(NumArray_Complex z) {
    NumArray_Complex s = NumArray_ComplexAsin(z);
    return C(kHalfPi - s.re, -s.im);
}

MORLIX_EXPORT NumArray_Complex NumArray_ComplexAtan(NumArray_Complex z) {
    double x = z.re, y = z.im;
    double x2 = x + x;
    // Only for |x| > DBL_MAX / 2, where the second argument is -Inf and atan2 sees the signs alone.
    if (std::isinf(x2) && Finite(z)) x2 = x;
    double re = 0.5 * atan2(x2, (1 - x * x) - y * y);
    double num = (y + 1) * (y + 1) + x * x, den = (y - 1) * (y - 1) + x * x;
    double im = 0.25 * log(num / den);
    if ((std::isinf(num) || std::isinf(den)) && Finite(z)) {
        // |z| > 1e153: num / den = 1 + 4y / |z|^2, whose log is that tiny ratio.
        double h = hypot(x * 0.5, y * 0.5);
        im = 0.25 * ((y / h) / h);
    } else if ((num < DBL_MIN || den < DBL_MIN) && Finite(z)) {
        // z within 1e-154 of i or -i: the squared distance underflowed, its log does not.
        im = 0.5 * (LogAbs(x, y + 1) - LogAbs(x, y - 1));
    }
    return C(re, im);
}

MORLIX_EXPORT NumArray_Complex NumArray_ComplexAsinh(NumArray_Complex z) {
    NumArray_Complex s = NumArray_ComplexAsin(C(-z.im, z.re));
    return C(s.im, -s.re);
}

MORLIX_EXPORT NumArray_Complex NumArray_ComplexAcosh(NumArray_Complex z) {
    NumArray_Complex s = NumArray_ComplexAsin(z);
    NumArray_Complex w = C(s.im, kHalfPi - s.re);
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

bool morlix::MendComplexQuotient(NumArray_Complex a, NumArray_Complex b, NumArray_Complex *q) {
    if (!Finite(a) || !Finite(b) || (b.re == 0 && b.im == 0)) return false;
    // Largest parts scaled into [1, 2): no product or sum below can overflow,
    // and the squared magnitude lies in [1, 8).
    const int ka = (a.re == 0 && a.im == 0) ? 0 : LargestExponent(a), kb = LargestExponent(b);
    const NumArray_Complex as = C(scalbn(a.re, -ka), scalbn(a.im, -ka));
    const NumArray_Complex bs = C(scalbn(b.re, -kb), scalbn(b.im, -kb));
    const double d = bs.re * bs.re + bs.im * bs.im;
    const NumArray_Complex s = C(scalbn((as.re * bs.re + as.im * bs.im) / d, ka - kb),
                                 scalbn((as.im * bs.re - as.re * bs.im) / d, ka - kb));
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
