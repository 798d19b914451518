/*
 * complex.cpp --
 *
 *	The "complex" value type, the text form of complex numbers and the
 *	complex scalar functions.  The functions follow their written formulas
 *	term by term (no library complex arithmetic), so results are exact
 *	functions of the platform's real mathematics library.
 */

#include "morlixInt.h"

#include <cmath>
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
    char buf[NUMARRAY_COMPLEX_SPACE];
    NumArray_PrintComplex(buf, *ComplexOf(obj));
    size_t len = strlen(buf);
    obj->bytes = static_cast<char *>(ckalloc(len + 1));
    memcpy(obj->bytes, buf, len + 1);
    obj->length = static_cast<int>(len);
}

static int setComplexFromAny(Tcl_Interp *interp, Tcl_Obj *obj) {
    const Tcl_ObjType *intType = Tcl_GetObjType("int");
    const Tcl_ObjType *doubleType = Tcl_GetObjType("double");
    NumArray_Complex c;
    if (intType && obj->typePtr == intType) {
        long l;
        if (Tcl_GetLongFromObj(interp, obj, &l) != TCL_OK) return TCL_ERROR;
        c.re = static_cast<double>(l);
        c.im = 0.0;
    } else if (doubleType && obj->typePtr == doubleType) {
        // The host's reader refuses a NaN; so does this type for a double value.
        if (Tcl_GetDoubleFromObj(interp, obj, &c.re) != TCL_OK) return TCL_ERROR;
        c.im = 0.0;
    } else if (NumArray_ParseComplex(interp, Tcl_GetString(obj), &c) != 0) {
        return TCL_ERROR;
    }
    // A number made without text keeps the text it would print (15, not 15.0+0.0i).
    if (!obj->bytes) Tcl_GetString(obj);
    if (obj->typePtr && obj->typePtr->freeIntRepProc) obj->typePtr->freeIntRepProc(obj);
    SetComplexRep(obj, c);
    return TCL_OK;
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
    double r = strtod(s, &e);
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
            double m = strtod(e, &f);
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
    char t[TCL_DOUBLE_SPACE];
    Tcl_PrintDouble(nullptr, c.re, buf);
    Tcl_PrintDouble(nullptr, c.im, t);
    char *p = buf + strlen(buf);
    if (t[0] != '+' && t[0] != '-') *p++ = '+';
    size_t n = strlen(t);
    memcpy(p, t, n);
    p[n] = 'i';
    p[n + 1] = '\0';
}

static const double kHalfPi = 1.5707963267948966;

static inline NumArray_Complex C(double re, double im) { return NumArray_Complex{re, im}; }

MORLIX_EXPORT NumArray_Complex NumArray_ComplexExp(NumArray_Complex z) {
    double ex = exp(z.re);
    return C(cos(z.im) * ex, sin(z.im) * ex);
}

MORLIX_EXPORT NumArray_Complex NumArray_ComplexLog(NumArray_Complex z) {
    return C(log(hypot(z.re, z.im)), atan2(z.im, z.re));
}

MORLIX_EXPORT NumArray_Complex NumArray_ComplexPow(NumArray_Complex z, NumArray_Complex w) {
    NumArray_Complex l = NumArray_ComplexLog(z);
    double a = l.re, b = l.im, c = w.re, d = w.im;
    return NumArray_ComplexExp(C(c * a - b * d, d * a + c * b));
}

MORLIX_EXPORT NumArray_Complex NumArray_ComplexSin(NumArray_Complex z) {
    return C(cosh(z.im) * sin(z.re), sinh(z.im) * cos(z.re));
}

MORLIX_EXPORT NumArray_Complex NumArray_ComplexCos(NumArray_Complex z) {
    return C(cosh(z.im) * cos(z.re), sinh(z.im) * (-sin(z.re)));
}

MORLIX_EXPORT NumArray_Complex NumArray_ComplexTan(NumArray_Complex z) {
    double sy = sinh(z.im), cx = cos(z.re);
    double q = sy * sy + cx * cx;
    return C(sin(z.re) * cx / q, sy * cosh(z.im) / q);
}

MORLIX_EXPORT NumArray_Complex NumArray_ComplexSinh(NumArray_Complex z) {
    return C(cos(z.im) * sinh(z.re), sin(z.im) * cosh(z.re));
}

MORLIX_EXPORT NumArray_Complex NumArray_ComplexCosh(NumArray_Complex z) {
    return C(cos(z.im) * cosh(z.re), sin(z.im) * sinh(z.re));
}

MORLIX_EXPORT NumArray_Complex NumArray_ComplexTanh(NumArray_Complex z) {
    double q = cos(2 * z.im) + cosh(2 * z.re);
    return C(sinh(2 * z.re) / q, sin(2 * z.im) / q);
}

MORLIX_EXPORT NumArray_Complex NumArray_ComplexAsin(NumArray_Complex z) {
    double x = z.re, y = z.im;
    double c = (1 - x * x) + y * y;
    double e = (x * -2) * y;
    double f = hypot(c, e);
    double g = sqrt((f - c) * 0.5);
    if (e < 0) g = -g;
    NumArray_Complex l = NumArray_ComplexLog(C(sqrt((c + f) * 0.5) - y, g + x));
    return C(l.im, -l.re);
}

MORLIX_EXPORT NumArray_Complex NumArray_ComplexAcos(NumArray_Complex z) {
    NumArray_Complex s = NumArray_ComplexAsin(z);
    return C(kHalfPi - s.re, -s.im);
}

MORLIX_EXPORT NumArray_Complex NumArray_ComplexAtan(NumArray_Complex z) {
    double x = z.re, y = z.im;
    double re = 0.5 * atan2(x + x, (1 - x * x) - y * y);
    double im = 0.25 * log(((y + 1) * (y + 1) + x * x) / ((y - 1) * (y - 1) + x * x));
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
