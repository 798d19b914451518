/*
 * fft.h --
 *
 *	Internal interface of the Fourier transform: radix lists, twiddle
 *	table, the recursive transform and plan execution with a status, for
 *	the commands in fftcmd.cpp and for the C-level tests. Everything here
 *	has hidden visibility; other extensions see only fft_init, fft_exec,
 *	free_fft and fft_plan from morlix.h.
 */

#ifndef MORLIX_FFT_H
#define MORLIX_FFT_H

#include <cstddef>
#include <tcl.h>
#include "morlix.h"

namespace morlix {
namespace fft {

/* Largest radix of the generic odd-prime butterfly; bounds its local tables. */
constexpr int kMaxRadix = 53;

/* Radix list of n (n >= 1) from list[0]; returns the number of entries. */
int factors(int n, int *list);

/* Fills the first L - 1 slots of a twiddle table from a radix list whose
 * product is L. */
void longvectorN(NumArray_Complex *twiddles, const int *factorList, int count);

/* out[q] = sum over j < n of in[j*stride] * exp(-2 pi i sign jq/n); out holds
 * n contiguous elements and must not overlap the input. */
void mixed_radix_dit_rec(NumArray_Complex *out, const NumArray_Complex *in,
	const fft_plan *plan, int sign, int n, std::ptrdiff_t stride, int depth);

/* True when n (>= 1) has no prime factor above 53 and so is transformed
 * directly. */
bool IsDirectLength(int n);

/* Padded power-of-two length of the chirp-z path for n. Returns false when
 * it does not fit a signed 32-bit count. */
bool ChirpLength(int n, int *padded);

/* Bytes of one plan block for a planned length. */
std::size_t PlanBytes(int planned);

/* fft_exec with a status: 0 done, 1 when the chirp-z work storage could not
 * be allocated (the plan and out are then untouched). */
int ExecPlan(fft_plan *plan, const NumArray_Complex *in, NumArray_Complex *out);

/* Worker of the fft and ifft commands; sign +1 or -1. */
int NumArrayFFTSignCmd(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[],
	int sign);

}  // namespace fft
}  // namespace morlix

#endif /* MORLIX_FFT_H */
