/*
 * linreg.cpp --
 *
 *	`linreg`: the least-squares straight line y = a + b x through the
 *	points of two double vectors, in two passes over the operands' own
 *	storage (slices and reversed views are read as they appear).
 */

#include "core/doubletext.h"
#include "linalg/linalg.h"

#include <cfenv>
#include <cmath>

using namespace morlix;
using namespace morlix::linalg;

namespace {

/* Element i of a double vector view. */
struct VectorView {
    const char *base;
    ptrdiff_t pitch;
    double operator[](ptrdiff_t i) const {
        return *reinterpret_cast<const double *>(base + i * pitch);
    }
};

VectorView ViewOf(Tcl_Obj *obj) {
    const NumArrayInfo *info = InfoOf(obj);
    return VectorView{BufferOf(obj)->data + info->offset, info->pitches[0]};
}

/*
 * Data whose largest |element| lies outside [2^kLowExp, 2^kHighExp] is
 * fitted scaled by the power of two that brings that element to the nearer
 * end.  Within the band no sum of squares or products over 2^31 points
 * overflows, and no square of a difference that matters (one of at least
 * 2^-53 of the largest element) falls below the normal range.
 */
const int kLowExp = -450, kHighExp = 480;

/* The binary shift that brings a largest |element| big into the band, or 0. */
int ShiftIntoBand(double big) {
    if (big == 0.0 || !std::isfinite(big)) return 0;
    const int e = std::ilogb(big);
    return e > kHighExp ? e - kHighExp : e < kLowExp ? e - kLowExp : 0;
}

struct Line {
    double a, b;
};

/* Element i of v times 2^-e. */
template <bool kScaled> inline double At(const VectorView &v, int i, int e) {
    return kScaled ? std::scalbn(v[i], -e) : v[i];
}

/* The fit of (x_i 2^-ex, y_i 2^-ey): the means, then the second pass. */
template <bool kScaled> Line Fit(const VectorView &x, const VectorView &y, int n, int ex, int ey) {
    double sx = 0.0, sy = 0.0;
    for (int i = 0; i < n; i++) {
        sx = sx + At<kScaled>(x, i, ex);
        sy = sy + At<kScaled>(y, i, ey);
    }
    const double mx = sx / n, my = sy / n;
    double sxx = 0.0, sxy = 0.0;
    for (int i = 0; i < n; i++) {
        const double dx = At<kScaled>(x, i, ex) - mx;
        sxx = sxx + dx * dx;
        sxy = sxy + (At<kScaled>(y, i, ey) - my) * dx;
    }
    // No test for degenerate input: equal x values give Sxx = 0 and an
    // infinite or NaN line.
    const double b = sxy / sxx;
    return Line{my - mx * b, b};
}

/*
 * The plain fit, unless a step of it overflowed or rounded in the subnormal
 * range (the floating-point status says so, at no cost to the passes): then
 * the data is looked at again and, where its largest element lies out of the
 * band, fitted scaled.  Every step is homogeneous, so where no step left the
 * range the scaled fit would give the plain one's bits.
 */
Line FitLine(const VectorView &x, const VectorView &y, int n) {
    const int kRange = FE_OVERFLOW | FE_UNDERFLOW;
    fexcept_t saved;
    fegetexceptflag(&saved, kRange);
    feclearexcept(kRange);
    Line plain = Fit<false>(x, y, n, 0, 0);
    // The line is complete before the status is read.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    __asm__ volatile("" : "+x"(plain.a), "+x"(plain.b));
#else
    volatile double va = plain.a, vb = plain.b;
    plain = Line{va, vb};
#endif
    const bool left = fetestexcept(kRange) != 0;
    fesetexceptflag(&saved, kRange);
    if (!left) return plain;
    double bigx = 0.0, bigy = 0.0;  // NaNs passed over
    for (int i = 0; i < n; i++) {
        const double ax = std::fabs(x[i]), ay = std::fabs(y[i]);
        bigx = ax > bigx ? ax : bigx;
        bigy = ay > bigy ? ay : bigy;
    }
    const int ex = ShiftIntoBand(bigx), ey = ShiftIntoBand(bigy);
    if (ex == 0 && ey == 0) return plain;
    const Line s = Fit<true>(x, y, n, ex, ey);
    return Line{std::scalbn(s.a, ey), std::scalbn(s.b, ey - ex)};
}

} // namespace

extern "C" MORLIX_EXPORT int NumArrayLinRegCmd(ClientData, Tcl_Interp *interp, int objc,
                                               Tcl_Obj *const objv[]) {
    if (objc != 3) {
        Tcl_WrongNumArgs(interp, 1, objv, "vectorx vectory");
        return TCL_ERROR;
    }
    if (ConvertPair(interp, objv[1], objv[2]) != TCL_OK) return TCL_ERROR;
    const NumArrayInfo *xi = InfoOf(objv[1]), *yi = InfoOf(objv[2]);
    if (xi->type != NumArray_TypeDouble || yi->type != NumArray_TypeDouble) {
        SetStatic(interp, "Datatype must be double");
        return TCL_ERROR;
    }
    if (xi->nDim != 1 || yi->nDim != 1) {
        SetStatic(interp, "Input data must be vectors");
        return TCL_ERROR;
    }
    if (xi->dims[0] != yi->dims[0]) {
        SetStatic(interp, "Input data must have the same length");
        return TCL_ERROR;
    }
    const int n = xi->dims[0];

    const Line line = FitLine(ViewOf(objv[1]), ViewOf(objv[2]), n);

    Tcl_Obj *result = Tcl_NewObj();
    Tcl_ListObjAppendElement(nullptr, result, NewDoubleObj(line.a));
    Tcl_ListObjAppendElement(nullptr, result, NewDoubleObj(line.b));
    Tcl_SetObjResult(interp, result);
    return TCL_OK;
}
