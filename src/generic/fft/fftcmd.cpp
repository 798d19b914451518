/*
 * fftcmd.cpp --
 *
 *	The commands fft and ifft: the discrete Fourier transform of a vector
 *	of any element type and length into a fresh complex vector, without
 *	scaling in either direction.
 */

#include "fft.h"
#include "morlixInt.h"

#include <optional>

namespace morlix {
namespace fft {
namespace {

/* Frees a plan on every path. */
class PlanHolder {
  public:
    explicit PlanHolder(fft_plan *p) : plan_(p) {}
    PlanHolder(const PlanHolder &) = delete;
    PlanHolder &operator=(const PlanHolder &) = delete;
    ~PlanHolder() { free_fft(plan_); }
    fft_plan *get() const { return plan_; }
  private:
    fft_plan *plan_;
};

int SetStaticError(Tcl_Interp *interp, const char *msg) {
    Tcl_SetResult(interp, const_cast<char *>(msg), TCL_STATIC);
    return TCL_ERROR;
}

/* Transforms n elements from in into out; a failure leaves its message. */
int RunPlan(Tcl_Interp *interp, int n, int sign, const NumArray_Complex *in,
	NumArray_Complex *out) {
    int padded;
    if (!IsDirectLength(n) && !ChirpLength(n, &padded)) {
	return SetStaticError(interp, "FFT length too large");
    }
    PlanHolder plan(fft_init(n, sign));
    if (plan.get() == nullptr || ExecPlan(plan.get(), in, out) != 0) {
	return SetStaticError(interp, "not enough memory for FFT");
    }
    return TCL_OK;
}

}  // namespace

int NumArrayFFTSignCmd(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[],
	int sign) {
    if (objc != 2) {
	Tcl_WrongNumArgs(interp, 1, objv, "numarray");
	return TCL_ERROR;
    }
    Tcl_Obj *naObj = objv[1];
    if (ConvertToNumArray(interp, naObj) != TCL_OK) {
	return TCL_ERROR;
    }
    NumArrayInfo *info = InfoOf(naObj);
    NumArraySharedBuffer *buffer = BufferOf(naObj);
    /* Tested before the complex copy is made, so that a matrix is refused
     * without copying it first. */
    if (info->nDim != 1) {
	return SetStaticError(interp, "N-D-FFT not implemented");
    }
    int n = info->dims[0];

    /* Anything but a dense complex vector is transformed from a canonical
     * complex copy, released on every path. */
    InfoHolder copyInfo;
    std::optional<BufferRef> copyBuffer;
    const NumArray_Complex *in;
    if (info->type == NumArray_TypeComplex && info->canonical
	    && info->pitches[0] == static_cast<int>(sizeof(NumArray_Complex))) {
	in = reinterpret_cast<const NumArray_Complex *>(
		NumArrayGetPtrFromSharedBuffer(buffer) + info->offset);
    } else {
	if (CheckArraySize(interp, 1, &n, NumArray_TypeComplex) != TCL_OK) {
	    return TCL_ERROR;
	}
	copyInfo.reset(CreateNumArrayInfo(1, &n, NumArray_TypeComplex));
	NumArraySharedBuffer *b = NewSharedBufferOrError(interp,
		copyInfo->bufsize);
	if (b == nullptr) {
	    return TCL_ERROR;
	}
	copyBuffer.emplace(b);
	if (NumArrayCopy(info, buffer, copyInfo.get(), b) != 0) {
	    return SetStaticError(interp, "Can't convert input to complex");
	}
	in = reinterpret_cast<const NumArray_Complex *>(
		NumArrayGetPtrFromSharedBuffer(b));
    }

    Tcl_Obj *result = NewArrayObj(interp, 1, &n, NumArray_TypeComplex);
    if (result == nullptr) {
	return TCL_ERROR;
    }
    ObjRef resultRef(result);
    if (n > 0) {
	NumArray_Complex *out = reinterpret_cast<NumArray_Complex *>(
		NumArrayGetPtrFromSharedBuffer(BufferOf(result)));
	if (RunPlan(interp, n, sign, in, out) != TCL_OK) {
	    return TCL_ERROR;
	}
    }
    Tcl_SetObjResult(interp, result);
    return TCL_OK;
}

}  // namespace fft
}  // namespace morlix

extern "C" MORLIX_EXPORT int
NumArrayFFTCmd(ClientData dummy, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[]) {
    return morlix::fft::NumArrayFFTSignCmd(interp, objc, objv, 1);
}

extern "C" MORLIX_EXPORT int
NumArrayIFFTCmd(ClientData dummy, Tcl_Interp *interp, int objc,
	Tcl_Obj *const objv[]) {
    return morlix::fft::NumArrayFFTSignCmd(interp, objc, objv, -1);
}
